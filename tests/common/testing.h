#pragma once
// Picture fixtures for the suites of the picture layer and above: images
// written and compared, icon files read back, GIF and EXIF files made by
// hand, and the canvas a conversion is expected to give. Qt Gui and the
// picture layer; the file helpers come with them.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/oracle.h"
#include "picture/picture.h"
#include "picture/source.h"

namespace testing {

// Writes an image with Qt's own writer ("bmp", "gif", "jpg"); fails the
// calling test's assumptions loudly if it cannot.
void WriteImage(const QString& path, const QImage& image, const char* format, int quality = 95);
// The picture of an icon file as the program saves it, as RGB32: one 32-bit
// entry, fully opaque, its AND mask clear, read by Qt's icon reader. A null
// image (and a warning naming the fault) for a missing file or any other
// layout, so that a comparison with the expected picture fails.
QImage ReadIconFile(const QString& path);
// Writes `bytes` to the file `name` in `dir` and loads it with LoadPicture.
picture::Picture LoadBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
// True when two images have the same size, format and bytes in every pixel
// (transparent ones too).
bool SamePixels(const QImage& a, const QImage& b);

// What a reader's one pass gives a pick, decode(rows, previewRows,
// previewColumns) (see picture::PickRows), checked against `whole`, the
// whole picture: for every other row kept and a preview of two rows in
// three at every other column (rows kept, rows skipped and rows of the
// preview alone, side by side), and for the preview of every pixel alone.
// Empty when each pixel is the whole picture's, else the first that is not.
using PickDecode =
    std::function<picture::Source::Pick(const std::vector<int>& rows, const std::vector<int>& previewRows,
                                        const std::vector<int>& previewColumns)>;
QString PickDiffers(const QImage& whole, const PickDecode& decode);

// A picture whose every pixel differs from its neighbours, so that a wrong
// pixel selection shows: colour of (x, y) is a function of both.
QImage Pattern(int width, int height);
// The colour Pattern gives (x, y), as 0x00BBGGRR.
std::int32_t PatternColour(int x, int y);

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
