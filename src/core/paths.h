#pragma once
// The path rules that the file lists, the picture reader and writer and the
// messages share. Paths are POSIX paths in the file system's bytes.

#include <string>
#include <utility>

namespace core {

// The path of the process's working folder, "" when it cannot be found. The
// process holds its working folder open: removed (and perhaps made again),
// it still has the path the system keeps for it, which is what a bare name
// is then taken to be in, so that messages name the folder the user was in.
std::string WorkingFolder();

// `path` made absolute by putting the working folder in front of a relative
// one; nothing else is changed ("." and ".." stay). A relative path stays as
// it is when the working folder cannot be found.
std::string Absolute(const std::string& path);

// The folder part of `path` with its last "/" ("" for a bare name), and the
// name after it; the two joined are `path` again.
std::pair<std::string, std::string> SplitPath(const std::string& path);

// Whether `path` names a folder now (symbolic links followed).
bool IsFolder(const std::string& path);

}  // namespace core
