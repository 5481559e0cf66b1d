#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/controls.h"

namespace forms {

// The current folder's ancestors, the folder itself and its subfolders (dot
// folders left out, sorted without regard to case; symbolic links to folders
// count; a link loop does not). A folder is opened by a double click or
// Enter, which sets Path; when the folder shown has gone since it was read,
// opening it or a row below it reports the folder and opens the nearest of its
// ancestors that exists instead.
class FolderList : public Control {
 public:
  FolderList(QWidget* parent, const ControlDesc& desc);
  ~FolderList() override;

  // The current folder, without a trailing separator except for the root.
  std::string Path() const;
  // Opens a folder (made absolute against the working folder, "." and ".."
  // taken out as written) and reads it, even when it is the one shown; raises
  // Change when the path changed. Opening the folder shown raises no Change
  // but has the file lists that show it read it again, keeping their
  // selections (a file system may send no notices of its changes). A folder
  // that does not exist or cannot be read throws Error and the list stays on
  // the folder it showed.
  void SetPath(const std::string& path);
  // Reads the current folder again (its subfolders may have changed); never
  // raises Change. Throws core::Error as SetPath does.
  void Refresh();
  // The folders shown, in list order (full paths), for tests.
  std::vector<std::string> Entries() const;

  std::function<void()> Change;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace detail {

// Returns at once while `folder`, shown by a list of a window, is a folder.
// When it is gone (removed, renamed, its drive taken away), `folders`, the
// window's folder list, opens the nearest of its ancestors that exists
// (raising its Change) — or, in a window without one (`folders` null),
// `openInstead` is called with that ancestor — and core::Error is thrown
// naming `folder`.
void RequireShownFolder(FolderList* folders, const std::string& folder,
                        const std::function<void(const std::string&)>& openInstead);

}  // namespace detail

}  // namespace forms
