#pragma once
// Many pictures made into icon files at once, on as many threads as there
// are cores, with what is said about them in the order they were given.

#include <cstdio>
#include <string>
#include <vector>

namespace headless {

// One icon to write: the picture read and the file written (WriteIcon).
struct Job {
  std::string picture;
  std::string icon;
};

struct Reporting {
  // A counter on `messages` that rewrites one line as pictures are done;
  // only for a terminal.
  bool progress = false;
  // Where each failure's message goes, as the window's message box says it,
  // after the program's name.
  std::FILE* messages = stderr;
};

// Writes every job's icon (WriteIcon with `replace`) and returns how many
// failed. Jobs run side by side on worker threads, except that jobs writing
// the same file run one after the other in the order given, so that the
// later finds the earlier's file as it would have run alone. Messages come
// in the order of the jobs, whichever finishes first.
int WriteIcons(const std::vector<Job>& jobs, bool replace, const Reporting& reporting);

// WriteIcons for each picture's icon in `folder` (IconPathIn). A folder
// that is not there is reported once and every picture counts as failed.
int WriteIconsIn(const std::string& folder, const std::vector<std::string>& pictures, bool replace,
                 const Reporting& reporting);

}  // namespace headless
