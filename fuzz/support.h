#pragma once
// What the fuzz targets share: a quiet Qt application for the readers that
// need one, and the input as an open FILE*, the way a reader gets a file.

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdio>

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

// The input as a read-only stream positioned at its start; closed when the
// object goes. file() is null for an empty input (fmemopen refuses size 0).
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size)
      : file_(size ? ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : nullptr) {}
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() {
    if (file_) std::fclose(file_);
  }
  std::FILE* file() const { return file_; }

 private:
  std::FILE* file_;
};

// Hands the input to decode(FILE*) as an open file and lets the reader's
// own refusal, Error, pass; anything else thrown ends the fuzzer as a
// finding. An empty input is not tried.
template <typename Error, typename Decode>
int DecodeAsFile(const std::uint8_t* data, std::size_t size, Decode decode) {
  const MemoryFile input(data, size);
  if (!input.file()) return 0;
  try {
    (void)decode(input.file());
  } catch (const Error&) {
  }
  return 0;
}

}  // namespace fuzz
