#include "picture/load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QCursor>
#include <QImageReader>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "core/le.h"
#include "core/limits.h"
#include "picture/jpeg/jpeg.h"
#include "picture/metafile/metafile.h"

namespace picture {

using core::DisplayName;
using core::Error;
using core::FitsDecodeLimit;
using core::kMaxFileBytes;
using core::Le16;
using core::Le32;

namespace {

const char kLoading[] = "画像の読み込み";

enum class Format { Bitmap, Gif, Jpeg, Metafile, Unknown };

Format Recognise(const QByteArray& head) {
  if (head.startsWith("BM")) return Format::Bitmap;
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return Format::Gif;
  if (head.startsWith("\xFF\xD8\xFF")) return Format::Jpeg;
  if (metafile::Recognise(head)) return Format::Metafile;
  return Format::Unknown;
}

// Which picture a second load within the same event gets. The entry is
// dropped by that second load, or when the event loop next runs, so a file
// changed between events is always read afresh and no picture is kept alive
// by this alone for longer than the event.
struct LoadedPicture {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  Picture picture;
  bool armed = false;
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
  if (!loaded.armed && QCoreApplication::instance()) {
    loaded.armed = true;
    QTimer::singleShot(0, [] { detail::ForgetLoadedPicture(); });
  }
}

struct BusyCursor {
  bool shown = false;
  BusyCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      shown = true;
    }
  }
  ~BusyCursor() {
    if (shown) QGuiApplication::restoreOverrideCursor();
  }
};

QImage DecodeWithQt(QIODevice& device, const char* format, const std::string& path) {
  QImageReader reader(&device, format);
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  if (!size.isValid())
    core::Fail(kLoading, path, "画像のヘッダーが壊れています。");
  if (!FitsDecodeLimit(size.width(), size.height())) core::FailTooLarge(kLoading, path, size.width(), size.height());
  QImage image;
  if (!reader.read(&image) || image.isNull())
    core::Fail(kLoading, path, "画像のデータが壊れているか、途中で切れています。");
  return image;
}

// Looks at a bitmap's headers before Qt's reader does: a size past the
// limit is refused before anything is allocated, and an uncompressed bitmap
// whose pixel rows do not all fit in the file is refused as cut short
// (Qt's reader would quietly give a partly black picture).
void CheckBitmap(const QByteArray& head, std::int64_t fileSize, const std::string& path) {
  if (head.size() < 26) core::Fail(kLoading, path, "ビットマップのヘッダーが途中で切れています。");
  const std::uint32_t headerSize = Le32(head.constData(), 14);
  std::int64_t width, height;
  int bits, compression = 0;
  if (headerSize == 12) {
    width = Le16(head.constData(), 18);
    height = Le16(head.constData(), 20);
    bits = Le16(head.constData(), 24);
  } else if (headerSize >= 40 && head.size() >= 34) {
    width = std::int32_t(Le32(head.constData(), 18));
    height = std::int32_t(Le32(head.constData(), 22));
    bits = Le16(head.constData(), 28);
    compression = int(Le32(head.constData(), 30));
  } else {
    core::Fail(kLoading, path, "ビットマップのヘッダーが壊れています。");
  }
  height = height < 0 ? -height : height;
  if (width <= 0 || height <= 0) core::Fail(kLoading, path, "ビットマップの大きさが 0 です。");
  if (!FitsDecodeLimit(width, height)) core::FailTooLarge(kLoading, path, width, height);
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  if (uncompressed && bits > 0) {
    const std::int64_t row = (width * bits + 31) / 32 * 4;
    if (std::int64_t(Le32(head.constData(), 10)) + row * height > fileSize)
      core::Fail(kLoading, path, "ビットマップのデータが途中で切れています。");
  }
}

