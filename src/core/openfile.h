#pragma once
// Opening a file the user named for reading, safely: whatever the name leads
// to (a named pipe, a device, a file swapped for another meanwhile), the
// program neither blocks nor reads from something it did not look at. A
// relative path is taken in the working folder by its path (core::Absolute),
// as saving takes it: a working folder removed and made again is the one
// made again.

#include <sys/stat.h>

#include <string>

namespace core {

// A descriptor open for reading and the status of the file it reads; the
// descriptor is closed with this object unless it is released.
class OpenFile {
 public:
  OpenFile(int fd, const struct stat& status) : fd_(fd), status_(status) {}
  OpenFile(OpenFile&& other) noexcept : fd_(other.Release()), status_(other.status_) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  OpenFile& operator=(OpenFile&&) = delete;
  ~OpenFile();

  int Fd() const { return fd_; }
  const struct stat& Status() const { return status_; }
  // Gives the descriptor to the caller, who closes it from then on.
  int Release();

 private:
  int fd_;
  struct stat status_;
};

// What `path` names now, symbolic links followed, looked up without opening
// it. Throws Error(operation, path, the cause of the system's error).
struct stat Examine(const char* operation, const std::string& path);

// Why `mode`, which is not a regular file's, cannot be read as `expected`
// ("画像ファイル"): "名前付きパイプです。画像ファイルではありません。" and the like.
std::string NotRegularCause(mode_t mode, const char* expected);

// Examines `path` and throws Error(operation, path, NotRegularCause(…)) for
// anything but a regular file, which is thus never opened.
struct stat ExamineRegularFile(const char* operation, const std::string& path, const char* expected);

// Opens the regular file that `examined` (what Examine gave for `path`)
// describes. The open does not block and takes no terminal as the
// controlling one, whatever `path` names by then, and what it opened must
// be the file examined (the same device, inode and size, a regular file):
// a file swapped since is refused, not read. The descriptor returned blocks
// on reads as usual. Throws Error(operation, path, cause).
OpenFile OpenExamined(const char* operation, const std::string& path, const struct stat& examined);

// ExamineRegularFile, then OpenExamined.
OpenFile OpenRegularFile(const char* operation, const std::string& path, const char* expected);

}  // namespace core
