#include "forms/pictures.h"

#include "forms/busy.h"
#include "forms/descriptions.h"
#include "picture/load.h"

namespace forms {

picture::Picture LoadPicture(const std::string& path) {
  detail::BusyCursor busy;
  picture::Picture picture = picture::LoadPicture(path);
  detail::NoteLoaded(path, picture);
  return picture;
}

}  // namespace forms
