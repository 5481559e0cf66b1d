// Feeds arbitrary bytes to the metafile reader as a picked file, asking what
// a pick asks (the rows the icon reads and the preview, each drawn from the
// records): it must give them or throw DecodeError; never crash, hang, leak,
// or pass the time and memory a pick may take.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "fuzz/support.h"
#include "picture/metafile/metafile.h"
#include "picture/metafile/source.h"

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
  const QByteArray file = picture::metafile::Recognise(bytes) ? bytes : Framed(bytes);
  return fuzz::PickInput(picture::metafile::kFormat, reinterpret_cast<const std::uint8_t*>(file.constData()),
                         std::size_t(file.size()));
}
