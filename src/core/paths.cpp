/*
 * Works out paths from the working folder and from their text; stat is used only to tell whether
 * one is a folder.
 */
#include "core/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace core {

std::string WorkingFolder() {
  std::string buffer(4096, '\0');
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno == ERANGE) {
      // The path did not fit: try again with twice the room, 4096 bytes, then 8192 and so on.
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // Removed: the system still knows the path, marked as deleted.
    const ssize_t n = ::readlink("/proc/self/cwd", buffer.data(), buffer.size());
    // readlink cuts a long path without saying so, and a completely filled buffer may be such a
    // cut, so it counts as not found.
    if (n <= 0 || std::size_t(n) == buffer.size()) return {};
    std::string path(buffer.data(), std::size_t(n));
    const std::string removed = " (deleted)";
    if (path.ends_with(removed)) path.resize(path.size() - removed.size());
    return path.starts_with('/') ? path : std::string();
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

std::string Absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  const std::string folder = WorkingFolder();
  if (folder.empty()) return path;
  // Only the root ends in a slash: "/" and "a.bmp" give "/a.bmp", not "//a.bmp".
  return folder + (folder.ends_with('/') ? "" : "/") + path;
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace core
