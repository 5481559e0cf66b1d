#include "files/folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "core/error.h"

namespace files {

namespace {
constexpr const char* kReadingFolder = "フォルダーの読み込み";
}  // namespace

std::string WorkingFolder() {
  std::string buffer(4096, '\0');
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// An absolute path with "." and ".." taken out and no doubled or trailing
// separator (but "/" for the root). Symbolic links are kept as named.
std::string Normalise(const std::string& path) {
  const std::string absolute = !path.empty() && path[0] == '/' ? path : WorkingFolder() + "/" + path;
  std::vector<std::string> parts;
  std::stringstream in(absolute);
  for (std::string part; std::getline(in, part, '/');) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

std::vector<std::string> ReadFolder(const std::string& folder, mode_t kind,
                                    const std::function<bool(std::string_view)>& accept) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) core::FailErrno(kReadingFolder, folder, errno, core::Doing::ReadingFolder);
  const unsigned char wanted = kind == S_IFDIR ? DT_DIR : DT_REG;
  std::vector<std::string> names;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) {
      error = errno;
      break;
    }
    if (d->d_name[0] == '.') continue;
    const unsigned char type = d->d_type;
    if (type != wanted && type != DT_LNK && type != DT_UNKNOWN) continue;
    const std::string_view name(d->d_name);
    if (!accept(name)) continue;
    if (type != wanted) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), d->d_name, &st, 0) != 0 || (st.st_mode & S_IFMT) != kind) continue;
    }
    names.emplace_back(name);
  }
  ::closedir(dir);
  if (error != 0) core::FailErrno(kReadingFolder, folder, error, core::Doing::ReadingFolder);
  return names;
}

}  // namespace files
