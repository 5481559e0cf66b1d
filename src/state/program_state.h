#pragma once

#include <cstdint>
#include <string>

namespace state {

// Everything the main window's handlers keep between events. One instance
// lives for the whole run, owned by the main window; its variables are never
// reset as a group.
struct ProgramState {
  // The program's folder as a folder string ("/usr/lib/tarvel/"), set at start-up.
  std::string AppFolder;
  // The folder shown, as a folder string; empty until the folder list first
  // changes, so that names are then opened relative to the working folder.
  std::string ImageFolder;
  // The picked picture's bare name, or empty.
  std::string ImageName;
  // The name typed for the last save, as typed; the file it names leaves
  // out spaces at either end.
  std::string IconName;
  // The conversion's scale factors, loop positions and colour. Only one
  // conversion uses them; they keep its last values.
  float ScaleX = 0;
  float ScaleY = 0;
  float SampleX = 0;
  float SampleY = 0;
  std::int32_t SampleColor = 0;
};

// The folder-string rule: a path that does not already end in the separator
// gets one appended; nothing else about it changes. "/" stays "/", and
// "/home/pics" becomes "/home/pics/".
std::string FolderString(const std::string& path);

}  // namespace state
