#pragma once
// A save's hidden temporary name in a folder, which a signal that ends the
// program removes before it ends it.

#include <string>

namespace picture::detail {

// Gives the unnamed file open as `file` (O_TMPFILE) the name `name` in the
// folder open as `folder`: through /proc, else by the descriptor itself.
// Returns 0, or -1 with errno set (EEXIST: something has that name).
int LinkUnnamed(int file, int folder, const char* name);

// A hidden name (".NAME.XXXXXX") in the folder open as `folder`, held by a
// file only while this lives. SIGTERM, SIGINT or SIGHUP arriving meanwhile
// removes that file first, then does what it would have done: ends the
// program where nothing else handles it, is passed on to the handler that
// was in place otherwise (the window's, which ends the event loop after the
// save), or is ignored. Saves take turns while they hold a name. Each call
// returns 0, or -1 with errno set.
class TemporaryName {
 public:
  // `name`: the file's name the temporary stands in for.
  TemporaryName(int folder, const std::string& name);
  ~TemporaryName();  // removes the file still at the name
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;

  // Makes a new empty file at a free name, open for writing: its descriptor.
  int Create();
  // Gives the unnamed file open as `file` a free name.
  int Link(int file);
  // Moves the file to `name` in the folder, replacing what is there.
  int RenameOver(const std::string& name);
  // Moves the file to `name`, unless something is there by now (EEXIST);
  // where the file system cannot tell, it replaces it.
  int RenameNew(const std::string& name);

 private:
  struct Held;
  int Take(int (*make)(int folder, const char* name, int file), int file);
  int Give(const std::string& name, unsigned flags);
  int folder_;
  std::string base_;  // ".NAME." without the random part
  std::string name_;  // the name a file holds now, or empty
};

}  // namespace picture::detail
