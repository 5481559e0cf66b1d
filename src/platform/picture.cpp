/*
 * Turns a picture file into an immutable, shared `QImage`. A load opens the file, vets the
 * descriptor with `fstat`, then takes over the picture remembered from an earlier load in the same
 * event or decodes afresh. Decoding picks one reader from the leading bytes and checks bitmap and
 * GIF structure before Qt sees the data. The remembered entry is the only state kept between
 * calls; it is filled after a successful decode and emptied by the next matching load or by a
 * zero-delay timer. Failures surface as `Error` carrying a displayable path and a cause.
 */
#include "platform/picture.h"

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

#include "platform/error.h"
#include "platform/jpeg.h"
#include "platform/limits.h"
#if TARVEL_METAFILE
#include "picture/metafile/metafile.h"
#endif

namespace platform {

Picture::Picture() = default;

Picture::Picture(const QImage& image) {
  // A null image leaves the pointer unset, so a set pointer always means real pixels and
  // `IsEmpty()` needs no second test.
  if (!image.isNull()) image_ = std::make_shared<const QImage>(image);
}

int Picture::Width() const { return image_ ? image_->width() : 0; }
int Picture::Height() const { return image_ ? image_->height() : 0; }

const QImage& Picture::Image() const {
  // Static because a reference is returned: the null image must outlive the call.
  static const QImage null;
  return image_ ? *image_ : null;
}

Picture LoadPicture() { return Picture(); }

namespace {

const char kLoading[] = "画像の読み込み";

enum class Format { Bitmap, Gif, Jpeg, Metafile, Unknown };

// A head shorter than a signature simply fails to match, so tiny files end as `Unknown`.
Format Recognise(const QByteArray& head) {
  if (head.startsWith("BM")) return Format::Bitmap;
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return Format::Gif;
  if (head.startsWith("\xFF\xD8\xFF")) return Format::Jpeg;
#if TARVEL_METAFILE
  if (::picture::metafile::Recognise(head)) return Format::Metafile;
#endif
  return Format::Unknown;
}

std::string OpenCause(int error) {
  switch (error) {
    case ENOENT: return "ファイルが見つかりません。";
    case ENOTDIR: return "パスの途中がフォルダーではありません。";
    case EACCES:
    case EPERM: return "ファイルを読む権限がありません。";
    case ENAMETOOLONG: return "パスが長すぎます。";
    case EIO: return "ディスクから読めません（装置が準備できていないか、壊れています）。";
    default: return std::strerror(error);
  }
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
  // True while a clearing timer is queued for this entry, so that another `Remember` does not
  // queue a second one.
  bool armed = false;
};

LoadedPicture& Loaded() {
  static LoadedPicture loaded;
  return loaded;
}

// The emptiness test matters because forgetting leaves the old device, inode, size and time in
// place. Paths are compared as typed, so "a.bmp" and "./a.bmp" do not match even for one file.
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
  // Without an application object no timer is queued; the entry then stays until a matching load
  // takes it or another load overwrites it.
  if (!loaded.armed && QCoreApplication::instance()) {
    loaded.armed = true;
    QTimer::singleShot(0, [] { detail::ForgetLoadedPicture(); });
  }
}

// Tied to scope so that the cursor is restored when decoding throws too. `shown` pairs each
// restore with an override, as a program without a GUI sets none.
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
  // The size is asked for before `read`, so the limit applies before the full picture is decoded.
  const QSize size = reader.size();
  if (!size.isValid())
    throw Error(kLoading, detail::DisplayName(path), "画像のヘッダーが壊れています。");
  if (!FitsDecodeLimit(size.width(), size.height()))
    throw Error(kLoading, detail::DisplayName(path),
                "画像が大きすぎます（" + std::to_string(size.width()) + " × " +
                    std::to_string(size.height()) + " ピクセル）。");
  QImage image;
  if (!reader.read(&image) || image.isNull())
    throw Error(kLoading, detail::DisplayName(path), "画像のデータが壊れているか、途中で切れています。");
  return image;
}

// The caller must ensure that `at + 3` is inside the array. Going through `quint8` stops bytes
// from 0x80 up from sign-extending into the higher ones; 00 01 00 00 gives 256.
std::uint32_t Le32(const QByteArray& b, qsizetype at) {
  return std::uint32_t(quint8(b[at])) | quint8(b[at + 1]) << 8 | quint8(b[at + 2]) << 16 |
         std::uint32_t(quint8(b[at + 3])) << 24;
}
std::uint16_t Le16(const QByteArray& b, qsizetype at) { return std::uint16_t(quint8(b[at]) | quint8(b[at + 1]) << 8); }

