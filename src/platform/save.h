#pragma once

#include <string>

#include "platform/picture.h"

namespace platform {

// Throws Error unless `name` is a plain file name: not empty, without the
// folder separator, and neither "." nor "..".
void RequirePlainFileName(const std::string& name);

// When a file exists at `path`, asks whether to replace it (Yes or No, No by
// default) and throws Cancelled on No. Does nothing when there is no file.
void ConfirmReplace(const std::string& path);

}  // namespace platform
