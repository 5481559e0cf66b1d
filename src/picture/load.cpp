#include "picture/load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "core/limits.h"
#include "core/openfile.h"
#include "picture/bmp/bmp.h"
#include "picture/decode.h"
#include "picture/gif/gif.h"
#include "picture/jpeg/jpeg.h"
#include "picture/metafile/metafile.h"

namespace picture {

using core::kMaxFileBytes;

namespace {

const char kLoading[] = "画像の読み込み";

enum class Format { Bitmap, Gif, Jpeg, Metafile, Unknown };

Format Recognise(const QByteArray& head) {
  if (head.startsWith("BM")) return Format::Bitmap;
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return Format::Gif;
  // A JPEG's start marker is its mark: whatever follows it, stray bytes before
  // the next marker among them, is the JPEG reader's to read or refuse.
  if (head.startsWith("\xFF\xD8")) return Format::Jpeg;
  if (metafile::Recognise(head)) return Format::Metafile;
  return Format::Unknown;
}

// Which picture a second load within the same event gets. The entry is
// dropped by that second load, or by ForgetLoadedPicture when the event
// ends, so a file changed between events is always read afresh and no
// picture is kept alive by this alone for longer than the event.
struct LoadedPicture {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  Picture picture;
};

LoadedPicture& Loaded() {
  static LoadedPicture loaded;
  return loaded;
}

bool SameFile(const LoadedPicture& loaded, const std::string& path, const struct stat& st) {
  return !loaded.picture.IsEmpty() && loaded.path == path && loaded.device == st.st_dev &&
         loaded.inode == st.st_ino && loaded.size == st.st_size &&
         loaded.modified.tv_sec == st.st_mtim.tv_sec && loaded.modified.tv_nsec == st.st_mtim.tv_nsec;
}

void Remember(const std::string& path, const struct stat& st, const Picture& picture) {
  LoadedPicture& loaded = Loaded();
  loaded.path = path;
  loaded.device = st.st_dev;
  loaded.inode = st.st_ino;
  loaded.size = st.st_size;
  loaded.modified = st.st_mtim;
  loaded.picture = picture;
}

struct FileCloser {
  std::FILE* file;
  ~FileCloser() { std::fclose(file); }
};

// Metafiles are read whole (they are small), and no further than the size
// the file had when it was opened.
QByteArray ReadWhole(std::FILE* stream, const struct stat& st, const std::string& path) {
  QFile file;
  if (!file.open(stream, QIODevice::ReadOnly)) core::Fail(kLoading, path, "ファイルを開けません。");
  QByteArray data = file.read(qint64(st.st_size) + 1);
  if (data.size() != st.st_size) core::Fail(kLoading, path, "ファイルを最後まで読めません。");
  return data;
}

// The picture in `stream`, decoded by the reader of its format alone.
QImage DecodeAs(Format format, std::FILE* stream, const struct stat& st, const std::string& path) {
  switch (format) {
    case Format::Bitmap:
      return bmp::Decode(stream, st.st_size);
    case Format::Gif:
      return gif::Decode(stream);
    case Format::Jpeg:
      return jpeg::Decode(stream);
    case Format::Metafile:
      return metafile::Render(ReadWhole(stream, st, path));
    case Format::Unknown:
      break;
  }
  core::Fail(kLoading, path, "Windows ビットマップ、メタファイル、GIF、JPEG のどの形式でもありません。");
}

QImage Decode(int fd, const struct stat& st, const std::string& path) {
  std::FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    const int error = errno;
    ::close(fd);
    core::FailErrno(kLoading, path, error, core::Doing::ReadingFile);
  }
  FileCloser closer{stream};
  char headBytes[64];
  const std::size_t got = std::fread(headBytes, 1, sizeof headBytes, stream);
  const QByteArray head(headBytes, qsizetype(got));
  std::rewind(stream);
  try {
    return DecodeAs(Recognise(head), stream, st, path);
  } catch (const DecodeError& e) {
    core::Fail(kLoading, path, e.what());
  }
}

}  // namespace

Picture LoadPicture(const std::string& path) {
  if (path.empty() || path.back() == '/') return Picture();
  // Only a regular file is a picture: a named pipe, a socket or a device
  // (even through a symbolic link) is refused without being opened at all.
  const struct stat named = core::ExamineRegularFile(kLoading, path, "画像ファイル");
  if (SameFile(Loaded(), path, named)) {
    // The second load takes the picture over, so that nothing but its users
    // holds the decoded pixels from here on.
    Picture picture = std::move(Loaded().picture);
    detail::ForgetLoadedPicture();
    return picture;
  }
  if (named.st_size == 0) core::Fail(kLoading, path, "ファイルが空です。");
  if (named.st_size > kMaxFileBytes)
    core::Fail(kLoading, path, "ファイルが大きすぎます（1 GiB まで読めます）。");
  // A file swapped for a named pipe since it was looked at must not hang
  // the window either.
  core::OpenFile file = core::OpenExamined(kLoading, path, named);
  const struct stat st = file.Status();
  Picture picture(Decode(file.Release(), st, path));
  Remember(path, st, picture);
  return picture;
}

namespace detail {

void ForgetLoadedPicture() {
  LoadedPicture& loaded = Loaded();
  loaded.picture = Picture();
  loaded.path.clear();
}

}  // namespace detail

}  // namespace picture