[[noreturn]] void TooLarge(const std::string& path, std::int64_t width, std::int64_t height) {
  throw Error(kLoading, detail::DisplayName(path),
              "画像が大きすぎます（" + std::to_string(width) + " × " + std::to_string(height) + " ピクセル）。");
}

// Looks at a bitmap's headers before Qt's reader does: a size past the
// limit is refused before anything is allocated, and an uncompressed bitmap
// whose pixel rows do not all fit in the file is refused as cut short
// (Qt's reader would quietly give a partly black picture).
void CheckBitmap(const QByteArray& head, std::int64_t fileSize, const std::string& path) {
  // 26 bytes cover the 14-byte file header and the shortest, 12-byte, info header, whose last
  // field read here ends at offset 26.
  if (head.size() < 26) throw Error(kLoading, detail::DisplayName(path), "ビットマップのヘッダーが途中で切れています。");
  const std::uint32_t headerSize = Le32(head, 14);
  std::int64_t width, height;
  int bits, compression = 0;
  if (headerSize == 12) {
    width = Le16(head, 18);
    height = Le16(head, 20);
    bits = Le16(head, 24);
  } else if (headerSize >= 40 && head.size() >= 34) {
    // Sizes are signed here, and a negative height marks rows stored from the top down. The last
    // field read ends at offset 34, hence the length test above.
    width = std::int32_t(Le32(head, 18));
    height = std::int32_t(Le32(head, 22));
    bits = Le16(head, 28);
    compression = int(Le32(head, 30));
  } else {
    throw Error(kLoading, detail::DisplayName(path), "ビットマップのヘッダーが壊れています。");
  }
  // Negated in 64 bits, so -2147483648 becomes 2147483648 without overflow.
  height = height < 0 ? -height : height;
  if (width <= 0 || height <= 0) throw Error(kLoading, detail::DisplayName(path), "ビットマップの大きさが 0 です。");
  if (!FitsDecodeLimit(width, height)) TooLarge(path, width, height);
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  if (uncompressed && bits > 0) {
    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 * 4
    // = 16 bytes. With pixel data at offset 54 and 2 rows, the file needs 54 + 32 = 86 bytes.
    const std::int64_t row = (width * bits + 31) / 32 * 4;
    if (std::int64_t(Le32(head, 10)) + row * height > fileSize)
      throw Error(kLoading, detail::DisplayName(path), "ビットマップのデータが途中で切れています。");
  }
}

// Walks a GIF's blocks up to the end of its first picture: the logical
// screen (which the reader allocates) is checked against the limit, and a
// file that ends inside the first picture is refused as cut short.
void CheckGif(const QByteArray& gif, const std::string& path) {
  // Does not return: the reads after each `cut()` rely on the throw to stay inside the data.
  auto cut = [&] { throw Error(kLoading, detail::DisplayName(path), "GIF のデータが途中で切れています。"); };
  if (gif.size() < 13) cut();
  const int width = Le16(gif, 6), height = Le16(gif, 8);
  // A zero side counts as 1, so this test concerns only sizes that are too large.
  if (!FitsDecodeLimit(std::max(width, 1), std::max(height, 1))) TooLarge(path, width, height);
  qsizetype at = 13;
  // The top bit announces a colour table of 2 << n entries, 3 bytes each: n = 7 gives 256 entries,
  // 768 bytes. Stepping past the end is caught by the next bounds test.
  if (quint8(gif[10]) & 0x80) at += 3 * (qsizetype(2) << (quint8(gif[10]) & 7));
  // Each sub-block is a length byte and that many bytes; length 0 ends the chain. The bytes 02 AA
  // BB 00 move `at` on by 4.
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
      const int w = Le16(gif, at + 4), h = Le16(gif, at + 6);
      if (!FitsDecodeLimit(std::max(w, 1), std::max(h, 1))) TooLarge(path, w, h);
      const int flags = quint8(gif[at + 8]);
      at += 9;
      if (flags & 0x80) at += 3 * (qsizetype(2) << (flags & 7));
      ++at;  // the code size
      skipSubBlocks();
      return;
    } else {
      // A trailer byte met before any picture ends up here as well.
      throw Error(kLoading, detail::DisplayName(path), "GIF のデータが壊れています。");
    }
  }
}

struct FileCloser {
  std::FILE* file;
  ~FileCloser() { std::fclose(file); }
};

