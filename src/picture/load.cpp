#include "picture/load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <memory>
#include <mutex>

#include "core/error.h"
#include "core/limits.h"
#include "core/openfile.h"
#include "picture/bmp/source.h"
#include "picture/decode.h"
#include "picture/format.h"
#include "picture/gif/source.h"
#include "picture/jpeg/source.h"
#include "picture/metafile/source.h"
#include "picture/source.h"

namespace picture {

using core::kMaxFileBytes;

namespace {

const char kLoading[] = "画像の読み込み";

// Every format read, by the mark its files begin with; a file is read by
// the first whose mark it bears, and by no other.
const Format* const kFormats[] = {&bmp::kFormat, &gif::kFormat, &jpeg::kFormat, &metafile::kFormat};

const Format* Recognise(const QByteArray& head) {
  for (const Format* format : kFormats)
    if (format->recognise(head)) return format;
  return nullptr;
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

// One for the process, whichever thread loads: the window's pick loads its
// picture twice, each time on a thread of its own (so that the window goes
// on answering), and the second must find what the first read. Pictures
// read side by side (the command line's many icons) forget theirs at once.
// The mutex guards it.
std::mutex loadedMutex;
LoadedPicture& Loaded() {
  static LoadedPicture loaded;
  return loaded;
}

void Forget(LoadedPicture& loaded) {
  loaded.picture = Picture();
  loaded.path.clear();
}

bool SameFile(const LoadedPicture& loaded, const std::string& path, const struct stat& st) {
  return !loaded.picture.IsEmpty() && loaded.path == path && loaded.device == st.st_dev &&
         loaded.inode == st.st_ino && loaded.size == st.st_size &&
         loaded.modified.tv_sec == st.st_mtim.tv_sec && loaded.modified.tv_nsec == st.st_mtim.tv_nsec;
}

// The picture kept for `path` as the file `st` names, taken over, or the
// empty picture.
Picture TakeLoaded(const std::string& path, const struct stat& st) {
  const std::lock_guard lock(loadedMutex);
  LoadedPicture& loaded = Loaded();
  if (!SameFile(loaded, path, st)) return Picture();
  // The second load takes the picture over, so that nothing but its users
  // holds the decoded pixels from here on.
  Picture picture = std::move(loaded.picture);
  Forget(loaded);
  return picture;
}

void Remember(const std::string& path, const struct stat& st, const Picture& picture) {
  const std::lock_guard lock(loadedMutex);
  LoadedPicture& loaded = Loaded();
  loaded.path = path;
  loaded.device = st.st_dev;
  loaded.inode = st.st_ino;
  loaded.size = st.st_size;
  loaded.modified = st.st_mtim;
  loaded.picture = picture;
}

// A picture file as it was opened at the pick: the open file, which its
// format's reader reads for every later decode, and its natural size. A
// picture larger than its reader's WholeUpTo is decoded as it is asked for;
// a smaller one is decoded whole at once, and what is asked of it taken
// from that.
class FileSource : public Source {
 public:
  FileSource(core::OpenFile file, std::string path)
      : file_(std::move(file)), st_(file_.Status()), path_(std::move(path)) {
    char head[64];
    const ssize_t got = ::pread(file_.Fd(), head, sizeof head, 0);
    const Format* format = Recognise(QByteArray(head, qsizetype(std::max<ssize_t>(got, 0))));
    if (!format)
      core::Fail(kLoading, path_, "Windows ビットマップ、メタファイル、GIF、JPEG のどの形式でもありません。");
    reader_ = Guard([&] { return format->open(file_.Fd(), st_.st_size); });
    size_ = reader_->Size();
    if (size_.isEmpty() || std::int64_t(size_.width()) * size_.height() <= reader_->WholeUpTo()) {
      whole_ = Whole();
      size_ = whole_.size();
    }
  }
  const struct stat& Status() const { return st_; }

  QSize Size() const override { return size_; }

  bool DecodesSideBySide() const override { return whole_.isNull() && reader_->DecodesSideBySide(); }

  QImage Whole() const override {
    if (!whole_.isNull()) return whole_;
    return Guard([&] { return reader_->Whole(); });
  }

  QImage Rows(const std::vector<int>& rows) const override {
    if (!whole_.isNull()) return Picture(whole_).Rows(rows).Held();
    return Guard([&] { return reader_->Rows(rows); });
  }

  QImage Preview(QSize box) const override {
    if (!whole_.isNull()) return whole_;
    return Guard([&] { return reader_->Preview(box); });
  }

  Pick RowsAndPreview(const std::vector<int>& rows, QSize box) const override {
    if (!whole_.isNull()) return {Rows(rows), whole_};
    return Guard([&] { return reader_->RowsAndPreview(rows, box); });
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

  core::OpenFile file_;
  struct stat st_;
  std::string path_;
  std::unique_ptr<const Source> reader_;  // the format's
  QSize size_;
  QImage whole_;
};

}  // namespace

Picture LoadPicture(const std::string& path) {
  if (path.empty() || path.back() == '/') return Picture();
  // Only a regular file is a picture: a named pipe, a socket or a device
  // (even through a symbolic link) is refused without being opened at all.
  const struct stat named = core::ExamineRegularFile(kLoading, path, "画像ファイル");
  if (Picture kept = TakeLoaded(path, named); !kept.IsEmpty()) return kept;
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
  Picture forgotten;
  {
    const std::lock_guard lock(loadedMutex);
    forgotten = std::move(Loaded().picture);
    Forget(Loaded());
  }
}

}  // namespace detail

}  // namespace picture
