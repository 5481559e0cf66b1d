#pragma once
// The questions the program asks.

#include <string>

namespace forms {

// When a file exists at `path`, asks whether to replace it (Yes or No, No by
// default) and throws core::Cancelled on No. Does nothing when there is no
// file.
void ConfirmReplace(const std::string& path);

}  // namespace forms
