/*
 * Watches one folder at a time through Qt and calls the given function at each change it reports;
 * Watch replaces the folder, and an empty name ends the watching.
 */
#include "files/watch.h"

#include <QFile>
#include <QFileSystemWatcher>

namespace files {

struct FolderWatch::Impl {
  std::string folder;
  QFileSystemWatcher watcher;
};

FolderWatch::FolderWatch(std::function<void()> noticed) : impl_(std::make_unique<Impl>()) {
  QObject::connect(&impl_->watcher, &QFileSystemWatcher::directoryChanged, [noticed = std::move(noticed)] {
    if (noticed) noticed();
  });
}

FolderWatch::~FolderWatch() = default;

void FolderWatch::Watch(const std::string& folder) {
  QFileSystemWatcher& watcher = impl_->watcher;
  // Qt drops a folder from its list once it is removed, so the same name is added again when the
  // list is empty.
  if (folder == impl_->folder && (folder.empty() || !watcher.directories().isEmpty())) return;
  if (!watcher.directories().isEmpty()) watcher.removePaths(watcher.directories());
  impl_->folder = folder;
  if (!folder.empty()) watcher.addPath(QFile::decodeName(QByteArray::fromStdString(folder)));
}

const std::string& FolderWatch::Folder() const { return impl_->folder; }

}  // namespace files
