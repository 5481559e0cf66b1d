#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/controls.h"

namespace forms {

class FolderList;

// The regular files of a folder (symbolic links to files included) that match
// a pattern ("*.bmp;*.gif": "*" any characters, "?" one, "*.*" every file,
// letters matched without regard to case), sorted by name without regard to
// case, dot files left out. The list follows its folder: what this program
// or another adds, removes or renames there shows within about a second,
// the selected row staying selected while its file is there, and no Click
// raised. Names are shown with their control characters as
// visible symbols (a newline as "␊"), and whole in a tooltip where the list is
// too narrow for them or they hold bytes that are not UTF-8.
class FileList : public Control {
 public:
  FileList(QWidget* parent, const ControlDesc& desc);
  ~FileList() override;

  // The folder list of the same window (null in a window without one), which
  // opens what is left of a folder that has gone (see Click). The form sets
  // it once it has built its controls.
  void SetFolderList(FolderList* folders);

  std::string Path() const;
  // Shows the folder as it is now (read again, even when the path is
  // unchanged, unless another list read it already in this same event);
  // nothing is selected afterwards. A folder that cannot be read throws Error and the
  // list keeps what it showed.
  void SetPath(const std::string& path);
  std::string Pattern() const;
  // Shows the folder's files that match `pattern`, read again; throws
  // core::Error as SetPath does, keeping the pattern and what was shown.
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
  // Shows `name`, a file of the folder shown, among the rows even when the
  // pattern does not match it, while the file is there and until the path or
  // pattern is set again (a picture handed to the program by name is picked
  // as a listed one is). Returns its
  // row; nothing is selected afterwards.
  int Include(const std::string& name);
  // Picks a row as a mouse click on it does: selects it and raises Click,
  // even when it was selected already.
  void ClickItem(int index);

  // The user changed the selection (mouse or keys) or clicked the row
  // already selected, or SetListIndex changed the selection. When the folder
  // shown has gone since it was read, the user's click or key raises neither
  // event: the error names the folder and the window's folder list (or this
  // list, in a window without one) opens what is left of its path.
  std::function<void()> Click;
  // A key was pressed in the list, before the list acts on it: an arrow key
  // raises KeyDown while the old row is still selected, then Click.
  // Windows key codes (Down is 40); shift is 1 Shift, 2 Ctrl, 4 Alt. While
  // the selected row is one whose Click or KeyDown failed, what a key's
  // KeyDown fails with is not reported again: the user was told of that row.
  std::function<void(int keyCode, int shift)> KeyDown;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace forms