// Takes ownership of `fd`: it is closed on every way out, directly if `fdopen` fails and through
// `FileCloser` afterwards.
QImage Decode(int fd, const struct stat& st, const std::string& path) {
  std::FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    ::close(fd);
    throw Error(kLoading, detail::DisplayName(path), OpenCause(errno));
  }
  FileCloser closer{stream};
  // More than the 34 bytes `CheckBitmap` may need; a shorter file gives a shorter `head`.
  char headBytes[64];
  const std::size_t got = std::fread(headBytes, 1, sizeof headBytes, stream);
  const QByteArray head(headBytes, qsizetype(got));
  // The readers below continue from the stream's position, so it must be back at the first byte.
  std::rewind(stream);
  const Format format = Recognise(head);
  if (format == Format::Unknown)
    throw Error(kLoading, detail::DisplayName(path),
                "Windows ビットマップ、メタファイル、GIF、JPEG のどの形式でもありません。");
  if (format == Format::Jpeg) {
    try {
      return jpeg::Decode(stream);
    } catch (const jpeg::DecodeError& e) {
      throw Error(kLoading, detail::DisplayName(path), e.what());
    }
  }
  QFile file;
  if (!file.open(stream, QIODevice::ReadOnly))
    throw Error(kLoading, detail::DisplayName(path), "ファイルを開けません。");
  if (format == Format::Bitmap) {
    CheckBitmap(head, st.st_size, path);
    return DecodeWithQt(file, "bmp", path);
  }
  // GIFs and metafiles are read whole (they are small) and checked first.
  const QByteArray data = file.readAll();
  // Also catches a file that grew or shrank since `fstat`.
  if (data.size() != st.st_size)
    throw Error(kLoading, detail::DisplayName(path), "ファイルを最後まで読めません。");
  if (format == Format::Gif) {
    CheckGif(data, path);
    // `file` is already at its end after `readAll`, so Qt's reader gets the checked bytes from
    // memory.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return DecodeWithQt(buffer, "gif", path);
  }
  {
#if TARVEL_METAFILE
    try {
      return ::picture::metafile::Render(data);
    } catch (const ::picture::metafile::MalformedError& e) {
      throw Error(kLoading, detail::DisplayName(path), e.what());
    }
#endif
  }
  throw Error(kLoading, detail::DisplayName(path), "この形式の画像は読めません。");
}

}  // namespace

Picture LoadPicture(const std::string& path) {
  if (path.empty() || path.back() == '/') return Picture();
  // Without `O_NONBLOCK`, opening a pipe that has no writer would hang here; this way it opens and
  // the regular-file test refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw Error(kLoading, detail::DisplayName(path), OpenCause(errno));
  // Zeroed so that a failed `fstat` does not pass for a folder when the message is chosen.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Error(kLoading, detail::DisplayName(path),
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
    throw Error(kLoading, detail::DisplayName(path), "ファイルが空です。");
  }
  if (st.st_size > kMaxFileBytes) {
    ::close(fd);
    throw Error(kLoading, detail::DisplayName(path), "ファイルが大きすぎます（1 GiB まで読めます）。");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  BusyCursor busy;
  Picture picture(Decode(fd, st, path));
  // `st` predates the decode, so a file modified meanwhile normally fails to match next time. A
  // failed decode never gets here and is not remembered.
  Remember(path, st, picture);
  return picture;
}

namespace detail {

// Drops only this reference; other copies keep the pixels. A timer already queued is not cancelled
// and may clear a newer entry early, which costs just another read.
void ForgetLoadedPicture() {
  LoadedPicture& loaded = Loaded();
  loaded.picture = Picture();
  loaded.path.clear();
  loaded.armed = false;
}

std::string DisplayName(const std::string& path) {
  // A bare name is shown with the folder it was looked for in.
  std::string shown = path;
  if (!path.empty() && path[0] != '/') {
    char cwd[4096];
    // `cwd[1]` is zero only for the root folder, giving "/a.bmp" rather than "//a.bmp". If
    // `getcwd` fails, the name is shown as given.
    if (::getcwd(cwd, sizeof cwd)) shown = std::string(cwd) + (cwd[1] ? "/" : "") + path;
  }
  // Invalid UTF-8 becomes replacement characters, so the result is for display, not for opening
  // files.
  return QString::fromUtf8(shown.data(), qsizetype(shown.size())).toStdString();
}

}  // namespace detail

}  // namespace platform
