#include "mainwin/tarvel.h"

#include <sys/stat.h>

#include "convert/resample.h"
#include "core/openfile.h"
#include "core/paths.h"
#include "core/strings.h"
#include "forms/app.h"
#include "forms/dialogs.h"
#include "forms/dispatch.h"
#include "forms/drops.h"
#include "forms/pictures.h"
#include "help/baj.h"
#include "help/help.h"
#include "picture/save.h"

namespace mainwin {

using forms::App;
using forms::LoadPicture;
using help::WinHelp;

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
  // While a picture is read, "End" and a pick in the picture list stop the
  // read at once, as closing the window does; what else the user does waits
  // until the read is over.
  Command2.SetStopsReading(true);
  File1.SetStopsReading(true);
  // The source box is only ever read by the conversion onto the canvas: it
  // keeps the rows the conversion reads, not the whole picture.
  Picture1.RowsRead = [this](float width, float height) {
    return convert::PositionsRead(width, height, Picture3.ScaleWidth(), Picture3.ScaleHeight());
  };
  // A pick gives the preview its picture, then the source box: the preview's
  // pass over the file decodes the source box's rows too.
  Image1.Feeds(Picture1);
  form_.Load = [this] { Form_Load(); };
  Command1.Click = [this] { Command1_Click(); };
  Command3.Click = [this] { Command3_Click(); };
  Command4.Click = [this] { Command4_Click(); };
  Drive1.Change = [this] { Drive1_Change(); };
  Dir1.Change = [this] { Dir1_Change(); };
  File1.Click = [this] { File1_Click(); };
  File1.KeyDown = [this](int code, int shift) { File1_KeyDown(code, shift); };
  Text1.KeyPress = [this](int& key) { Text1_KeyPress(key); };
  Command2.Click = [this] { Command2_Click(); };
  form_.Menu("mokuji").Click = [this] { mokuji_Click(); };
  form_.Menu("kiwado").Click = [this] { kiwado_Click(); };
  form_.Menu("bajon").Click = [this] { bajon_Click(); };
  form_.Dropped = [this](const std::string& path) { OpenPath(path); };
  forms::SetMainForm(form_);
}

tarvel::~tarvel() = default;

void tarvel::Form_Load() {
  s_.AppFolder = state::FolderString(App::Path());
  Text1.SetEnabled(false);
  Command3.SetEnabled(false);
}

// "Icon Conv =>"
void tarvel::Command1_Click() {
  if (s_.ImageName.empty()) return;
  Text1.SetEnabled(true);
  Command3.SetEnabled(true);
  convert::Resample(s_, Picture1, Picture3);
  Text1.SetFocus();
}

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
  Pick(File1.FileName());
}

void tarvel::File1_KeyDown(int /*KeyCode*/, int /*Shift*/) {
  Picture3.SetPicture(LoadPicture());
  Pick(File1.FileName());
}

// ImageName <- the name; the preview and the source box <- the picture.
// Nothing is picked while the picture is read: the shown one is let go
// first (so only one picture is held at a time), and ImageName takes the
// name only once both loads have succeeded. A picture that cannot be read,
// or whose read was stopped (End, another pick, the window closed), thus
// leaves nothing picked, and the convert button does nothing.
void tarvel::Pick(const std::string& name) {
  s_.ImageName.clear();
  Image1.SetPicture(LoadPicture());
  Picture1.SetPicture(LoadPicture());
  Image1.SetPicture(LoadPicture(s_.ImageFolder + name));
  Picture1.SetPicture(LoadPicture(s_.ImageFolder + name));
  s_.ImageName = name;
}

void tarvel::Text1_KeyPress(int& KeyAscii) {
  if (KeyAscii != 13) return;
  const std::string T = core::Trim(Text1.Text());
  if (T.empty()) return;
  if (T == ".ico") return;
  if (core::Len(T) < 5 || core::Len(T) > 12) {
    Text1.SetText(".ico");
  } else {
    Command3.SetFocus();
  }
}

