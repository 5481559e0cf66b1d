#pragma once
// Drives the real controls as a user does: mouse clicks on list rows and
// buttons, keys, typing, a window's menu shortcuts, answers to message
// boxes. Each call acts through Qt's events on the shown widgets, so the
// control's own events (Click, KeyDown, Change...) run as they do for a
// user. For the suites of the forms layer and above (Qt Widgets).

#include <QRect>
#include <QString>
#include <QStringList>
#include <Qt>
#include <string>
#include <vector>

#include "common/testing.h"
#include "core/error.h"
#include "forms/controls.h"
#include "forms/dispatch.h"
#include "forms/filelist.h"
#include "forms/form.h"

class QAbstractItemView;

namespace testing {

// The item view of a drive, folder or picture list.
QAbstractItemView* ListView(forms::Control& list);

// The row holding `text` in a list of rows (a folder list's Entries()), or -1.
int RowOf(const std::vector<std::string>& rows, const std::string& text);
// The names a picture list shows, in its order; the row of one, or -1.
std::vector<std::string> Names(const forms::FileList& list);
int RowOf(const forms::FileList& list, const std::string& name);

// Where a list's row is drawn, in its viewport's coordinates.
QRect RowRect(forms::Control& list, int row);
// Clicks the middle of a list's row with the left button, after scrolling it
// into view.
void ClickRow(forms::Control& list, int row, Qt::KeyboardModifiers modifiers = {});
// Clicks the middle of a control (a button) with the left button.
void Click(forms::Control& control);
// Gives the control the focus, then presses and releases a key on it.
void PressKey(forms::Control& control, Qt::Key key, Qt::KeyboardModifiers modifiers = {});
// Replaces a text box's text as a user does: select all, Delete, type. Plain
// ASCII is typed key by key (so the box's length limit and key events apply);
// other text is committed at once, as an input method does.
void TypeText(forms::TextBox& box, const QString& text);
// `key` (with Ctrl unless told) pressed on a window, after bringing it to the front as a click
// on it would (a help viewer may be in front of it). The key goes to the
// window as the window system sends it: to the focused control, through the
// menu's shortcuts.
void PressShortcut(forms::Form& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier);

// Records what the event dispatch reports instead of showing message boxes.
class ErrorRecorder {
 public:
  ErrorRecorder();
  ~ErrorRecorder();
  const std::vector<core::Error>& Errors() const { return errors_; }
  void Clear() { errors_.clear(); }

 private:
  std::vector<core::Error> errors_;
  forms::ErrorReporter previous_;
};

// Answers the next message box that opens (Yes or No, by button text role).
void AnswerNextMessageBox(bool yes);

// Closes the next message box that opens with its OK button, keeping its
// text and the texts of its buttons.
void CloseNextMessageBox(QString* text, QStringList* buttons);

}  // namespace testing
