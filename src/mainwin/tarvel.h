#pragma once

#include <memory>
#include <string>

#include "forms/drivelist.h"
#include "forms/filelist.h"
#include "forms/folderlist.h"
#include "forms/form.h"
#include "state/program_state.h"

namespace help {
class baj;
}

namespace mainwin {

// The main window's stored description.
const forms::FormDesc& TarvelForm();

// The main window `tarvel`: its controls, the program state and the
// handlers of its events.
class tarvel {
 public:
  tarvel();
  ~tarvel();
  tarvel(const tarvel&) = delete;
  tarvel& operator=(const tarvel&) = delete;

  forms::Form& Form() { return form_; }
  state::ProgramState& State() { return s_; }
  void Show() { form_.Show(); }

  // The handlers of the window's events, which the form calls through the
  // dispatch. A handler leaves at the first error: core::Error (a file that
  // cannot be read or written, a folder gone) or core::Cancelled (No to
  // replacing a file), which the dispatch reports or passes over.
  void Form_Load();
  void Command1_Click();
  void Drive1_Change();
  void Dir1_Change();
  void File1_Click();
  void File1_KeyDown(int KeyCode, int Shift);
  void Text1_KeyPress(int& KeyAscii);
  void Command3_Click();
  void Command4_Click();
  void Command2_Click();
  void mokuji_Click();
  void kiwado_Click();
  void bajon_Click();

  // Starts with a picture or a folder, as the command line or a drop asks
  // (by its path, or by a file:// address of this machine):
  // a folder is opened in the folder list; a picture's folder is opened and
  // the picture is picked in the picture list, as a click on it picks it,
  // even when the list's pattern does not show it (a file that is no
  // picture Tarvel reads is then reported by the pick). A path that is
  // empty, not there or cannot be read, or a dot file, is reported and the
  // window stays on the folder it shows. Runs as an event: errors are
  // reported by the dispatch, never thrown to the caller.
  void OpenPath(const std::string& given);

  // The version box shown last (loaded or since unloaded), or null before
  // the first showing.
  help::baj* VersionBox() const { return baj_.get(); }

 private:
  void Pick(const std::string& name);

  state::ProgramState s_;
  forms::Form form_;
  std::unique_ptr<help::baj> baj_;

 public:
  // The controls, named as the window's description names them.
  forms::TextBox& Text1;
  forms::CommandButton& Command1;
  forms::CommandButton& Command2;
  forms::CommandButton& Command3;
  forms::CommandButton& Command4;
  forms::PictureBox& Picture1;
  forms::PictureBox& Picture3;
  forms::ImageBox& Image1;
  forms::DriveList& Drive1;
  forms::FolderList& Dir1;
  forms::FileList& File1;
  forms::FileList& File2;
};

}  // namespace mainwin
