#pragma once
// Helpers shared by the test suites: picture fixtures, a recorder for the
// errors the event dispatch reports, and a guard that drops root's powers so
// that permissions mean what they mean for a user.

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/error.h"
#include "forms/dispatch.h"
#include "picture/picture.h"

namespace testing {

// Writes an image with Qt's own writer ("bmp", "gif", "jpg"); fails the
// calling test's assumptions loudly if it cannot.
void WriteImage(const QString& path, const QImage& image, const char* format, int quality = 95);
void WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);
// The picture of an icon file as the program saves it, as RGB32: one 32-bit
// entry, fully opaque, its AND mask clear, read by Qt's icon reader. A null
// image (and a warning naming the fault) for a missing file or any other
// layout, so that a comparison with the expected picture fails.
QImage ReadIconFile(const QString& path);
// Writes `bytes` to the file `name` in `dir` and loads it with LoadPicture.
picture::Picture LoadBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
// Appends `v` as `bytes` little-endian bytes (file fixtures written by hand).
void PutLittleEndian(QByteArray& out, std::uint32_t v, int bytes);
// True when two images have the same size, format and bytes in every pixel
// (transparent ones too).
bool SamePixels(const QImage& a, const QImage& b);

// A picture whose every pixel differs from its neighbours, so that a wrong
// pixel selection shows: colour of (x, y) is a function of both.
QImage Pattern(int width, int height);
// The colour Pattern gives (x, y), as 0x00BBGGRR.
std::int32_t PatternColour(int x, int y);

// Records what the event dispatch reports instead of showing message boxes.
class ErrorRecorder {
 public:
  ErrorRecorder();
  ~ErrorRecorder();
  const std::vector<core::Error>& Errors() const { return errors_; }
  void Clear() { errors_.clear(); }

 private:
  std::vector<core::Error> errors_;
  forms::ErrorReporter previous_;
};

// While alive, the process acts with an ordinary user's rights (when it runs
// as root): read-only files and folders then refuse writes as they would for
// the program's users.
class Unprivileged {
 public:
  Unprivileged();
  ~Unprivileged();

 private:
  bool dropped_ = false;
};

// Answers the next message box that opens (Yes or No, by button text role).
void AnswerNextMessageBox(bool yes);

// Closes the next message box that opens with its OK button, keeping its
// text and the texts of its buttons.
void CloseNextMessageBox(QString* text, QStringList* buttons);

// Lists the names in a folder (including dot files), sorted.
std::vector<std::string> FolderNames(const QString& folder);

}  // namespace testing

namespace testing {

// A GIF file of one or more frames over one global palette of up to 256
// colours (0x00RRGGBB). Each frame is width × height palette indexes, row by
// row; `transparent` is the transparent index or -1. Qt writes no GIFs, so
// the tests make their own (uncompressed: a clear code before the code
// width would grow).
struct GifFrame {
  std::vector<std::uint8_t> indexes;
};
QByteArray EncodeGif(int width, int height, const std::vector<std::uint32_t>& palette,
                     const std::vector<GifFrame>& frames, int transparent = -1);

// Puts an EXIF segment holding only an orientation tag (1 to 8) right after
// a JPEG's start marker.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation);

}  // namespace testing

namespace testing {

// What the conversion's loops put on a canvas of `size` × `size` pixels from
// `source`, read plainly from how the loops are described: each pair of
// single-precision loop positions reads the source pixel containing it and
// lands on the canvas pixel nearest its scaled position. -2 where nothing
// lands. Colours 0x00BBGGRR.
std::vector<std::int32_t> ExpectedCanvas(const QImage& source, int size = 29);

}  // namespace testing

namespace testing {

// The working folder while it lives; the previous one comes back afterwards.
class InFolder {
 public:
  explicit InFolder(const QString& folder) : previous_(QDir::currentPath()) { QDir::setCurrent(folder); }
  ~InFolder() { QDir::setCurrent(previous_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  QString previous_;
};

// A temporary folder that is the process's working folder while it lives:
// its path is canonical and an ordinary user may enter it (for tests that
// drop root's powers); the previous working folder comes back afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const QString& Path() const { return path_; }

 private:
  QTemporaryDir dir_;
  QString path_;
  QString previous_;
};

}  // namespace testing

namespace testing {

// The first of `families` that is not installed, or an empty string.
QString MissingFont(std::initializer_list<const char*> families);

}  // namespace testing

// Skips the whole suite, from its initTestCase(), unless every font family
// named is installed (Debian: fonts-liberation, fonts-ipafont-mincho); the
// suite's CMake file marks it with tarvel_test_needs_fonts(), so that CTest
// counts it as skipped, not passed. `make test` installs the fonts.
#define TARVEL_REQUIRE_FONTS(...)                                                      \
  do {                                                                                 \
    const QString missing_ = testing::MissingFont({__VA_ARGS__});                      \
    if (!missing_.isEmpty())                                                           \
      QSKIP(qPrintable(QStringLiteral("the font %1 is not installed").arg(missing_))); \
  } while (false)
