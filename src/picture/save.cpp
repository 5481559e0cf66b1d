// Saving a picture: the checks on its target, and the safe replacement of
// the target file by the encoded picture.
#include "picture/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>
#include <string>

#include "core/error.h"
#include "core/paths.h"
#include "core/strings.h"
#include "picture/encode.h"

namespace picture {

using core::Absolute;
using core::DisplayName;
using core::Error;

namespace {

const char kSaving[] = "画像の保存";
// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;

[[noreturn]] void FailWriting(const std::string& shown, int error) {
  core::FailErrno(kSaving, shown, error, core::Doing::Writing);
}

bool EndsWithIco(const std::string& path) {
  if (path.size() < 4) return false;
  const std::string tail = path.substr(path.size() - 4);
  return tail[0] == '.' && core::FoldAscii(tail[1]) == 'i' && core::FoldAscii(tail[2]) == 'c' &&
         core::FoldAscii(tail[3]) == 'o';
}

// The file a save replaces or creates.
struct Target {
  std::string path;  // symbolic links followed
  bool exists = false;
  mode_t mode = 0;  // the existing file's permissions
};

// Follows `path` through its symbolic links to the file a save writes, and
// refuses what may not be written: a folder, anything but a regular file,
// a read-only file. `shown` is the name the user gave, for the messages.
Target Resolve(const std::string& path, const std::string& shown) {
  std::string at = Absolute(path);
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      // Nothing there yet: the save creates it (a missing folder shows then).
      if (errno == ENOENT) return {at, false, 0};
      FailWriting(shown, errno);
    }
    if (S_ISLNK(st.st_mode)) {
      if (links == kMaxLinks) FailWriting(shown, ELOOP);
      std::string text(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
      const ssize_t n = ::readlink(at.c_str(), text.data(), text.size());
      if (n < 0) FailWriting(shown, errno);
      text.resize(std::size_t(n));
      at = !text.empty() && text[0] == '/' ? text : core::SplitPath(at).first.append(text);
      continue;
    }
    if (S_ISDIR(st.st_mode))
      throw Error(kSaving, shown, "同じ名前のフォルダーがあります。別の名前を入力してください。");
    if (!S_ISREG(st.st_mode))
      throw Error(kSaving, shown, "同じ名前の、通常のファイルではないもの（装置やパイプなど）があります。");
    if (::faccessat(AT_FDCWD, at.c_str(), W_OK, AT_EACCESS) != 0)
      throw Error(kSaving, shown, "同じ名前のファイルが書き込み禁止になっています。");
    return {at, true, mode_t(st.st_mode & 07777)};
  }
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes `bytes` to the file `path` names (links followed) through a
// temporary file in the same folder, flushed, renamed over the target only
// once complete; then flushes the folder so that the rename lasts.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  // Past a file-size limit the kernel would otherwise end the program.
  static const bool ignoringSizeSignal = (std::signal(SIGXFSZ, SIG_IGN), true);
  (void)ignoringSizeSignal;

  const std::string shown = DisplayName(Absolute(path));
  const Target target = Resolve(path, shown);
  const auto [folder, name] = core::SplitPath(target.path);

  mode_t mode = target.mode;
  if (!target.exists) {
    // The mask can only be read by setting it: two saves side by side
    // would each put back what the other set.
    static std::mutex umaskMutex;
    const std::lock_guard lock(umaskMutex);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  // The folder by its path as it is now, opened before anything is written.
  const Descriptor dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) FailWriting(shown, errno);

  // Short enough for any name the folder holds.
  std::string temporary = folder + ("." + name).substr(0, 200) + ".XXXXXX";
  Descriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};
  if (file.fd < 0) FailWriting(shown, errno);
  auto fail = [&](int error) {
    ::close(file.fd);
    file.fd = -1;
    ::unlink(temporary.c_str());
    FailWriting(shown, error);
  };
  if (::fchmod(file.fd, mode) != 0) fail(errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : ENOSPC);
    done += std::size_t(n);
  }
  if (::fsync(file.fd) != 0) fail(errno);
  const int closed = ::close(file.fd);
  file.fd = -1;
  if (closed != 0) fail(errno);
  if (::rename(temporary.c_str(), target.path.c_str()) != 0) fail(errno);
  // The file is in place from here on and the save is not reported failed:
  // a folder that cannot be flushed (some file systems cannot) still holds it.
  ::fsync(dir.fd);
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
  if (name.empty() || name == "." || name == "..")
    throw Error(kSaving, name, "ファイル名として使えない名前です。");
  if (name.find('/') != std::string::npos)
    throw Error(kSaving, DisplayName(name),
                "ファイル名に「/」は使えません。表示中のフォルダーに保存する名前だけを入力してください。");
}

void RequireSaveTarget(const std::string& folder, const std::string& name) {
  RequirePlainFileName(name);
  const std::string path = folder + name;
  Resolve(path, DisplayName(Absolute(path)));
}

}  // namespace picture
