#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace platform {

// The mounted volumes: the root first, then removable and other real file
// systems (never the kernel's pseudo file systems). The current volume is the
// one that holds the working folder.
class DriveList : public Control {
 public:
  DriveList(QWidget* parent, const ControlDesc& desc);
  ~DriveList() override;

  // The chosen volume's root folder, a path FolderList::SetPath accepts.
  std::string Drive() const;
  // Chooses the volume that holds `path`; raises Change when the choice changes.
  void SetDrive(const std::string& path);
  // The roots of the volumes listed, in list order.
  std::vector<std::string> Volumes() const;
  // Reads the mounted volumes again, keeping the choice where it still exists.
  void Refresh();

  // The user chose another volume, or SetDrive changed it.
  std::function<void()> Change;

 private:
  struct Impl;
  Impl* impl_;
};

// The current folder's ancestors, the folder itself and its subfolders. A
// folder is opened by a double click or Enter.
class FolderList : public Control {
 public:
  FolderList(QWidget* parent, const ControlDesc& desc);
  ~FolderList() override;

  // The current folder, without a trailing separator except for the root.
  std::string Path() const;
  // Opens a folder (made absolute against the working folder) and raises
  // Change. A folder that does not exist or cannot be read throws Error and
  // the list stays on the folder it showed.
  void SetPath(const std::string& path);
  // Reads the current folder again (its subfolders may have changed).
  void Refresh();
  // The folders shown, in list order (full paths), for tests.
  std::vector<std::string> Entries() const;

  std::function<void()> Change;

 private:
  struct Impl;
  Impl* impl_;
};

// The files of a folder that match a pattern ("*.bmp;*.gif", matched without
// regard to case), sorted by name, dot files left out.
class FileList : public Control {
 public:
  FileList(QWidget* parent, const ControlDesc& desc);
  ~FileList() override;

  std::string Path() const;
  // Reads the folder (always, even when the path is unchanged); nothing is
  // selected afterwards. A folder that cannot be read throws Error and the
  // list keeps what it showed.
  void SetPath(const std::string& path);
  std::string Pattern() const;
  void SetPattern(const std::string& pattern);

  // The selected file's name without its folder (the file system's bytes),
  // or empty when nothing is selected.
  std::string FileName() const;
  int ListCount() const;
  std::string List(int index) const;
  // The selected row, or -1. Setting it selects a row (raising Click).
  int ListIndex() const;
  void SetListIndex(int index);

  // The selection changed.
  std::function<void()> Click;
  // A key was pressed in the list, before the list acts on it.
  std::function<void(int keyCode, int shift)> KeyDown;

 private:
  struct Impl;
  Impl* impl_;
};

// The root folder of the mounted volume that holds `path`.
std::string VolumeRoot(const std::string& path);

}  // namespace platform
