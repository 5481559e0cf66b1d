#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace platform {

// What an operation of the platform throws when it fails. The three parts are
// Japanese texts in UTF-8: the operation ("画像の読み込み"), the file or folder
// it was working on (may be empty), and the cause.
class Error : public std::runtime_error {
 public:
  Error(std::string operation, std::string file, std::string cause);

  const std::string& Operation() const { return operation_; }
  const std::string& File() const { return file_; }
  const std::string& Cause() const { return cause_; }

  // The whole message as the error box shows it.
  std::string Message() const;

 private:
  std::string operation_;
  std::string file_;
  std::string cause_;
};

// Thrown when the user declines to go on (No to a question): it leaves the
// handler as an error does, but nothing is reported.
struct Cancelled {};

// Runs one event handler. An Error (or running out of memory) leaves the
// handler where it happened; at the outermost event it is reported and the
// program goes on. Events raised while a handler runs (a property set that
// fires another event) run inside it, so an error there stops both.
void Raise(const std::function<void()>& handler);

// Where reported errors go. The default shows a message box over the main
// window; tests install their own to record what was reported. Returns the
// previous reporter.
using ErrorReporter = std::function<void(const Error&)>;
ErrorReporter SetErrorReporter(ErrorReporter reporter);

// Shows the message box for an error (the default reporter).
void ShowErrorBox(const Error& error);

}  // namespace platform
