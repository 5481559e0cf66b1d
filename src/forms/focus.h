#pragma once
// The keyboard's way back to the main window when a window or box of the
// program closes, as the old runtime gave it back when the main window
// became active again. Forms use only.

#include <QPointer>
#include <QWidget>

class QMessageBox;

namespace forms::detail {

// The control of the main window that has the keyboard's focus, or had it
// last while another window was active (null without a main window).
QPointer<QWidget> MainFocus();

// Makes the main window the active one again, with the keyboard on
// `control` where that control can still take it (it was not removed,
// disabled or hidden meanwhile). Does nothing while the main window is not
// shown.
void ReturnFocus(const QPointer<QWidget>& control);

// Shows a message box over the main window until it is answered, then gives
// the keyboard back to the control that had it. Returns the box's answer.
int AskWithBox(QMessageBox& box);

}  // namespace forms::detail
