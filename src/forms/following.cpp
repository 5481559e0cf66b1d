#include "forms/following.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "files/folder.h"
#include "files/watch.h"
#include "forms/dispatch.h"

namespace forms::detail {

namespace {

using Reader = std::pair<const void*, std::function<void()>>;

// A burst of notices (a copy of a thousand files) is read once, when no
// notice has come for kSettleMs; one that goes on is read kLongestMs after
// its first notice at the latest, so that what changed shows within about a
// second.
constexpr int kSettleMs = 200;
constexpr int kLongestMs = 1000;
// The system's watch on a folder costs about as much as reading it (it marks
// each of the folder's entries it knows), so it is taken up a moment after
// the folder is shown, not while the lists are being filled, nor at all for
// a folder the user only passes through; what changed meanwhile is read then.
constexpr int kBeginMs = 100;

void ReadAll(const std::string& folder);

struct Followed {
  explicit Followed(const std::string& shown)
      : folder(shown), stamp(files::FolderStamp(shown)), watch([this] { Noticed(); }) {
    settle.setSingleShot(true);
    QObject::connect(&settle, &QTimer::timeout, [this] { Settled(); });
    begin.setSingleShot(true);
    QObject::connect(&begin, &QTimer::timeout, [this] {
      watch.Watch(folder);
      if (files::FolderStamp(folder) != stamp) Noticed();
    });
    begin.start(kBeginMs);
  }

  // Takes the watch up again, should the system have let it go (the folder
  // was removed and made anew).
  void TakeUp() {
    if (!begin.isActive()) watch.Watch(folder);
  }

  // Each notice puts the reading off until the burst settles.
  void Noticed() {
    if (!burst.isValid()) burst.start();
    const qint64 left = std::max<qint64>(0, kLongestMs - burst.elapsed());
    settle.start(int(std::min<qint64>(kSettleMs, left)));
  }

  void Settled() {
    if (Handling()) {
      settle.start(kSettleMs);
      return;
    }
    burst.invalidate();
    RaiseUnreported([&] { ReadAll(folder); });
  }

  std::string folder;
  std::string stamp;  // the folder's when its lists read it
  files::FolderWatch watch;
  QTimer begin, settle;
  QElapsedTimer burst;  // since the first notice of the burst, while one is on
  std::vector<Reader> lists;
};

std::map<std::string, std::unique_ptr<Followed>>& Folders() {
  static std::map<std::string, std::unique_ptr<Followed>> folders;
  return folders;
}

// The readers of `folder`, copied: a read may change who follows what.
std::vector<Reader> ReadersOf(const std::string& folder) {
  const auto found = Folders().find(folder);
  return found == Folders().end() ? std::vector<Reader>() : found->second->lists;
}

void ReadAll(const std::string& folder) {
  for (const auto& [list, read] : ReadersOf(folder)) read();
}

}  // namespace

void Follow(const void* list, const std::string& folder, std::function<void()> read) {
  StopFollowing(list);
  std::unique_ptr<Followed>& followed = Folders()[folder];
  if (!followed) followed = std::make_unique<Followed>(folder);
  followed->TakeUp();
  followed->lists.emplace_back(list, std::move(read));
}

void StopFollowing(const void* list) {
  auto& folders = Folders();
  for (auto it = folders.begin(); it != folders.end();) {
    auto& lists = it->second->lists;
    lists.erase(std::remove_if(lists.begin(), lists.end(), [&](const Reader& r) { return r.first == list; }),
                lists.end());
    it = lists.empty() ? folders.erase(it) : std::next(it);
  }
}

void ReadAgain(const std::string& folder) { ReadAll(folder); }

}  // namespace forms::detail
