/*
 * Reads a picture through ReadAside, then notes it for its path.
 */
#include "forms/pictures.h"

#include "forms/descriptions.h"
#include "forms/reading.h"
#include "picture/load.h"

namespace forms {

picture::Picture LoadPicture(const std::string& path) {
  picture::Picture picture = detail::ReadAside([&] { return picture::LoadPicture(path); });
  // Not reached when the read fails or is stopped.
  detail::NoteLoaded(path, picture);
  return picture;
}

}  // namespace forms
