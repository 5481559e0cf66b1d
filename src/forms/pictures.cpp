#include "forms/pictures.h"

#include "forms/reading.h"
#include "picture/load.h"

namespace forms {

picture::Picture LoadPicture(const std::string& path) {
  return detail::ReadAside([&] { return picture::LoadPicture(path); });
}

}  // namespace forms
