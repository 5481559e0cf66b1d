/*
 * Finds characters in strings that may hold invalid UTF-8. Utf8Length checks the bytes at one
 * place and gives 0 where no valid character starts; NextCharacter turns that 0 into a step of one
 * byte, and Starts walks a string with it. Left, Right and Len work from those starts, so a cut
 * never falls inside a character. Trim can compare bytes, as a space byte never occurs within a
 * longer character.
 */
#include "core/strings.h"

#include <vector>

namespace core {

std::size_t Utf8Length(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t n = 0;
  // The bounds of the second byte, which rule out the overlong forms, the
  // surrogates and what lies past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size is checked first, so that the second byte is read only when it is there. F0 8F BF BF
  // gives 0, as 8F is below the low bound 90.
  if (at + n > s.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  return n;
}

char32_t CodePoint(std::string_view s, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(s[at + i])); };
  // Indexed by length: the bits of the lead byte that belong to the code point. E3 81 82 gives 3,
  // then C1, then 3042 (hexadecimal).
  static constexpr char32_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = byte(0) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
  return code;
}

namespace {

std::vector<std::size_t> Starts(const std::string& s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); i = NextCharacter(s, i)) starts.push_back(i);
  return starts;
}

}  // namespace

std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string Left(const std::string& s, std::size_t count) {
  const std::vector<std::size_t> starts = Starts(s);
  return count >= starts.size() ? s : s.substr(0, starts[count]);
}

std::string Right(const std::string& s, std::size_t count) {
  if (count == 0) return {};
  const std::vector<std::size_t> starts = Starts(s);
  // With 5 characters and a count of 2, the cut is at starts[3], where the fourth begins.
  return count >= starts.size() ? s : s.substr(starts[starts.size() - count]);
}

std::size_t Len(const std::string& s) { return Starts(s).size(); }

std::string ValidUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace core
