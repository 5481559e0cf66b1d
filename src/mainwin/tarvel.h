#pragma once

#include "platform/form.h"
#include "state/program_state.h"

namespace mainwin {

// The main window's stored description.
const platform::FormDesc& TarvelForm();

// The main window `tarvel`: its controls, the program state and the
// handlers of its events.
class tarvel {
 public:
  tarvel();

  platform::Form& Form() { return form_; }
  state::ProgramState& State() { return s_; }
  void Show() { form_.Show(); }

  void Form_Load();
  void Command1_Click();
  void Drive1_Change();
  void Dir1_Change();
  void File1_Click();
  void File1_KeyDown(int KeyCode, int Shift);
  void Text1_KeyPress(int& KeyAscii);
  void Command3_Click();
  void Command4_Click();

 private:
  state::ProgramState s_;
  platform::Form form_;

 public:
  // The controls, named as the window's description names them.
  platform::TextBox& Text1;
  platform::CommandButton& Command1;
  platform::CommandButton& Command2;
  platform::CommandButton& Command3;
  platform::CommandButton& Command4;
  platform::PictureBox& Picture1;
  platform::PictureBox& Picture3;
  platform::ImageBox& Image1;
  platform::DriveList& Drive1;
  platform::FolderList& Dir1;
  platform::FileList& File1;
  platform::FileList& File2;
};

}  // namespace mainwin
