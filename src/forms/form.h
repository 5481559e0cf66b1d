#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/controls.h"

class QWidget;

namespace forms {

class DriveList;
class FileList;
class FolderList;

// System colours as the forms name them, in 0x00BBGGRR.
inline constexpr Colour kWindowColour = 0xFFFFFF;      // window background
inline constexpr Colour kWindowTextColour = 0x000000;  // window text
inline constexpr Colour kButtonFaceColour = 0xC0C0C0;  // the face of buttons and boxes
inline constexpr Colour kDefaultColour = -1;           // leave the control's own

enum class Kind { Button, TextBox, Label, PictureBox, ImageBox, DriveList, FolderList, FileList };
enum class Border { None, Single, Sunken };

struct FontDesc {
  const char* family = nullptr;  // null: the form's font
  double points = 9;
  bool bold = false;
  bool shiftJis = false;  // the Japanese character set
};

// One control of a form description. Positions and sizes in twips.
struct ControlDesc {
  Kind kind;
  const char* name;
  int index = -1;  // within a control array; -1 when not in one
  const char* text = "";
  int left = 0, top = 0, width = 0, height = 0;
  int tabIndex = -1;  // -1: the control has no tab index
  FontDesc font = {};
  bool visible = true;
  int maxLength = 0;         // text boxes: 0 for no limit
  const char* pattern = "";  // file lists
  bool autoSize = false;     // picture boxes: take the picture's size
  Border border = Border::None;
  // Flat appearance: buttons drawn as the style draws flat buttons, a box's
  // single border as one line (else a box's border is the sunken edge).
  bool flat = false;
  Colour backColor = kDefaultColour;
  Colour foreColor = kDefaultColour;
  // What a screen reader calls a control that has no caption and no label
  // above it; null: the caption, or the text of the label right above it.
  const char* accessibleName = nullptr;
};

// One entry of a form's menu: a top-level menu (level 0) or an item of the
// menu above it (level 1). A caption of "-" is a separator.
struct MenuDesc {
  const char* name;
  const char* caption;
  int level = 1;
  const char* shortcut = "";  // "Ctrl+C"
};

struct FormDesc {
  const char* name;
  const char* caption;
  int clientWidth, clientHeight;      // twips
  int clientLeft = 0, clientTop = 0;  // twips from the screen's top left
  Colour backColor = kButtonFaceColour;
  const char* icon = "";  // file name beside the program, or a resource path ":/…"
  bool minimizeButton = true;
  std::vector<ControlDesc> controls = {};
  std::vector<MenuDesc> menu = {};
};

// A window built from its description. Its controls are looked up by name
// (and index, for control arrays).
class Form {
 public:
  explicit Form(const FormDesc& desc);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }

  // Runs when the form is loaded, before it is first shown.
  std::function<void()> Load;
  // Runs after the form has gone away by any means (Unload or the window
  // system's close), once.
  std::function<void()> Unloaded;
  // A file was dropped on the window from a file manager: its path (the
  // first local file of the drop). Runs as an event, after the drop is over.
  std::function<void(const std::string& path)> Dropped;
  // Closing this form through the window system ends the program at once.
  bool endsProgramOnClose = false;

  // Loads the form if need be (running Load), then shows it; returns at once.
  void Show();
  // Hides the form and destroys its window; the Form object stays, unloaded.
  void Unload();
  bool Loaded() const { return loaded_ && window_; }

  bool Enabled() const;
  void SetEnabled(bool enabled);
  std::string Caption() const;

  CommandButton& Button(const std::string& name);
  TextBox& Text(const std::string& name);
  Label& LabelNamed(const std::string& name, int index = -1);
  PictureBox& Picture(const std::string& name);
  ImageBox& Image(const std::string& name);
  DriveList& Drives(const std::string& name);
  FolderList& Folders(const std::string& name);
  FileList& Files(const std::string& name);
  MenuItem& Menu(const std::string& name);

  // Every control, in the order the description gives them.
  const std::vector<Control*>& Controls() const { return order_; }

 private:
  friend QWidget* detail::WindowOf(const Form& form);
  friend QWidget* detail::ClientOf(const Form& form);
  // The top-level window and the client area below its menu bar.
  QWidget* Window() const;
  QWidget* Client() const;

  class Window_;
  Control& Find(const std::string& name, int index) const;
  void Build(const FormDesc& desc);
  void NameByLabelsAbove(const FormDesc& desc);
  void PlaceInsideScreen();
  void Closed();

  std::string name_;
  Window_* window_ = nullptr;
  QWidget* client_ = nullptr;
  std::map<std::pair<std::string, int>, std::unique_ptr<Control>> controls_;
  std::vector<Control*> order_;
  std::map<std::string, std::unique_ptr<MenuItem>> menu_;
  bool loaded_ = false;
  bool closing_ = false;
};

}  // namespace forms
