// Loaded into the real program (LD_PRELOAD) by check-signal.sh, so that a
// signal can come in the middle of a save. The flush of a file in the folder
// TARVEL_STALL_IN waits there until a signal comes (30 s at most), having
// made the file TARVEL_STALL_TOLD to say so; then the save goes on. With
// TARVEL_STALL_NO_UNNAMED set, unnamed files (O_TMPFILE) are refused, as a
// file system without them refuses them.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::string PathOf(int fd) {
  char target[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, std::size_t(n));
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  const char* folder = std::getenv("TARVEL_STALL_IN");
  const char* told = std::getenv("TARVEL_STALL_TOLD");
  struct stat st {};
  if (folder && told && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      PathOf(fd).starts_with(std::string(folder) + "/")) {
    const int file = ::open(told, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file >= 0) ::close(file);
    timespec wait{30, 0};
    ::nanosleep(&wait, nullptr);  // ends early, with EINTR, when the signal is handled
  }
  return real(fd);
}

extern "C" int openat(int dir, const char* name, int flags, ...) {
  static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  va_list more;
  va_start(more, flags);
  const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(more, mode_t) : 0;
  va_end(more);
  if (std::getenv("TARVEL_STALL_NO_UNNAMED") && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return real(dir, name, flags, mode);
}
