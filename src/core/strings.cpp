#include "core/strings.h"

#include <vector>

namespace core {

namespace {

// The length of the UTF-8 character starting at s[i], or 1 for a byte that
// does not start a valid one.
std::size_t CharLength(const std::string& s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t n = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  if (n == 0 || i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

std::vector<std::size_t> Starts(const std::string& s) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < s.size(); i += CharLength(s, i)) starts.push_back(i);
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
  const std::vector<std::size_t> starts = Starts(s);
  return count >= starts.size() ? s : s.substr(starts[starts.size() - count]);
}

std::size_t Len(const std::string& s) { return Starts(s).size(); }

std::string ValidUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = CharLength(s, i);
    const bool valid = n > 1 || static_cast<unsigned char>(s[i]) < 0x80;
    out += valid ? s.substr(i, n) : "\xEF\xBF\xBD";
    i += n;
  }
  return out;
}

}  // namespace core
