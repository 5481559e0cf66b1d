/*
 * Helpers that reach the Qt widget behind a forms control and drive it with QTest mouse and key
 * events. The list helpers turn a text into a row, and a row into the rectangle to click. Message
 * boxes work the other way round: a zero timer is armed before the action that opens the box,
 * because a modal box holds up its caller, and it re-arms itself until a box is active.
 */
#include "control_driver.h"
#include "forms/access.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <algorithm>

namespace testing {

QAbstractItemView* ListView(forms::Control& list) {
  return qobject_cast<QAbstractItemView*>(forms::detail::WidgetOf(list));
}

int RowOf(const std::vector<std::string>& rows, const std::string& text) {
  const auto found = std::find(rows.begin(), rows.end(), text);
  return found == rows.end() ? -1 : int(found - rows.begin());
}

std::vector<std::string> Names(const forms::FileList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.ListCount(); ++i) names.push_back(list.List(i));
  return names;
}

int RowOf(const forms::FileList& list, const std::string& name) { return RowOf(Names(list), name); }

QRect RowRect(forms::Control& list, int row) {
  QAbstractItemView* view = ListView(list);
  return view->visualRect(view->model()->index(row, 0));
}

void ClickRow(forms::Control& list, int row, Qt::KeyboardModifiers modifiers) {
  QAbstractItemView* view = ListView(list);
  // Scroll first: the row's rectangle is in viewport coordinates, so scrolling moves it, and a row
  // out of view has its centre outside the viewport.
  view->scrollTo(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, RowRect(list, row).center());
}

void Click(forms::Control& control) { QTest::mouseClick(forms::detail::WidgetOf(control), Qt::LeftButton); }

void PressKey(forms::Control& control, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  control.SetFocus();
  QTest::keyClick(forms::detail::WidgetOf(control), key, modifiers);
}

void TypeText(forms::TextBox& box, const QString& text) {
  box.SetFocus();
  auto* edit = qobject_cast<QLineEdit*>(forms::detail::WidgetOf(box));
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  // An empty text counts as ASCII and types nothing, leaving the box cleared; a single é (233)
  // sends the whole text through insert().
  const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
  if (ascii)
    QTest::keyClicks(edit, text);
  else
    edit->insert(text);
}

void PressShortcut(forms::Form& form, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* window = forms::detail::WindowOf(form);
  window->activateWindow();
  (void)QTest::qWaitForWindowActive(window, 200);
  QTest::keyClick(window->windowHandle(), key, modifiers);
}

ErrorRecorder::ErrorRecorder() {
  // The lambda keeps this object's address, so nested recorders must end in reverse order for the
  // right reporter to come back.
  previous_ = forms::SetErrorReporter([this](const core::Error& e) { errors_.push_back(e); });
}

ErrorRecorder::~ErrorRecorder() { forms::SetErrorReporter(previous_); }

void AnswerNextMessageBox(bool yes) {
  QTimer::singleShot(0, [yes] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      AnswerNextMessageBox(yes);  // not open yet: try again on the next turn
      return;
    }
    QAbstractButton* button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
    // button() gives null for a button the box lacks, so a box with only OK is closed whatever
    // `yes` says.
    if (!button) button = box->button(QMessageBox::Ok);
    button->click();
  });
}

void CloseNextMessageBox(QString* text, QStringList* buttons) {
  QTimer::singleShot(0, [text, buttons] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      CloseNextMessageBox(text, buttons);
      return;
    }
    *text = box->text();
    // Texts are appended to the caller's list; both pointers must stay valid until the timer has
    // found a box.
    for (QAbstractButton* b : box->buttons()) buttons->push_back(b->text());
    box->button(QMessageBox::Ok)->click();
  });
}

}  // namespace testing
