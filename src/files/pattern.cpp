#include "files/pattern.h"

#include <algorithm>
#include <sstream>

#include "core/strings.h"

namespace files {

using core::FoldAscii;
using core::NextCharacter;

namespace {

// The length of the character at `p` in `pattern` when it is the character
// at `n` in `name` (ASCII letters without regard to case), else 0.
std::size_t MatchingLength(std::string_view pattern, std::size_t p, std::string_view name, std::size_t n) {
  if (p >= pattern.size()) return 0;
  const std::size_t length = NextCharacter(pattern, p) - p;
  if (NextCharacter(name, n) - n != length) return 0;
  for (std::size_t i = 0; i < length; ++i)
    if (FoldAscii(pattern[p + i]) != FoldAscii(name[n + i])) return 0;
  return length;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool Matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      resume = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n = NextCharacter(name, n);
    } else if (const std::size_t length = MatchingLength(pattern, p, name, n); length != 0) {
      p += length;
      n += length;
    } else if (star != std::string_view::npos) {
      // Let the last "*" take one more character and try again from there.
      p = star;
      n = resume = NextCharacter(name, resume);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

FilePattern::FilePattern(std::string pattern)
    : text_(std::move(pattern)),
      // An ending that begins with a continuation byte may begin inside a
      // character of the name, which only the whole match can tell.
      ending_(text_.size() > 1 && text_[0] == '*' && text_.find_first_of("*?", 1) == std::string::npos &&
              !IsContinuation(text_[1])) {}

bool FilePattern::Matches(std::string_view name) const {
  if (!ending_) return files::Matches(text_, name);
  const std::size_t n = text_.size() - 1;
  if (name.size() < n) return false;
  const std::string_view end = name.substr(name.size() - n);
  for (std::size_t i = 0; i < n; ++i)
    if (FoldAscii(text_[i + 1]) != FoldAscii(end[i])) return false;
  return true;
}

std::vector<FilePattern> SplitPattern(const std::string& pattern) {
  std::vector<FilePattern> patterns;
  std::stringstream in(pattern);
  for (std::string p; std::getline(in, p, ';');) {
    p = core::Trim(p);
    if (p.empty()) continue;
    patterns.emplace_back(p == "*.*" ? "*" : p);
  }
  if (patterns.empty()) patterns.emplace_back("*");
  return patterns;
}

bool MatchesAny(const std::vector<FilePattern>& patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const FilePattern& p) { return p.Matches(name); });
}

}  // namespace files
