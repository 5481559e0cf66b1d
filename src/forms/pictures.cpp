/*
 * Keeps a busy-cursor object alive until the picture load returns or throws.
 */
#include "forms/pictures.h"

#include "forms/busy.h"
#include "picture/load.h"

namespace forms {

picture::Picture LoadPicture(const std::string& path) {
  detail::BusyCursor busy;
  return picture::LoadPicture(path);
}

}  // namespace forms
