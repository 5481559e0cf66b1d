/*
 * Turns failures into core::Error exceptions whose text can be shown to a user. FailErrno puts an
 * error number into words through Cause, which looks in a constant table first and falls back on
 * the system's own description; Fail then makes the path presentable and throws. The table is
 * never written to, so calls share no changing state here.
 */
#include "core/error.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "core/paths.h"
#include "core/strings.h"

namespace core {

// The base is initialised before the fields, so its text is joined from the parameters while they
// are still whole; only afterwards are they moved from.
Error::Error(std::string operation, std::string file, std::string cause)
    : std::runtime_error(operation + ": " + file + ": " + cause),
      operation_(std::move(operation)),
      file_(std::move(file)),
      cause_(std::move(cause)) {}

std::string Error::Message() const {
  std::string text = operation_ + "に失敗しました。";
  if (!file_.empty()) text += "\n\n対象: " + file_;
  text += "\n原因: " + cause_;
  return text;
}

namespace {

// One row per error number: how it reads when a file was being read, when a
// folder was being read, and when a file was being written (null: the
// general wording below).
struct CauseRow {
  int error;
  const char* readingFile;
  const char* readingFolder;
  const char* writing;
};

constexpr CauseRow kCauses[] = {
    {ENOENT, "ファイルが見つかりません。", "フォルダーが見つかりません。",
     "保存先のフォルダーが見つかりません。"},
    {ENOTDIR, "パスの途中がフォルダーではありません。", "フォルダーではありません。",
     "保存先がフォルダーではありません。"},
    {EACCES, "ファイルを読む権限がありません。", "フォルダーを読む権限がありません。",
     "このフォルダーに書き込む権限がありません。"},
    {EPERM, "ファイルを読む権限がありません。", "フォルダーを読む権限がありません。",
     "このフォルダーに書き込む権限がありません。"},
    {ENAMETOOLONG, "パスが長すぎます。", "フォルダーの名前が長すぎます。", "ファイル名が長すぎます。"},
    {EIO, "ディスクから読めません（装置が準備できていないか、壊れています）。",
     "装置が準備できていないか、ディスクから読めません。",
     "ディスクに書き込めません（装置が準備できていないか、壊れています）。"},
    {ENOMEDIUM, "装置にディスクが入っていません。", "装置にディスクが入っていません。",
     "装置にディスクが入っていません。"},
    {ELOOP, "シンボリックリンクが循環しています。", "シンボリックリンクが循環しています。",
     "シンボリックリンクが循環しています。"},
    {EMFILE, "開いているファイルが多すぎます。", "開いているファイルが多すぎます。",
     "開いているファイルが多すぎます。"},
    {ENFILE, "開いているファイルが多すぎます。", "開いているファイルが多すぎます。",
     "開いているファイルが多すぎます。"},
    {ENOMEM, kMemoryShort, kMemoryShort, kMemoryShort},
    {ESTALE, "ネットワーク上のフォルダーとの接続が切れています。",
     "ネットワーク上のフォルダーとの接続が切れています。",
     "ネットワーク上のフォルダーとの接続が切れています。"},
    {ENOTCONN, "ネットワーク上のフォルダーとの接続が切れています。",
     "ネットワーク上のフォルダーとの接続が切れています。",
     "ネットワーク上のフォルダーとの接続が切れています。"},
    {ENOSPC, nullptr, nullptr, "ディスクの空きが足りません。"},
    {EDQUOT, nullptr, nullptr, "ディスクの空きが足りません。"},
    {EFBIG, nullptr, nullptr, "ファイルの大きさの上限を超えました。"},
    {EROFS, nullptr, nullptr, "読み取り専用のディスクです。"},
};

}  // namespace

std::string Cause(int error, Doing doing) {
  for (const CauseRow& row : kCauses) {
    if (row.error != error) continue;
    const char* text = doing == Doing::ReadingFile     ? row.readingFile
                       : doing == Doing::ReadingFolder ? row.readingFolder
                                                       : row.writing;
    // A null wording does not return: each number has one row, so the loop runs out and the
    // general wording below is used. ENOSPC while reading a file, for example, ends in the
    // ReadingFile case of the switch.
    if (text) return text;
  }
  // strerror_r, as pictures may be saved on several threads at once (the
  // command line's --icons), and strerror may share one buffer among them.
  char buffer[256];
  // The returned pointer is what counts: this form of strerror_r may return a fixed string and
  // leave the buffer untouched.
  std::string system = ::strerror_r(error, buffer, sizeof buffer);
  switch (doing) {
    case Doing::ReadingFile:
      return "ファイルを読み込めません（" + system + "）。";
    case Doing::ReadingFolder:
      return "フォルダーを読めません（" + system + "）。";
    case Doing::Writing:
      return "ファイルを書き込めません（" + system + "）。";
  }
  return system;
}

// An empty path stays empty, so that Message leaves out its target line. ValidUtf8 comes last and
// so covers the folder part that Absolute adds too.
std::string DisplayName(const std::string& path) { return ValidUtf8(path.empty() ? path : Absolute(path)); }

void Fail(const char* operation, const std::string& path, const std::string& cause) {
  throw Error(operation, DisplayName(path), cause);
}

// The number is passed by value, so calls made while the message is built may change errno without
// altering the cause.
void FailErrno(const char* operation, const std::string& path, int error, Doing doing) {
  Fail(operation, path, Cause(error, doing));
}

}  // namespace core
