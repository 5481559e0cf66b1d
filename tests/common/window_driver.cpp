/*
 * Plays a user's steps as input on the window's own controls. A row is looked up by its text and
 * then clicked; when it is missing, the step returns false and sends that row no input.
 */
#include "window_driver.h"
#include "forms/access.h"

#include <QtTest>

#include "forms/dispatch.h"

namespace testing {

bool PickPicture(mainwin::tarvel& window, const std::string& name) {
  const int row = RowOf(window.File1, name);
  if (row < 0) return false;
  ClickRow(window.File1, row);
  return true;
}

bool OpenFolder(mainwin::tarvel& window, const std::string& path) {
  const int row = RowOf(window.Dir1.Entries(), path);
  if (row < 0) return false;
  ClickRow(window.Dir1, row);
  QTest::keyClick(forms::detail::WidgetOf(window.Dir1), Qt::Key_Return);
  return true;
}

bool OpenPath(mainwin::tarvel& window, const QString& path) {
  // Starts at the top, since each lookup sees just the entries listed at that moment: "/a/b" opens
  // "/a", then "/a/b", while "/" needs no row.
  forms::Raise(window.Drive1.Change);
  std::string at;
  for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
    at += "/" + part.toStdString();
    if (!OpenFolder(window, at)) return false;
  }
  return true;
}

void Convert(mainwin::tarvel& window) { Click(window.Command1); }
void Save(mainwin::tarvel& window) { Click(window.Command3); }
void Clear(mainwin::tarvel& window) { Click(window.Command4); }

void TypeName(mainwin::tarvel& window, const QString& text) { TypeText(window.Text1, text); }
void EnterName(mainwin::tarvel& window) { PressKey(window.Text1, Qt::Key_Return); }

QImage Canvas(mainwin::tarvel& window) {
  // One fixed format, because QImage's comparison also takes the format into account.
  return window.Picture3.Image().Image().convertToFormat(QImage::Format_RGB32);
}

}  // namespace testing