// Walks a GIF's blocks up to the end of its first picture: the logical
// screen (which the reader allocates) is checked against the limit, and a
// file that ends inside the first picture is refused as cut short.
void CheckGif(const QByteArray& gif, const std::string& path) {
  auto cut = [&] { core::Fail(kLoading, path, "GIF のデータが途中で切れています。"); };
  if (gif.size() < 13) cut();
  const int width = Le16(gif.constData(), 6), height = Le16(gif.constData(), 8);
  if (!FitsDecodeLimit(std::max(width, 1), std::max(height, 1))) core::FailTooLarge(kLoading, path, width, height);
  qsizetype at = 13;
  if (quint8(gif[10]) & 0x80) at += 3 * (qsizetype(2) << (quint8(gif[10]) & 7));
  auto skipSubBlocks = [&] {
    for (;;) {
      if (at >= gif.size()) cut();
      const int n = quint8(gif[at++]);
      if (n == 0) return;
      at += n;
    }
  };
  for (;;) {
    if (at >= gif.size()) cut();
    const int block = quint8(gif[at++]);
    if (block == 0x21) {  // an extension: its label, then sub-blocks
      ++at;
      skipSubBlocks();
    } else if (block == 0x2C) {  // the first picture
      if (at + 9 > gif.size()) cut();
      const int w = Le16(gif.constData(), at + 4), h = Le16(gif.constData(), at + 6);
      if (!FitsDecodeLimit(std::max(w, 1), std::max(h, 1))) core::FailTooLarge(kLoading, path, w, h);
      const int flags = quint8(gif[at + 8]);
      at += 9;
      if (flags & 0x80) at += 3 * (qsizetype(2) << (flags & 7));
      ++at;  // the code size
      skipSubBlocks();
      return;
    } else {
      core::Fail(kLoading, path, "GIF のデータが壊れています。");
    }
  }
}

struct FileCloser {
  std::FILE* file;
  ~FileCloser() { std::fclose(file); }
};

QImage Decode(int fd, const struct stat& st, const std::string& path) {
  std::FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    ::close(fd);
    core::Fail(kLoading, path, core::Cause(errno, core::Doing::ReadingFile));
  }
  FileCloser closer{stream};
  char headBytes[64];
  const std::size_t got = std::fread(headBytes, 1, sizeof headBytes, stream);
  const QByteArray head(headBytes, qsizetype(got));
  std::rewind(stream);
  const Format format = Recognise(head);
  if (format == Format::Unknown)
    throw Error(kLoading, DisplayName(path),
                "Windows ビットマップ、メタファイル、GIF、JPEG のどの形式でもありません。");
  if (format == Format::Jpeg) {
    try {
      return jpeg::Decode(stream);
    } catch (const jpeg::DecodeError& e) {
      core::Fail(kLoading, path, e.what());
    }
  }
  QFile file;
  if (!file.open(stream, QIODevice::ReadOnly))
    core::Fail(kLoading, path, "ファイルを開けません。");
  if (format == Format::Bitmap) {
    CheckBitmap(head, st.st_size, path);
    return DecodeWithQt(file, "bmp", path);
  }
  // GIFs and metafiles are read whole (they are small) and checked first.
  const QByteArray data = file.readAll();
  if (data.size() != st.st_size)
    core::Fail(kLoading, path, "ファイルを最後まで読めません。");
  if (format == Format::Gif) {
    CheckGif(data, path);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return DecodeWithQt(buffer, "gif", path);
  }
  try {
    return metafile::Render(data);
  } catch (const metafile::MalformedError& e) {
    throw Error(kLoading, DisplayName(path), e.what());
  }
}

}  // namespace

Picture LoadPicture(const std::string& path) {
  if (path.empty() || path.back() == '/') return Picture();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) core::Fail(kLoading, path, core::Cause(errno, core::Doing::ReadingFile));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Error(kLoading, DisplayName(path),
                S_ISDIR(st.st_mode) ? "フォルダーです。画像ファイルを選んでください。"
                                    : "普通のファイルではありません。");
  }
  if (SameFile(Loaded(), path, st)) {
    // The second load takes the picture over, so that nothing but its users
    // holds the decoded pixels from here on.
    ::close(fd);
    Picture picture = std::move(Loaded().picture);
    detail::ForgetLoadedPicture();
    return picture;
  }
  if (st.st_size == 0) {
    ::close(fd);
    core::Fail(kLoading, path, "ファイルが空です。");
  }
  if (st.st_size > kMaxFileBytes) {
    ::close(fd);
    core::Fail(kLoading, path, "ファイルが大きすぎます（1 GiB まで読めます）。");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  BusyCursor busy;
  Picture picture(Decode(fd, st, path));
  Remember(path, st, picture);
  return picture;
}

namespace detail {

void ForgetLoadedPicture() {
  LoadedPicture& loaded = Loaded();
  loaded.picture = Picture();
  loaded.path.clear();
  loaded.armed = false;
}

}  // namespace detail

}  // namespace picture
