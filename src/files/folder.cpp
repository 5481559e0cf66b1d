/*
 * Reads a folder in one pass into a Listing and keeps the latest, with its path and status, in one
 * slot for the whole process. A further ReadFolder of that path shares the kept Listing while the
 * folder's status is unchanged. Callers hold it by shared pointer, so theirs outlives a slot that
 * is replaced or forgotten. The slot and the read counts are plain statics without a lock, so
 * calls must not overlap between threads.
 */
#include "files/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <sstream>

#include "core/error.h"
#include "core/paths.h"

namespace files {

namespace {

constexpr const char* kReadingFolder = "フォルダーの読み込み";

std::map<std::string, long>& Reads() {
  static std::map<std::string, long> reads;
  return reads;
}

// The reading kept for the rest of the event, with the folder's status as it
// was when the reading began.
struct KeptReading {
  std::string path;
  struct stat status {};
  std::shared_ptr<const Listing> listing;
};

KeptReading& Kept() {
  static KeptReading kept;
  return kept;
}

bool SameStatus(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void Keep(const std::string& path, const struct stat& status, std::shared_ptr<const Listing> listing) {
  KeptReading& kept = Kept();
  kept.path = path;
  kept.status = status;
  kept.listing = std::move(listing);
}

// The name is looked up relative to the open folder, so a path renamed during the reading does not
// matter. The flags of 0 make fstatat follow links, and a failed lookup gives kind 0 rather than
// ending the reading.
mode_t KindOf(int dirFd, const dirent* d) {
  switch (d->d_type) {
    case DT_REG:
      return S_IFREG;
    case DT_DIR:
      return S_IFDIR;
    case DT_LNK:
    case DT_UNKNOWN: {
      struct stat st {};
      if (::fstatat(dirFd, d->d_name, &st, 0) != 0) return 0;
      const mode_t kind = st.st_mode & S_IFMT;
      return kind == S_IFREG || kind == S_IFDIR ? kind : 0;
    }
    default:
      return 0;
  }
}

}  // namespace

// Works on the text alone: "/a/./b//../c" becomes "/a/c", and ".." at the root stays there. A ".."
// after a symbolic link thus removes the link's name, not a part of its target.
std::string Normalise(const std::string& path) {
  std::vector<std::string> parts;
  // A relative path whose working folder cannot be found is taken from "/".
  std::stringstream in(core::Absolute(path));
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

std::string NearestFolder(const std::string& path) {
  std::string folder = Normalise(path);
  for (;;) {
    if (folder == "/" || core::IsFolder(folder)) return folder;
    const std::size_t slash = folder.rfind('/');
    // "/a" has its only slash at 0, where substr would leave an empty string, so the root is named
    // outright. Each turn shortens the path, so the loop ends.
    folder = slash == 0 ? "/" : folder.substr(0, slash);
  }
}

std::vector<std::string> Listing::Names(mode_t kind,
                                        const std::function<bool(std::string_view)>& accept) const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < Size(); ++i) {
    if (kinds_[i] != kind) continue;
    const std::string_view name = Name(i);
    if (!accept || accept(name)) names.emplace_back(name);
  }
  return names;
}

std::shared_ptr<const Listing> ReadFolder(const std::string& folder) {
  KeptReading& kept = Kept();
  if (kept.listing && kept.path == folder) {
    struct stat now {};
    if (::stat(folder.c_str(), &now) == 0 && SameStatus(now, kept.status)) return kept.listing;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) core::FailErrno(kReadingFolder, folder, errno, core::Doing::ReadingFolder);
  struct stat status {};
  // The status is taken before any entry is read, so a change during the reading shows as a
  // difference at the next call. Once fdopendir succeeds, the descriptor belongs to `dir` and
  // closedir closes it.
  DIR* dir = ::fstat(fd, &status) == 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    core::FailErrno(kReadingFolder, folder, error, core::Doing::ReadingFolder);
  }
  ++Reads()[folder];
  auto listing = std::make_shared<Listing>();
  int error = 0;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart;
    // KindOf may also have set it for the entry before.
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) {
      error = errno;
      break;
    }
    if (d->d_name[0] == '.') continue;
    listing->bytes_ += d->d_name;
    // Names of 5 and 2 bytes give the ends 5 and 7, so the second is the 2 bytes from 5.
    listing->ends_.push_back(std::uint32_t(listing->bytes_.size()));
    listing->kinds_.push_back(KindOf(fd, d));
  }
  ::closedir(dir);
  // A reading that failed partway is neither kept nor returned.
  if (error != 0) core::FailErrno(kReadingFolder, folder, error, core::Doing::ReadingFolder);
  Keep(folder, status, listing);
  return listing;
}

std::string FolderStamp(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return {};
  std::ostringstream stamp;
  stamp << st.st_dev << ' ' << st.st_ino << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << ' '
        << st.st_ctim.tv_sec << '.' << st.st_ctim.tv_nsec;
  return stamp.str();
}

void ForgetKeptReading() {
  KeptReading& kept = Kept();
  kept.listing.reset();
  kept.path.clear();
}

namespace detail {
long FolderReads(const std::string& folder) {
  // Looked up with count first, so that asking about a folder never read adds no entry to the map.
  if (!folder.empty()) return Reads().count(folder) ? Reads().at(folder) : 0;
  long all = 0;
  for (const auto& [path, reads] : Reads()) all += reads;
  return all;
}
}  // namespace detail

}  // namespace files
