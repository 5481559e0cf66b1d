#pragma once
// The questions the program asks.

#include "picture/save.h"

namespace forms {

// When the target's file exists, asks whether to replace it (Yes or No, No
// by default) and throws core::Cancelled on No. Does nothing when there is
// no file.
void ConfirmReplace(const picture::SaveTarget& target);

}  // namespace forms
