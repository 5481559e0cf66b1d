#pragma once
// The description of a form: its window, controls and menu as stored data,
// which the form builds from and each control reads its own part of.

#include <vector>

#include "picture/surface.h"

namespace forms {

using picture::Colour;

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
  // A further key that chooses the item, not shown beside it: "F1".
  const char* alsoKey = "";
};

struct FormDesc {
  const char* name;
  const char* caption;
  int clientWidth, clientHeight;      // twips
  int clientLeft = 0, clientTop = 0;  // twips from the screen's top left
  Colour backColor = kButtonFaceColour;
  const char* icon = "";  // file name beside the program, or a resource path ":/…"
  bool minimizeButton = true;
  // A box over the main window rather than a window of its own: Esc closes
  // it as the window system's close does, and a screen reader calls it a
  // dialog (else a frame).
  bool box = false;
  std::vector<ControlDesc> controls = {};
  std::vector<MenuDesc> menu = {};
};

}  // namespace forms
