#pragma once

#include <memory>
#include <string>

class QImage;

namespace platform {

// A decoded picture, or the empty picture. Pictures are immutable and cheap
// to copy: copies share one decoded image.
class Picture {
 public:
  // The empty picture.
  Picture();
  explicit Picture(const QImage& image);

  bool IsEmpty() const { return !image_; }
  // The natural size in pixels; 0 × 0 for the empty picture.
  int Width() const;
  int Height() const;

  // The decoded image (a null image for the empty picture). Platform use.
  const QImage& Image() const;

 private:
  std::shared_ptr<const QImage> image_;
};

// The empty picture, as `LoadPicture()` gives it.
Picture LoadPicture();

// Decodes the picture held in a file: a Windows bitmap, a GIF (its first
// frame; transparent pixels stay transparent), a JPEG (turned upright by its
// EXIF orientation) or a Windows metafile (played at its natural size). The
// format is recognised from the file's content, never its name, and only
// that format's reader is tried. The path is in the file system's bytes;
// an empty path, or a folder string ending in "/" (no file name after it),
// gives the empty picture. Throws Error for a file that is missing, is not
// a picture, is broken, or is larger than the limits allow. Loading the same
// path again while the same event is being handled gives the same picture
// without reading the file a second time.
Picture LoadPicture(const std::string& path);

// Writes a picture to the file at `path`: an icon file (one 32-bit entry
// with its AND mask) when the name ends in ".ico" in any case, a 24-bit
// Windows bitmap otherwise. The file is written beside the target under a
// temporary name and renamed over it only when complete, so a failure
// leaves no partial file and an existing file as it was. A file that exists
// and may not be written is not replaced. Throws Error on failure.
void SavePicture(const Picture& picture, const std::string& path);

namespace detail {
// A file name fit to show in a message: absolute, the bytes decoded as UTF-8.
std::string DisplayName(const std::string& path);
// Forgets the picture kept for repeated loads within one event.
void ForgetLoadedPicture();
}  // namespace detail

}  // namespace platform