void tarvel::Command3_Click() {
  const std::string T = core::Trim(Text1.Text());
  if (T.empty() || T == ".ico") return;
  s_.IconName = Text1.Text();
  // The file is found once, for the question and the save alike. A name
  // that cannot be saved (not a plain file name, a folder, a read-only
  // file) is refused before the question whether to replace the file
  // there; a refusal or No stops the handler as a failed save does.
  const picture::SaveTarget target = picture::ResolveSaveTarget(s_.ImageFolder, s_.IconName);
  forms::ConfirmReplace(target);
  picture::SavePicture(Picture3.Image(), target);
  // Setting the path reads the folder again, so the new icon shows.
  File2.SetPath(Dir1.Path());
  Text1.SetText(".ico");
  Picture1.SetPicture(LoadPicture());
  Picture3.SetPicture(LoadPicture());
  Image1.SetPicture(LoadPicture());
  Text1.SetEnabled(false);
  Command3.SetEnabled(false);
  Dir1.SetFocus();
}

void tarvel::Command4_Click() {
  if (!Text1.Enabled()) return;
  Picture1.SetPicture(LoadPicture());
  Picture3.SetPicture(LoadPicture());
  Image1.SetPicture(LoadPicture());
  Text1.SetEnabled(false);
  Command3.SetEnabled(false);
}

// End
void tarvel::Command2_Click() {
  WinHelp(form_, App::HelpFile(), help::HELP_QUIT, 0);
  App::End();
}

// 目次(&C)
void tarvel::mokuji_Click() {
  App::SetHelpFile(s_.AppFolder + "tarvel.hlp");
  WinHelp(form_, App::HelpFile(), help::HELP_CONTENTS, 0);
}

// ｷｰﾜｰﾄﾞ検索(&S): the help file is whatever Contents last set, empty before.
void tarvel::kiwado_Click() { WinHelp(form_, App::HelpFile(), help::HELP_HELPONHELP, 0); }

// ﾊﾞｰｼﾞｮﾝ情報(&A): shown without a modal flag or an owner; returns at once.
// The box unloads when it closes, so each showing loads a new one.
void tarvel::bajon_Click() {
  if (!baj_ || !baj_->Form().Loaded()) baj_ = std::make_unique<help::baj>(form_);
  baj_->Show();
}

// ---- Starting with a picture or a folder ------------------------------------

namespace {

constexpr const char* kOpening = "ファイルまたはフォルダーの読み込み";
constexpr const char* kPicking = "画像の選択";

}  // namespace

void tarvel::OpenPath(const std::string& given) {
  forms::Raise([&] {
    // A file manager's "Open with" may hand over an address, not a path.
    const std::string local = given.starts_with("file://") ? forms::LocalFilePath(given) : std::string();
    const std::string& path = local.empty() ? given : local;
    if (path.empty()) throw core::Error(kOpening, "（空の名前）", "開くファイルかフォルダーの名前が空です。");
    const struct stat info = core::Examine(kOpening, path);
    if (S_ISDIR(info.st_mode)) {
      Dir1.SetPath(path);
      return;
    }
    if (!S_ISREG(info.st_mode)) core::Fail(kOpening, path, "画像のファイルでもフォルダーでもありません。");
    // Opened (the one true test of whether this process may read it) before
    // the folder changes, so that a picture that cannot be read leaves the
    // window where it was.
    core::OpenExamined(kOpening, path, info);
    const auto [folder, name] = core::SplitPath(path);
    Dir1.SetPath(folder.empty() ? "." : folder);
    if (name.starts_with('.'))
      core::Fail(kPicking, path, "名前が「.」で始まるファイルは画像の一覧に出ません（隠しファイルです）。");
    // Handed over by name, the picture is picked whatever its name ends in
    // (".jpeg", ".JPE", ".dib"); reading it tells what it is.
    const int row = File1.Include(name);
    File1.SetFocus();
    File1.ClickItem(row);
  });
}

}  // namespace mainwin
