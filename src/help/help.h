#pragma once

namespace mainwin {
class tarvel;
}

namespace help {

// Connects the Help menu and the End button of the main window.
void Connect(mainwin::tarvel& main);

}  // namespace help
