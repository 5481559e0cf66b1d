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
  // When Change fails (the volume cannot be read), the list goes back to the
  // volume chosen before, the one the folder list still shows; the same holds
  // when the user picks a volume.
  void SetDrive(const std::string& path);
  // The roots of the volumes listed, in list order.
  std::vector<std::string> Volumes() const;
  // Reads the mounted volumes again, keeping the choice where it still exists.
  // The list does this itself each time the user opens it.
  void Refresh();

  // The user chose another volume, or SetDrive changed it.
  std::function<void()> Change;

 private:
  struct Impl;
  Impl* impl_;
};

// The current folder's ancestors, the folder itself and its subfolders (dot
// folders left out, sorted without regard to case; symbolic links to folders
// count). A folder is opened by a double click or Enter, which sets Path.
class FolderList : public Control {
 public:
  FolderList(QWidget* parent, const ControlDesc& desc);
  ~FolderList() override;

  // The current folder, without a trailing separator except for the root.
  std::string Path() const;
  // Opens a folder (made absolute against the working folder, "." and ".."
  // taken out as written) and reads it, even when it is the one shown; raises
  // Change when the path changed. A folder that does not exist or cannot be
  // read throws Error and the list stays on the folder it showed.
  void SetPath(const std::string& path);
  // Reads the current folder again (its subfolders may have changed); never
  // raises Change. Throws Error as SetPath does.
  void Refresh();
  // The folders shown, in list order (full paths), for tests.
  std::vector<std::string> Entries() const;

  std::function<void()> Change;

 private:
  struct Impl;
  Impl* impl_;
};

// The regular files of a folder (symbolic links to files included) that match
// a pattern ("*.bmp;*.gif": "*" any characters, "?" one, "*.*" every file,
// letters matched without regard to case), sorted by name without regard to
// case, dot files left out.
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

  // The selected file's name without its folder, in the file system's bytes
  // (a name that is not UTF-8 is shown with replacement characters but given
  // here as it is), or empty when nothing is selected.
  std::string FileName() const;
  int ListCount() const;
  std::string List(int index) const;
  // The selected row, or -1. Setting it selects a row (raising Click).
  int ListIndex() const;
  void SetListIndex(int index);

  // The user changed the selection (mouse or keys), or SetListIndex did.
  std::function<void()> Click;
  // A key was pressed in the list, before the list acts on it: an arrow key
  // raises KeyDown while the old row is still selected, then Click.
  // Windows key codes (Down is 40); shift is 1 Shift, 2 Ctrl, 4 Alt.
  std::function<void(int keyCode, int shift)> KeyDown;

 private:
  struct Impl;
  Impl* impl_;
};

// The root folder of the mounted volume that holds `path`.
std::string VolumeRoot(const std::string& path);

namespace detail {
// Reads the mounted volumes from another file in the form of
// /proc/self/mountinfo (empty: the system's own again). For tests.
void SetMountTable(const std::string& file);
}  // namespace detail

}  // namespace platform
