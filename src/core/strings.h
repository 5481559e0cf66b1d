#pragma once
// The string functions the handlers use, and the one definition of a UTF-8
// character that everything counting, matching or showing characters uses.
// Strings are UTF-8, but file names may hold other bytes: each byte that does
// not belong to a valid UTF-8 character counts as one character by itself.

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// The length in bytes (1 to 4) of the valid UTF-8 character that starts at
// s[at], or 0 when the bytes there begin none: a stray continuation byte, a
// byte that never appears in UTF-8 (C0, C1, F5 to FF), an overlong form (C0 AF,
// E0 80 AF), a surrogate (ED A0 80), a code point past U+10FFFF (F4 90 80 80),
// or a sequence cut short by the end of `s` or by a byte that does not
// continue it. `at` is less than s.size().
std::size_t Utf8Length(std::string_view s, std::size_t at);

// The code point of the valid UTF-8 character of `length` bytes (what
// Utf8Length gives, above 0) that starts at s[at].
char32_t CodePoint(std::string_view s, std::size_t at, std::size_t length);

// Where the character that starts at `at` ends: after a valid UTF-8
// character as a whole, after any other byte alone.
inline std::size_t NextCharacter(std::string_view s, std::size_t at) {
  const std::size_t n = Utf8Length(s, at);
  return at + (n == 0 ? 1 : n);
}

// An ASCII letter in lower case; every other byte as it is. The one rule for
// names compared without regard to case.
inline char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The string without its leading and trailing space characters (U+0020).
std::string Trim(const std::string& s);
// The first or last `count` characters.
std::string Left(const std::string& s, std::size_t count);
std::string Right(const std::string& s, std::size_t count);
// The length in characters.
std::size_t Len(const std::string& s);

// The bytes as valid UTF-8: each byte that does not belong to a valid
// character becomes U+FFFD, so that a name can always be shown.
std::string ValidUtf8(const std::string& s);

}  // namespace core
