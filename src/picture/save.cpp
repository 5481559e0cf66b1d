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
#include "picture/temporary.h"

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

// Follows `named` through its symbolic links to the file a save writes, and
// refuses what may not be written: a folder, anything but a regular file,
// a read-only file.
SaveTarget Resolve(const std::string& named) {
  SaveTarget target{named, named, DisplayName(named)};
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(target.path.c_str(), &st) != 0) {
      // Nothing there yet: the save creates it (a missing folder shows then).
      if (errno == ENOENT) return target;
      FailWriting(target.shown, errno);
    }
    if (S_ISLNK(st.st_mode)) {
      if (links == kMaxLinks) FailWriting(target.shown, ELOOP);
      std::string text(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
      const ssize_t n = ::readlink(target.path.c_str(), text.data(), text.size());
      if (n < 0) FailWriting(target.shown, errno);
      text.resize(std::size_t(n));
      target.path = !text.empty() && text[0] == '/' ? text : core::SplitPath(target.path).first.append(text);
      continue;
    }
    if (S_ISDIR(st.st_mode))
      throw Error(kSaving, target.shown, "同じ名前のフォルダーがあります。別の名前を入力してください。");
    if (!S_ISREG(st.st_mode))
      throw Error(kSaving, target.shown,
                  "同じ名前の、通常のファイルではないもの（装置やパイプなど）があります。");
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
      throw Error(kSaving, target.shown, "同じ名前のファイルが書き込み禁止になっています。");
    target.exists = true;
    target.mode = st.st_mode & 07777;
    return target;
  }
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes `bytes` to the open file with the permissions `mode` and flushes it
// to disk. Returns 0, or the error number.
int Fill(int fd, unsigned mode, const std::string& bytes) {
  if (::fchmod(fd, mode) != 0) return errno;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += std::size_t(n);
  }
  return ::fsync(fd) != 0 ? errno : 0;
}

// The folder cannot hold unnamed files: its file system has none (old
// kernels take O_TMPFILE for a folder), or they cannot be given a name.
bool NoUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

[[noreturn]] void FailMadeMeanwhile(const SaveTarget& target) {
  throw Error(kSaving, target.shown,
              "保存する間に、同じ名前のファイルがほかから作られました。もう一度保存してください。");
}

// Writes through an unnamed file, which nothing can leave behind: linked
// straight to a name that was free, or under a temporary name renamed over
// the file it replaces. Returns false, having changed nothing, where the
// folder holds no unnamed files.
bool PutUnnamed(int dir, const SaveTarget& target, const std::string& name, unsigned mode,
                const std::string& bytes) {
  const Descriptor file{::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)};
  if (file.fd < 0) {
    if (NoUnnamedFiles(errno)) return false;
    FailWriting(target.shown, errno);
  }
  if (const int error = Fill(file.fd, mode, bytes)) FailWriting(target.shown, error);
  if (!target.exists) {
    if (detail::LinkUnnamed(file.fd, dir, name.c_str()) == 0) return true;
    if (errno == EEXIST) FailMadeMeanwhile(target);
    if (NoUnnamedFiles(errno)) return false;
    FailWriting(target.shown, errno);
  }
  detail::TemporaryName temporary(dir, name);
  if (temporary.Link(file.fd) != 0) {
    if (NoUnnamedFiles(errno)) return false;
    FailWriting(target.shown, errno);
  }
  if (temporary.RenameOver(name) != 0) FailWriting(target.shown, errno);
  return true;
}

// Writes under a hidden temporary name, renamed to the target once
// complete; the name goes with a failure or a signal that ends the program.
void PutNamed(int dir, const SaveTarget& target, const std::string& name, unsigned mode,
              const std::string& bytes) {
  detail::TemporaryName temporary(dir, name);
  Descriptor file{temporary.Create()};
  if (file.fd < 0) FailWriting(target.shown, errno);
  if (const int error = Fill(file.fd, mode, bytes)) FailWriting(target.shown, error);
  const int closed = ::close(file.fd);
  file.fd = -1;
  if (closed != 0) FailWriting(target.shown, errno);
  if ((target.exists ? temporary.RenameOver(name) : temporary.RenameNew(name)) != 0) {
    if (errno == EEXIST) FailMadeMeanwhile(target);
    FailWriting(target.shown, errno);
  }
}

// Puts `bytes` in place of the target's file, then, unless told to leave it
// to the caller, flushes the folder so that the new name lasts.
void ReplaceFile(const SaveTarget& target, const std::string& bytes, FolderFlush flush) {
  // Past a file-size limit the kernel would otherwise end the program.
  static const bool ignoringSizeSignal = (std::signal(SIGXFSZ, SIG_IGN), true);
  (void)ignoringSizeSignal;

  const auto [folder, name] = core::SplitPath(target.path);
  unsigned mode = target.mode;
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
  if (dir.fd < 0) FailWriting(target.shown, errno);
  if (!PutUnnamed(dir.fd, target, name, mode, bytes)) PutNamed(dir.fd, target, name, mode, bytes);
  // The file is in place from here on and the save is not reported failed:
  // a folder that cannot be flushed (some file systems cannot) still holds it.
  if (flush == FolderFlush::Now) ::fsync(dir.fd);
}

}  // namespace

SaveTarget ResolveSavePath(const std::string& path) { return Resolve(Absolute(path)); }

SaveTarget ResolveSaveTarget(const std::string& folder, const std::string& typedName) {
  const std::string name = core::Trim(typedName);
  RequirePlainFileName(name);
  return ResolveSavePath(folder + name);
}

void SavePicture(const Picture& picture, const SaveTarget& target, FolderFlush flush) {
  if (picture.IsEmpty()) throw Error(kSaving, target.shown, "保存する画像がありません。");
  const bool icon = EndsWithIco(target.named);
  if (icon && (picture.Width() > 256 || picture.Height() > 256))
    throw Error(kSaving, target.shown, "アイコンは 256 × 256 ピクセルまでです。");
  ReplaceFile(target, icon ? EncodeIcon(picture.Image()) : EncodeBitmap(picture.Image()), flush);
}

void FlushFolder(const std::string& path) {
  const std::string folder = core::SplitPath(path).first;
  const Descriptor dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
}

void SavePicture(const Picture& picture, const std::string& path) {
  SavePicture(picture, ResolveSavePath(path));
}

void RequirePlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..")
    throw Error(kSaving, name, "ファイル名として使えない名前です。");
  if (name.find('/') != std::string::npos)
    throw Error(kSaving, DisplayName(name),
                "ファイル名に「/」は使えません。表示中のフォルダーに保存する名前だけを入力してください。");
}

}  // namespace picture
