#include "picture/load.h"

#include <sys/stat.h>
#include <unistd.h>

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
#include "picture/source.h"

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

// The picture in `stream` (for a metafile, in `metafile`, its bytes),
// decoded by the reader of its format alone.
QImage DecodeAs(Format format, std::FILE* stream, const metafile::Bytes& metafile, const struct stat& st,
                const std::string& path) {
  switch (format) {
    case Format::Bitmap:
      return bmp::Decode(stream, st.st_size);
    case Format::Gif:
      return gif::Decode(stream);
    case Format::Jpeg:
      return jpeg::Decode(stream);
    case Format::Metafile:
      return metafile::Render(metafile);
    case Format::Unknown:
      break;
  }
  core::Fail(kLoading, path, "Windows ビットマップ、メタファイル、GIF、JPEG のどの形式でもありません。");
}

// Pictures up to this many pixels are decoded whole when they are opened,
// and what is asked of them taken from that: a decode of some rows and a
// reduced one cost more than one whole decode of a small picture. A
// metafile's preview is drawn from its records, so only its own threshold
// (metafile::kWholeUpTo) decides.
constexpr std::int64_t kWholeUpTo = std::int64_t{4} << 20;

// A picture file as it was opened at the pick: the open file, which every
// later decode reads (by position, so that two may read it at once), its
// format and its natural size. A picture larger than kWholeUpTo is decoded
// as it is asked for; a smaller one is decoded whole at once.
class FileSource : public Source {
 public:
  FileSource(core::OpenFile file, std::string path)
      : file_(std::move(file)), st_(file_.Status()), path_(std::move(path)), fd_(file_.Fd()) {
    char head[64];
    const ssize_t got = ::pread(fd_, head, sizeof head, 0);
    format_ = Recognise(QByteArray(head, qsizetype(std::max<ssize_t>(got, 0))));
    if (format_ == Format::Metafile) data_ = metafile::Bytes(fd_, st_.st_size);
    Guard([&] {
      if (format_ == Format::Jpeg) size_ = jpeg::UprightSize(fd_);
      if (format_ == Format::Bitmap)
        size_ = WithStream([&](std::FILE* f) { return bmp::Size(f, st_.st_size); });
      if (format_ == Format::Gif) size_ = WithStream([&](std::FILE* f) { return gif::Size(f); });
      if (format_ == Format::Metafile) size_ = metafile::NaturalSize(data_);
    });
    const std::int64_t wholeUpTo = format_ == Format::Metafile ? metafile::kWholeUpTo : kWholeUpTo;
    if (size_.isEmpty() || std::int64_t(size_.width()) * size_.height() <= wholeUpTo) {
      whole_ = Whole();
      size_ = whole_.size();
    }
  }
  const struct stat& Status() const { return st_; }

  QSize Size() const override { return size_; }

  // A JPEG's decodes read it by position, and each reads the whole file.
  bool DecodesSideBySide() const override { return format_ == Format::Jpeg && whole_.isNull(); }

  QImage Whole() const override {
    if (!whole_.isNull()) return whole_;
    return WithStream([&](std::FILE* f) { return DecodeAs(format_, f, data_, st_, path_); });
  }

  QImage Rows(const std::vector<int>& rows) const override {
    if (!whole_.isNull()) return Picture(whole_).Rows(rows).Held();
    return Guard([&] {
      if (format_ == Format::Jpeg) return jpeg::DecodeRows(fd_, rows);
      if (format_ == Format::Metafile) return metafile::RenderRows(data_, rows);
      if (format_ == Format::Gif) return WithStream([&](std::FILE* f) { return gif::DecodeRows(f, rows); });
      return WithStream([&](std::FILE* f) { return bmp::DecodeRows(f, st_.st_size, rows); });
    });
  }

  QImage Preview(QSize box) const override {
    if (format_ == Format::Metafile) return Guard([&] { return metafile::RenderPreview(data_, box); });
    if (!whole_.isNull()) return whole_;
    if (format_ == Format::Jpeg) return Guard([&] { return jpeg::DecodePreview(fd_, box); });
    if (format_ == Format::Gif) {
      const std::vector<int> rows = PreviewLines(size_.height(), box.height());
      const std::vector<int> columns = PreviewLines(size_.width(), box.width());
      return WithStream([&](std::FILE* f) { return gif::DecodeSampled(f, rows, columns); });
    }
    return Source::Preview(box);
  }

 private:
  // Runs `decode`, turning a reader's error into the loader's.
  template <class Decode>
  auto Guard(Decode decode) const -> decltype(decode()) {
    try {
      return decode();
    } catch (const DecodeError& e) {
      core::Fail(kLoading, path_, e.what());
    }
  }

  // Runs `decode` over a stream of the file from its start.
  template <class Decode>
  auto WithStream(Decode decode) const -> decltype(decode(nullptr)) {
    const int fd = ::dup(fd_);
    std::FILE* stream = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (!stream) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      core::FailErrno(kLoading, path_, error, core::Doing::ReadingFile);
    }
    FileCloser closer{stream};
    std::rewind(stream);
    return Guard([&] { return decode(stream); });
  }

  core::OpenFile file_;
  struct stat st_;
  std::string path_;
  int fd_;
  Format format_ = Format::Unknown;
  metafile::Bytes data_{QByteArray()};  // a metafile's bytes, read from the file as they are played
  QSize size_;
  QImage whole_;
};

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
  auto source = std::make_shared<const FileSource>(core::OpenExamined(kLoading, path, named), path);
  Picture picture(source);
  Remember(path, source->Status(), picture);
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
