#include "forms/pictures.h"

#include <QCursor>
#include <QGuiApplication>

#include "forms/controls.h"
#include "picture/load.h"

namespace forms {

namespace {

// Shown from construction to destruction, should the error leave the
// handler too.
struct BusyCursor {
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

picture::Picture LoadPicture(const std::string& path) {
  BusyCursor busy;
  picture::Picture picture = picture::LoadPicture(path);
  PictureBox::ExpectEverywhere(picture);
  return picture;
}

}  // namespace forms
