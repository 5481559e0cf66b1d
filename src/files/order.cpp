/*
 * Sorts names by folded keys without moving the names themselves until the order is settled. The
 * keys lie end to end in one buffer, each paired with the index of its name, and the sorted
 * indexes then say in which order the names are moved out.
 */
#include "files/order.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/strings.h"

namespace files {

namespace {

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void SortNames(std::vector<std::string>& names) {
  // Every key folded into one buffer, and sorted as views into it: no string
  // of its own per name to allocate, compare or move.
  std::string folded;
  std::vector<std::size_t> ends(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (IsAscii(name)) {
      const std::size_t at = folded.size();
      folded.resize(at + name.size());
      std::transform(name.begin(), name.end(), folded.begin() + std::ptrdiff_t(at), core::FoldAscii);
    } else {
      folded += QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded().toStdString();
    }
    ends[i] = folded.size();
  }
  // The views are made only now that folded has stopped growing, since growth can move its bytes
  // and leave earlier views dangling.
  std::vector<std::pair<std::string_view, std::uint32_t>> keys(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t start = i == 0 ? 0 : ends[i - 1];
    keys[i] = {std::string_view(folded).substr(start, ends[i] - start), std::uint32_t(i)};
  }
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    const int c = a.first.compare(b.first);
    // "B.jpg" and "b.jpg" share the key "b.jpg"; their own bytes then put "B.jpg" first, 42 being
    // less than 62 in hexadecimal.
    return c != 0 ? c < 0 : names[a.second] < names[b.second];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  // Names are moved only after the sort, because the comparison still reads them.
  for (const auto& key : keys) sorted.push_back(std::move(names[key.second]));
  names = std::move(sorted);
}

}  // namespace files
