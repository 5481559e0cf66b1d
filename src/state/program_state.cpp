#include "state/program_state.h"

#include "platform/strings.h"

namespace state {

std::string FolderString(const std::string& path) {
  return platform::Right(path, 1) != "/" ? path + "/" : path;
}

}  // namespace state
