#include "help/help.h"

#include "mainwin/tarvel.h"

namespace help {

void Connect(mainwin::tarvel& /*main*/) {}

}  // namespace help
