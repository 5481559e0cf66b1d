#pragma once
// The help commands: the program asks for help as it always did, with a
// window, a help file, a command and a number.

#include <functional>
#include <string>

#include "forms/helpviewer.h"

namespace forms {
class Form;
}

namespace help {

using forms::HELP_CONTENTS;
using forms::HELP_HELPONHELP;
using forms::HELP_QUIT;

// Carries out one help command for `window` through the current viewer (the
// real one, forms::ShowHelp, unless a test has put its own in its place).
// Returns the viewer's answer; throws core::Error as the viewer does.
int WinHelp(forms::Form& window, const std::string& helpFile, int command, long data);

// What WinHelp does. Tests install their own to see the calls (and may pass
// them on to forms::ShowHelp). An empty function restores the real viewer.
// Returns the previous one.
using HelpViewer =
    std::function<int(forms::Form& window, const std::string& helpFile, int command, long data)>;
HelpViewer SetHelpViewer(HelpViewer viewer);

}  // namespace help
