#pragma once
// Watching the folder shown for what this program or another adds, removes
// or renames in it, through the system's notices (inotify on Linux), never by
// polling. The notices come through the event loop of the thread that makes
// the watch; how a burst of them is gathered is the forms' concern.

#include <functional>
#include <memory>
#include <string>

namespace files {

// Tells of each notice that the entries of one folder may have changed (a
// burst of changes brings many).
class FolderWatch {
 public:
  explicit FolderWatch(std::function<void()> noticed);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches `folder` (absolute) in place of the folder watched until now; ""
  // watches none. Watching the same folder again takes it up again should
  // the system have let it go (the folder was removed and made anew). A
  // folder the system cannot watch (no notices on its file system, no
  // watches left) is not watched, and nothing is told of it.
  void Watch(const std::string& folder);
  const std::string& Folder() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace files
