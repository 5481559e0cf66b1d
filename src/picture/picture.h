#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>

namespace picture {

class Source;

// A picture, or the empty picture. Pictures are immutable and cheap to copy:
// copies share one decoded image. A picture may hold all its pixels, or only
// some of its rows (what a box keeps of it), or none yet (a picture still in
// its file, decoded as it is asked for).
//
// Threads. A Picture object is used on one thread at a time (the window's);
// copies of it may be used on other threads. What copies share is either
// immutable (the image, the rows held, the source) or the rows Prefetch was
// told of (Pending, picture.cpp), which its mutex guards: the rows expected,
// and the future that gives them. The one member written lazily, whole_
// (Image() of a picture not whole), belongs to its object alone, so it needs
// no lock under that rule. A prefetch thread holds the source, never a
// Picture: it runs Source::Rows, whose every read is by position (pread) on
// the one descriptor the loader opened and the source owns, so it may read
// beside the window's own decode of the preview without either moving the
// descriptor's offset; a reader that read by offset could not share it so,
// and gets its rows in the preview's pass instead (Source::DecodesSideBySide).
// The thread's result and its error (a core::Error naming the file, thrown
// there) wait in the future until Rows takes them on the window's thread,
// where get() gives the rows or throws that error again.
class Picture {
 public:
  // The empty picture.
  Picture();
  // The whole picture `image`.
  explicit Picture(const QImage& image);
  // A picture of `size` holding only the rows `rows` (sorted, unique, each
  // below size.height()), given in `held`: rows.size() rows of size.width().
  Picture(QSize size, std::vector<int> rows, const QImage& held);
  // A picture still in its file.
  explicit Picture(std::shared_ptr<const Source> source);

  bool IsEmpty() const { return !image_ && !source_; }
  // The natural size in pixels; 0 × 0 for the empty picture.
  int Width() const { return size_.width(); }
  int Height() const { return size_.height(); }

  // Whether the picture holds every row; the empty picture does.
  bool IsWhole() const { return !source_ && !someRows_; }
  // Whether the picture holds only some of its rows (perhaps none).
  bool HoldsSomeRows() const { return someRows_; }

  // The whole decoded image (a null image for the empty picture). A picture
  // still in its file is decoded whole, once; a picture holding some rows
  // gives them in their places, every other pixel transparent. For the
  // picture and forms layers. Throws core::Error, naming the file, as LoadPicture does.
  const QImage& Image() const;

  // Only the rows `rows` (sorted, unique, each below Height()): a picture
  // still in its file decodes just those. For the empty picture, itself.
  // Throws core::Error, naming the file, as LoadPicture does.
  Picture Rows(const std::vector<int>& rows) const;

  // Tells the picture that the rows `rows` (as Rows takes them) will be
  // asked for, before its preview is: when the picture is still in its file,
  // a reader that gains by it (see Source::DecodesSideBySide) starts
  // decoding them at once on a thread of their own, and any other reader
  // gives them in the same pass over its file as the next Preview, so that
  // a later Rows(rows) on this picture or a copy of it takes them as they
  // come, an error included. Otherwise, or when rows are already expected,
  // does nothing. Letting go of the last copy of the picture never waits for
  // a thread's decode: the decode is asked to stop, and leaves at the next
  // block it reads or piece of work it charges, holding the source (and so
  // its file) until then; its result is dropped. Never throws core::Error.
  void Prefetch(const std::vector<int>& rows) const;

  // The rows a picture holding only some of them holds, and the image that
  // holds them; empty and null for any other picture.
  const std::vector<int>& HeldRows() const { return rows_; }
  const QImage& Held() const;

  // The picture reduced for a box of `box` pixels that stretches it to fill
  // itself (see Source::Preview); a whole picture gives itself. A null image
  // for the empty picture. Throws core::Error, naming the file, as LoadPicture does.
  QImage Preview(QSize box) const;

 private:
  QSize size_;
  std::shared_ptr<const QImage> image_;  // all rows, or the rows held
  std::vector<int> rows_;                // the rows held, when only some are
  bool someRows_ = false;
  std::shared_ptr<const Source> source_;
  struct Pending;
  std::shared_ptr<Pending> pending_;             // rows being decoded by Prefetch, shared by copies
  mutable std::shared_ptr<const QImage> whole_;  // Image() of a picture not whole; this object's alone
};

// The empty picture, as `LoadPicture()` gives it.
Picture LoadPicture();

}  // namespace picture
