#pragma once
// File patterns as Windows reads them, and the order names are listed in.

#include <string>
#include <string_view>
#include <vector>

namespace files {

// Whether `name` matches `pattern`: "*" any characters, "?" exactly one,
// every other character itself, ASCII letters without regard to case.
// Characters are those of core::NextCharacter: a valid UTF-8 character as a
// whole, any other byte alone.
bool Matches(std::string_view pattern, std::string_view name);

// One pattern of a file list's Pattern. Most are "*" and an ending
// ("*.jpg"), which are checked as endings.
class FilePattern {
 public:
  explicit FilePattern(std::string pattern);
  bool Matches(std::string_view name) const;

 private:
  std::string text_;
  bool ending_;  // "*" followed by no other "*" or "?"
};

// "*.bmp; *.gif" as its patterns; "*.*" means every file, as it does on
// Windows, and so does an empty pattern.
std::vector<FilePattern> SplitPattern(const std::string& pattern);

// Whether `name` matches any of `patterns`.
bool MatchesAny(const std::vector<FilePattern>& patterns, std::string_view name);

}  // namespace files
