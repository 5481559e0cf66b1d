#include "forms/focus.h"

#include <QMessageBox>

#include "forms/access.h"

namespace forms::detail {

QPointer<QWidget> MainFocus() {
  QWidget* main = MainWidget();
  return main ? main->focusWidget() : nullptr;
}

void ReturnFocus(const QPointer<QWidget>& control) {
  QWidget* main = MainWidget();
  if (!main || !main->isVisible()) return;
  // The window's focus is set before it is active again, so that the
  // activation, which the window system may deliver later, lands there.
  if (control && control->window() == main && control->isEnabled() && control->isVisible())
    control->setFocus(Qt::ActiveWindowFocusReason);
  main->activateWindow();
}

int AskWithBox(QMessageBox& box) {
  const QPointer<QWidget> focus = MainFocus();
  const int answer = box.exec();
  ReturnFocus(focus);
  return answer;
}

}  // namespace forms::detail
