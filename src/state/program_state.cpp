/*
 * Adds the closing slash that folder strings need, unless already there.
 */
#include "state/program_state.h"

#include "core/strings.h"

namespace state {

std::string FolderString(const std::string& path) { return core::Right(path, 1) != "/" ? path + "/" : path; }

}  // namespace state
