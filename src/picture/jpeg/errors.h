#pragma once
// How the decoder's errors and warnings reach us: the library reports an
// error by calling error_exit, which must not return; ours long-jumps back
// to the setjmp that Decoding (decompressor.h) made before the decoder was
// created, and the cause is read from the manager there.

#include <csetjmp>
#include <string>

#include "picture/jpeg/library.h"

namespace picture::jpeg::detail {

inline constexpr char kCut[] = "JPEG ファイルが途中で切れています。";
// The file read now holds a picture of another size than when it was
// picked: it was written over in the meantime.
inline constexpr char kChanged[] = "JPEG ファイルが選んだ後に書き換えられています。";

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated = false;
  // Why the progress monitor stopped the decoder, when it did.
  enum class Refusal { None, Cut, TooManyScans, CostlyScans, Stopped } refusal = Refusal::None;
};

// The library's error_exit: keeps the message and long-jumps to `jump`.
[[noreturn]] void OnError(j_common_ptr info);

// The library's emit_message: notes the warnings that mean a cut file.
void OnMessage(j_common_ptr info, int level);

// Stops the decoder for `why`, by the same long jump as an error.
[[noreturn]] void Refuse(j_decompress_ptr info, ErrorManager::Refusal why);

// What the decoder stopped on, for the error window. The kinds of JPEG that
// libjpeg does not read are named as such: the file is not broken.
std::string CauseOf(const ErrorManager& errors, const jpeg_decompress_struct& info);

}  // namespace picture::jpeg::detail
