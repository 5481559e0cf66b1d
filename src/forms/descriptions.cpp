/*
 * Builds its texts from two records that last as long as the program. NoteLoaded fills the first,
 * DescribeGiven checks a picture against it and fills the second, and CanvasDescription takes its
 * name from the second. A file's name appears only when they have run in that order.
 */
#include "forms/descriptions.h"

#include "core/paths.h"
#include "forms/listview.h"

namespace forms::detail {

namespace {

struct Named {
  std::string name;  // the file's name without its folder, or empty
  int width = 0, height = 0;
};

// The file LoadPicture read last, and the picture a box was given last.
Named& Loaded() {
  static Named loaded;
  return loaded;
}
Named& Given() {
  static Named given;
  return given;
}

QString Size(int width, int height) { return QStringLiteral("%1 × %2 ピクセル").arg(width).arg(height); }

}  // namespace

void NoteLoaded(const std::string& path, const picture::Picture& picture) {
  Loaded() = {core::SplitPath(path).second, picture.Width(), picture.Height()};
}

QString DescribeGiven(const picture::Picture& picture, const QString& empty) {
  Named& given = Given();
  if (picture.IsEmpty()) {
    // Drops the name too, so that a later CanvasDescription names no file.
    given = {};
    return empty;
  }
  const Named& loaded = Loaded();
  const bool fromFile = loaded.width == picture.Width() && loaded.height == picture.Height();
  given = {fromFile ? loaded.name : std::string(), picture.Width(), picture.Height()};
  const QString size = Size(picture.Width(), picture.Height());
  if (given.name.empty()) return QStringLiteral("画像（%1）").arg(size);
  // The two-argument arg fills both places in one pass, so a "%2" inside the file's name is not
  // taken for a place.
  return QStringLiteral("「%1」の画像（%2）").arg(Shown(given.name), size);
}

QString CanvasDescription(int width, int height) {
  const Named& given = Given();
  const QString size = Size(width, height);
  if (given.name.empty()) return QStringLiteral("変換したアイコン（%1）").arg(size);
  return QStringLiteral("「%1」から変換したアイコン（%2）").arg(Shown(given.name), size);
}

QString NoPicture() { return QStringLiteral("画像はありません"); }
QString Blank() { return QStringLiteral("空です（何も描かれていません）"); }

}  // namespace forms::detail
