#include "files/pattern.h"

#include <algorithm>
#include <sstream>

#include "files/order.h"

namespace files {

namespace {

// The position after the character that starts at `at`: a UTF-8 sequence as
// a whole, any other byte alone.
std::size_t NextCharacter(std::string_view s, std::size_t at) {
  ++at;
  if (static_cast<unsigned char>(s[at - 1]) >= 0xC0)
    for (int i = 0; i < 3 && at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80; ++i) ++at;
  return at;
}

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
    } else if (p < pattern.size() && FoldAscii(pattern[p]) == FoldAscii(name[n])) {
      ++p;
      ++n;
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
      ending_(text_.size() > 1 && text_[0] == '*' && text_.find_first_of("*?", 1) == std::string::npos) {}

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
    const auto first = p.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    p = p.substr(first, p.find_last_not_of(' ') - first + 1);
    patterns.emplace_back(p == "*.*" ? "*" : p);
  }
  if (patterns.empty()) patterns.emplace_back("*");
  return patterns;
}

bool MatchesAny(const std::vector<FilePattern>& patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const FilePattern& p) { return p.Matches(name); });
}

}  // namespace files
