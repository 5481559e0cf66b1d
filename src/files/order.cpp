#include "files/order.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace files {

namespace {

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void SortNames(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::uint32_t>> keys(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    std::string& key = keys[i].first;
    keys[i].second = std::uint32_t(i);
    if (IsAscii(name)) {
      key.resize(name.size());
      std::transform(name.begin(), name.end(), key.begin(), FoldAscii);
    } else {
      key = QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded().toStdString();
    }
  }
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    const int c = a.first.compare(b.first);
    return c != 0 ? c < 0 : names[a.second] < names[b.second];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const auto& key : keys) sorted.push_back(std::move(names[key.second]));
  names = std::move(sorted);
}

}  // namespace files
