// Feeds arbitrary bytes to the metafile renderer: it must throw DecodeError or
// give a picture, never crash, hang or leak.

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

#include "fuzz/support.h"
#include "picture/metafile/metafile.h"

namespace {

// A standard header and a 100 × 100 window, for inputs that are records alone.
QByteArray Framed(const QByteArray& records) {
  static const char kHeader[] =
      "\x01\x00\x09\x00\x00\x03\x00\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x00"
      "\x05\x00\x00\x00\x0C\x02\x64\x00\x64\x00";
  return QByteArray(kHeader, sizeof kHeader - 1) + records;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Text needs a font database, which needs a QGuiApplication.
  fuzz::StartGui("metafile_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  // Input that does not begin like a metafile is played as records after a good
  // header, so that most mutations reach the record player rather than the header
  // check.
  try {
    const QImage image =
        picture::metafile::Render(picture::metafile::Recognise(bytes) ? bytes : Framed(bytes));
    (void)image;
  } catch (const picture::DecodeError&) {
  }
  return 0;
}
