#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/controls.h"

namespace forms {

class FolderList;

// The mounted volumes: the root first, then removable and other real file
// systems (never the kernel's pseudo file systems). The current volume is the
// one that holds the working folder.
class DriveList : public Control {
 public:
  DriveList(QWidget* parent, const ControlDesc& desc);
  ~DriveList() override;

  // The folder list of the same window (null in a window without one), whose
  // folder's drive the list returns to after an error. The form sets it once
  // it has built its controls.
  void SetFolderList(const FolderList* folders);

  // The chosen volume's root folder, a path FolderList::SetPath accepts.
  std::string Drive() const;
  // Chooses the volume that holds `path`; raises Change when the choice changes.
  // A volume that is no longer mounted or cannot be opened throws Error naming
  // it, inside the event, before Change; that error or one from Change leaves
  // the list on the drive of the folder shown by the window's folder list.
  // The same holds when the user picks a volume.
  void SetDrive(const std::string& path);
  // The roots of the volumes listed, in list order.
  std::vector<std::string> Volumes() const;
  // Reads the mounted volumes again, keeping the choice; a chosen volume
  // that has gone shows as no choice, so that any volume the user picks then
  // raises Change. The list does this itself each time the user opens it.
  void Refresh();

  // The user chose another volume, or SetDrive changed it.
  std::function<void()> Change;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace forms
