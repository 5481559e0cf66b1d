#pragma once

#include <stdexcept>
#include <string>

namespace core {

// What an operation of the program's runtime throws when it fails. The three
// parts are Japanese texts in UTF-8: the operation ("画像の読み込み"), the file
// or folder it was working on (may be empty), and the cause.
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

// The cause for memory that runs short, wherever it does.
inline constexpr char kMemoryShort[] = "メモリが足りません。";

// Thrown when the user declines to go on (No to a question): it leaves the
// handler as an error does, but nothing is reported.
struct Cancelled {};

// What the program was doing when a system call failed, which decides how
// its error number is put into words.
enum class Doing { ReadingFile, ReadingFolder, Writing };

// The Japanese cause for an error number (errno), worded for `doing`.
std::string Cause(int error, Doing doing);

// A path fit to show in a message: a bare name is shown with the working
// folder it was looked for in, and bytes that are not UTF-8 become U+FFFD.
std::string DisplayName(const std::string& path);

// Throws Error(operation, DisplayName(path), cause).
[[noreturn]] void Fail(const char* operation, const std::string& path, const std::string& cause);
// Throws Error(operation, DisplayName(path), Cause(error, doing)).
[[noreturn]] void FailErrno(const char* operation, const std::string& path, int error, Doing doing);

}  // namespace core
