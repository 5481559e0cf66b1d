// Writing pictures: the bitmap and icon encodings and the safe replacement
// of the target file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/error.h"
#include "picture/encode.h"
#include "picture/save.h"

namespace picture {

using core::DisplayName;
using core::Error;

namespace {

const char kSaving[] = "画像の保存";

bool EndsWithIco(const std::string& path) {
  if (path.size() < 4) return false;
  const std::string tail = path.substr(path.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'i' && (tail[2] | 0x20) == 'c' && (tail[3] | 0x20) == 'o';
}

// Writes `bytes` to `path` through a temporary file in the same folder,
// renamed over the target only once it is complete and flushed to disk.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  // Past a file-size limit the kernel would otherwise end the program.
  static const bool ignoringSizeSignal = (std::signal(SIGXFSZ, SIG_IGN), true);
  (void)ignoringSizeSignal;

  const std::string shown = DisplayName(path);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

  mode_t mode = 0666;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) throw Error(kSaving, shown, "同じ名前のフォルダーがあります。");
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      throw Error(kSaving, shown, "同じ名前のファイルが書き込み禁止になっています。");
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }

  std::string temporary = folder + "." + name + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw Error(kSaving, shown, core::Cause(errno, core::Doing::Writing));
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw Error(kSaving, shown, core::Cause(error, core::Doing::Writing));
  };
  if (::fchmod(fd, mode) != 0) fail(errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : ENOSPC);
    done += std::size_t(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw Error(kSaving, shown, core::Cause(error, core::Doing::Writing));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw Error(kSaving, shown, core::Cause(error, core::Doing::Writing));
  }
}

}  // namespace

void SavePicture(const Picture& picture, const std::string& path) {
  if (picture.IsEmpty()) throw Error(kSaving, DisplayName(path), "保存する画像がありません。");
  const bool icon = EndsWithIco(path);
  if (icon && (picture.Width() > 256 || picture.Height() > 256))
    throw Error(kSaving, DisplayName(path), "アイコンは 256 × 256 ピクセルまでです。");
  ReplaceFile(path, icon ? EncodeIcon(picture.Image()) : EncodeBitmap(picture.Image()));
}



void RequirePlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") throw Error(kSaving, name, "ファイル名として使えない名前です。");
  if (name.find('/') != std::string::npos)
    throw Error(kSaving, DisplayName(name),
                "ファイル名に「/」は使えません。表示中のフォルダーに保存する名前だけを入力してください。");
}

}  // namespace picture
