#pragma once
// What the fuzz targets share: a quiet Qt application for the readers that
// need one, and the input handed to a reader as the bytes it reads.

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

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

}  // namespace fuzz
