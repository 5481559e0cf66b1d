#pragma once
// What the fuzz targets share: a quiet Qt application for the readers that
// need one, and the input handed to a reader as the bytes it reads, or as
// the file a pick reads.

#include <sys/mman.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/decode.h"
#include "picture/format.h"

namespace fuzz {

// Starts a QGuiApplication on the offscreen platform once, for the rest of
// the process, and silences Qt's warnings (a fuzzer prints one per input).
inline void StartGui(const char* name) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(name), nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Hands the input to decode(Input&) as an input of type Input (core::Input
// or one built on it) over the bytes, and lets the reader's own refusal,
// Error, pass; anything else thrown ends the fuzzer as a finding. An empty
// input is not tried.
template <typename Input, typename Error, typename Decode>
int DecodeInput(const std::uint8_t* data, std::size_t size, Decode decode) {
  if (size == 0) return 0;
  Input input(data, std::int64_t(size));
  try {
    (void)decode(input);
  } catch (const Error&) {
  }
  return 0;
}

// Hands the input to the reader of `format` as a file, and asks of its
// Source what a pick asks: a picture up to the reader's WholeUpTo decoded
// whole, a larger one's first, middle and last rows and its preview for the
// preview box, in one pass. The reader's own refusal, DecodeError, passes.
inline int PickInput(const picture::Format& format, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd < 0) return 0;
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) {
      ::close(fd);
      return 0;
    }
    done += std::size_t(n);
  }
  try {
    const auto source = format.open(fd, std::int64_t(size));
    const QSize picture = source->Size();
    const int height = picture.height();
    if (std::int64_t(picture.width()) * height <= source->WholeUpTo())
      (void)source->Whole();
    else
      (void)source->RowsAndPreview({0, height / 2, height - 1}, QSize(167, 119));
  } catch (const picture::DecodeError&) {
  }
  ::close(fd);
  return 0;
}

}  // namespace fuzz
