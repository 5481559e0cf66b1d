/*
 * Asks before an existing file is replaced and turns every answer but Yes into an exception, so a
 * caller that gets control back may go on.
 */
#include <QMessageBox>
#include <QPushButton>

#include "core/error.h"
#include "forms/app.h"

#include "forms/access.h"
#include "forms/dialogs.h"
#include "forms/focus.h"

namespace forms {

void ConfirmReplace(const picture::SaveTarget& target) {
  if (!target.exists) return;
  QMessageBox box(
      QMessageBox::Question, QString::fromStdString(App::Title()),
      QStringLiteral("%1 はすでにあります。\n置き換えますか？").arg(QString::fromStdString(target.shown)),
      QMessageBox::Yes | QMessageBox::No, detail::MainWidget());
  box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
  box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
  box.setDefaultButton(QMessageBox::No);
  // Escape and closing the box count as No, so neither replaces the file.
  box.setEscapeButton(QMessageBox::No);
  if (detail::AskWithBox(box) != QMessageBox::Yes) throw core::Cancelled{};
}

}  // namespace forms
