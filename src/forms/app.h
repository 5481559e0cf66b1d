#pragma once

#include <string>

namespace forms {

// The application object: where the program lives and which help file it uses.
class App {
 public:
  // The folder that holds the program, with a trailing separator only for
  // the file system's root ("/" but "/usr/lib/tarvel").
  static std::string Path();
  // Makes Path() answer as if the program lived in `folder` (tests run the
  // program from the root this way). An empty folder restores the real one.
  static void SetPath(const std::string& folder);

  // The help file setting: empty at start.
  static const std::string& HelpFile();
  static void SetHelpFile(const std::string& file);

  // The title used on message boxes.
  static std::string Title();

  // Ends the program at once with exit status 0: nothing after it runs, no
  // further event is delivered, and every window goes away with the process.
  [[noreturn]] static void End();
};

// Sets up what every toolkit instance of the program needs: the Japanese
// and Latin font substitutes, Qt's Japanese texts, the picture allocation
// limit. Application calls it; tests that make their own QApplication do too.
void InitToolkit();

}  // namespace forms
