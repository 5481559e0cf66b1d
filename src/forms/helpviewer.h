#pragma once
// The help viewer: the forms runtime's stand-in for the Windows help program,
// called as the program always called it, with a window, a help file, a
// command and a number.

#include <string>

namespace forms {

class Form;

// The commands the program gives the viewer.
inline constexpr int HELP_QUIT = 2;        // close the viewer if it is open
inline constexpr int HELP_CONTENTS = 3;    // show the help file from its start
inline constexpr int HELP_HELPONHELP = 4;  // show the viewer's own page on how to use it

// Carries out one help command for `window`. Contents opens the viewer (one
// window for the whole program) on `helpFile`, a path in the file system's
// bytes, and shows that file only: its links within itself work, links to
// other files or to the network are not followed and nothing else is loaded.
// Help on help shows the viewer's own page; quit closes the viewer. Returns
// nonzero when the command was carried out, 0 for a command it does not know.
// Throws core::Error when the help file is missing or cannot be read; the
// viewer is then left as it was.
int ShowHelp(Form& window, const std::string& helpFile, int command, long data);

}  // namespace forms
