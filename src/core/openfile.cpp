/*
 * Turns a path into an open descriptor in two steps: stat looks at what the name leads to, and
 * only a regular file goes on to open, where fstat compares what was opened with that first look.
 * OpenRegularFile chains both steps, while a caller that already holds a status can go straight to
 * OpenExamined. Failures leave as errors that name the operation and the path.
 */
#include "core/openfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/error.h"
#include "core/paths.h"

namespace core {

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

int OpenFile::Release() {
  const int fd = fd_;
  // With -1 the destructor skips close, so a released or moved-from object cannot close a
  // descriptor that now has another owner.
  fd_ = -1;
  return fd;
}

struct stat Examine(const char* operation, const std::string& path) {
  struct stat st {};
  if (::stat(Absolute(path).c_str(), &st) != 0) FailErrno(operation, path, errno, Doing::ReadingFile);
  return st;
}

std::string NotRegularCause(mode_t mode, const char* expected) {
  const char* kind = S_ISDIR(mode)                    ? "フォルダー"
                     : S_ISFIFO(mode)                 ? "名前付きパイプ"
                     : S_ISSOCK(mode)                 ? "ソケット"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "装置ファイル"
                                                      : nullptr;
  if (!kind) return "通常のファイルではありません。";
  return std::string(kind) + "です。" + expected + "ではありません。";
}

struct stat ExamineRegularFile(const char* operation, const std::string& path, const char* expected) {
  const struct stat st = Examine(operation, path);
  if (!S_ISREG(st.st_mode)) Fail(operation, path, NotRegularCause(st.st_mode, expected));
  return st;
}

OpenFile OpenExamined(const char* operation, const std::string& path, const struct stat& examined) {
  const int fd = ::open(Absolute(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) FailErrno(operation, path, errno, Doing::ReadingFile);
  struct stat st {};
  // Owns fd before the checks below, so an error thrown there still closes it. Its own status is a
  // copy of the zeroed st, so the result is built anew from Release and the filled st.
  OpenFile file(fd, st);
  if (::fstat(fd, &st) != 0 || st.st_dev != examined.st_dev || st.st_ino != examined.st_ino ||
      !S_ISREG(st.st_mode) || st.st_size != examined.st_size)
    Fail(operation, path, "読み込む間にファイルが変わりました。もう一度選んでください。");
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {file.Release(), st};
}

OpenFile OpenRegularFile(const char* operation, const std::string& path, const char* expected) {
  return OpenExamined(operation, path, ExamineRegularFile(operation, path, expected));
}

}  // namespace core
