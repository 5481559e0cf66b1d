/*
 * Guards a save by name: one check throws Error for a name that cannot be a plain file name, the
 * other asks before an existing file is replaced and throws Cancelled unless the answer is Yes.
 * Both simply return when the save may go on.
 */
#include <sys/stat.h>

#include <QMessageBox>
#include <QPushButton>

#include "platform/app.h"
#include "platform/error.h"
#include "platform/save.h"

namespace platform {

void RequirePlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..")
    throw Error("画像の保存", name, "ファイル名として使えない名前です。");
  if (name.find('/') != std::string::npos)
    throw Error("画像の保存", detail::DisplayName(name),
                "ファイル名に「/」は使えません。表示中のフォルダーに保存する名前だけを入力してください。");
}

void ConfirmReplace(const std::string& path) {
  struct stat st {};
  // Any failure of stat, not only a missing file, skips the question.
  if (::stat(path.c_str(), &st) != 0) return;
  QMessageBox box(QMessageBox::Question, QString::fromStdString(App::Title()),
                  QStringLiteral("%1 はすでにあります。\n置き換えますか？")
                      .arg(QString::fromStdString(detail::DisplayName(path))),
                  QMessageBox::Yes | QMessageBox::No, detail::MainWidget());
  box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
  box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
  box.setDefaultButton(QMessageBox::No);
  // Escape or closing the box counts as No.
  box.setEscapeButton(QMessageBox::No);
  if (box.exec() != QMessageBox::Yes) throw Cancelled{};
}

}  // namespace platform
