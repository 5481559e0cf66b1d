#include "mainwin/tarvel.h"

#include "convert/convert.h"
#include "platform/app.h"
#include "platform/save.h"
#include "platform/strings.h"

namespace mainwin {

using platform::LoadPicture;

tarvel::tarvel()
    : form_(TarvelForm()),
      Text1(form_.Text("Text1")),
      Command1(form_.Button("Command1")),
      Command2(form_.Button("Command2")),
      Command3(form_.Button("Command3")),
      Command4(form_.Button("Command4")),
      Picture1(form_.Picture("Picture1")),
      Picture3(form_.Picture("Picture3")),
      Image1(form_.Image("Image1")),
      Drive1(form_.Drives("Drive1")),
      Dir1(form_.Folders("Dir1")),
      File1(form_.Files("File1")),
      File2(form_.Files("File2")) {
  form_.endsProgramOnClose = true;
  form_.Load = [this] { Form_Load(); };
  Command1.Click = [this] { Command1_Click(); };
  Command3.Click = [this] { Command3_Click(); };
  Command4.Click = [this] { Command4_Click(); };
  Drive1.Change = [this] { Drive1_Change(); };
  Dir1.Change = [this] { Dir1_Change(); };
  File1.Click = [this] { File1_Click(); };
  File1.KeyDown = [this](int code, int shift) { File1_KeyDown(code, shift); };
  Text1.KeyPress = [this](int& key) { Text1_KeyPress(key); };
  platform::detail::SetMainWidget(form_.Window());
}

void tarvel::Form_Load() {
  s_.AppFolder = state::FolderString(platform::App::Path());
  Text1.SetEnabled(false);
  Command3.SetEnabled(false);
}

void tarvel::Command1_Click() { convert::Command1_Click(s_, Text1, Command3, Picture1, Picture3); }

void tarvel::Drive1_Change() { Dir1.SetPath(Drive1.Drive()); }

void tarvel::Dir1_Change() {
  s_.ImageName.clear();
  File1.SetPath(Dir1.Path());
  File2.SetPath(Dir1.Path());
  s_.ImageFolder = state::FolderString(Dir1.Path());
  if (Text1.Enabled()) Text1.SetFocus();
}

void tarvel::File1_Click() {
  Text1.SetEnabled(false);
  Command3.SetEnabled(false);
  Picture3.SetPicture(LoadPicture());
  s_.ImageName = File1.FileName();
  Image1.SetPicture(LoadPicture(s_.ImageFolder + s_.ImageName));
  Picture1.SetPicture(LoadPicture(s_.ImageFolder + s_.ImageName));
}

void tarvel::File1_KeyDown(int /*KeyCode*/, int /*Shift*/) {
  Picture3.SetPicture(LoadPicture());
  s_.ImageName = File1.FileName();
  Image1.SetPicture(LoadPicture(s_.ImageFolder + s_.ImageName));
  Picture1.SetPicture(LoadPicture(s_.ImageFolder + s_.ImageName));
}

void tarvel::Text1_KeyPress(int& KeyAscii) {
  if (KeyAscii != 13) return;
  const std::string T = platform::Trim(Text1.Text());
  if (T.empty()) return;
  if (T == ".ico") return;
  if (platform::Len(T) < 5) {
    Text1.SetText(".ico");
  } else if (platform::Len(T) > 12) {
    Text1.SetText(".ico");
  } else {
    Command3.SetFocus();
  }
}

void tarvel::Command3_Click() {
  const std::string T = platform::Trim(Text1.Text());
  if (T.empty() || T == ".ico") return;
  s_.IconName = Text1.Text();
  // The save refuses a name that is not a plain file name and asks before
  // replacing a file; either stops the handler here, as a failed save does.
  platform::RequirePlainFileName(s_.IconName);
  platform::ConfirmReplace(s_.ImageFolder + s_.IconName);
  platform::SavePicture(Picture3.Image(), s_.ImageFolder + s_.IconName);
  File2.SetPath(platform::VolumeRoot(Dir1.Path()));
  File2.SetPath(Dir1.Path());
  Text1.SetText(".ico");
  Picture1.SetPicture(LoadPicture());
  Picture3.SetPicture(LoadPicture());
  Image1.SetPicture(LoadPicture());
  Text1.SetEnabled(false);
  Command3.SetEnabled(false);
  Dir1.Refresh();
}

void tarvel::Command4_Click() {
  if (!Text1.Enabled()) return;
  Picture1.SetPicture(LoadPicture());
  Picture3.SetPicture(LoadPicture());
  Image1.SetPicture(LoadPicture());
  Text1.SetEnabled(false);
  Command3.SetEnabled(false);
}

}  // namespace mainwin
