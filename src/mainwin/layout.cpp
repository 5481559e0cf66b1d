// The main window as it is stored: the window's settings, its controls and
// its menu. Positions and sizes in twips.
#include "mainwin/tarvel.h"

namespace mainwin {

using forms::Border;
using forms::ControlDesc;
using forms::FontDesc;
using forms::Kind;

namespace {
// Filled in by position: family, size, then flags, the first of which asks for bold. TarvelForm
// reads these fonts while it builds its description, so do not call it from another file's static
// initialiser, which could run before they are set up.
const FontDesc kTimes9{"Times New Roman", 9};
const FontDesc kTimes12Bold{"Times New Roman", 12, true};
// The family name starts with full-width letters, so a plain ASCII "MS" would be a different
// string. The bold flag is spelled out as false because the fourth value can only be reached by
// position.
const FontDesc kMincho9{"ＭＳ 明朝", 9, false, true};
// At 96 dots per inch, 9.75 points come to 9.75 × 96 / 72 = 13 pixels, between the 12 pixels of
// size 9 and the 16 of size 12.
const FontDesc kMincho975{"ＭＳ 明朝", 9.75, false, true};
const FontDesc kMincho12{"ＭＳ 明朝", 12, false, true};
}  // namespace

// The table keeps one control to a few lines, as the window's description
// stores them, so that it reads beside it line by line.
// clang-format off
const forms::FormDesc& TarvelForm() {
  // The names are lookup keys: tarvel's constructor finds controls and menu entries by these
  // strings, so a rename must be made there too. Text1's ".ico" doubles as the mark for "no name
  // typed", which Text1_KeyPress and Command3_Click compare against, and its maxLength of 12
  // matches the longest name the key handler accepts. Positions and sizes are multiples of 15
  // twips, one pixel at 96 dots per inch: Picture3's 495 / 15 gives its 33 pixels. Resizing that
  // box changes the icon, since the conversion works from its scale size. The three Label1 entries
  // share a name and differ by index.
  static const forms::FormDesc form{
      .name = "tarvel",
      .caption = "Tarvel Ver 2",
      .clientWidth = 6165,
      .clientHeight = 5400,
      .clientLeft = 3150,
      .clientTop = 2310,
      .backColor = 0xC0C0C0,
      .icon = ":/tarvel.xpm",
      .controls =
          {
              {.kind = Kind::Button, .name = "Command4", .text = "Image Clear",
               .left = 120, .top = 5040, .width = 1815, .height = 225, .tabIndex = 13, .font = kTimes9},
              {.kind = Kind::Button, .name = "Command2", .text = "End",
               .left = 2760, .top = 4920, .width = 3255, .height = 375, .tabIndex = 12, .font = kTimes9},
              {.kind = Kind::Button, .name = "Command3", .text = "Icon File Save",
               .left = 4440, .top = 4440, .width = 1575, .height = 375, .tabIndex = 11, .font = kTimes9},
              {.kind = Kind::TextBox, .name = "Text1", .text = ".ico",
               .left = 2760, .top = 4440, .width = 1575, .height = 360, .tabIndex = 9, .font = kMincho12,
               .maxLength = 12, .accessibleName = "Icon File Name"},
              {.kind = Kind::FileList, .name = "File2",
               .left = 2760, .top = 2760, .width = 3255, .height = 1530, .tabIndex = 8, .font = kMincho9,
               .pattern = "*.ico"},
              {.kind = Kind::FileList, .name = "File1",
               .left = 2760, .top = 480, .width = 3255, .height = 1710, .tabIndex = 5, .font = kMincho9,
               .pattern = "*.bmp;*.wmf;*.gif;*.jpg"},
              {.kind = Kind::FolderList, .name = "Dir1",
               .left = 120, .top = 480, .width = 2535, .height = 1770, .tabIndex = 4, .font = kMincho9,
               .accessibleName = "Folder"},
              {.kind = Kind::DriveList, .name = "Drive1",
               .left = 120, .top = 120, .width = 2535, .height = 300, .tabIndex = 3, .font = kMincho9,
               .accessibleName = "Drive"},
              // The source box: never shown, it takes each picture's natural
              // size so that the conversion can read it pixel by pixel.
              {.kind = Kind::PictureBox, .name = "Picture1",
               .left = 2760, .top = 2280, .width = 135, .height = 255, .tabIndex = 2, .visible = false,
               .autoSize = true, .border = Border::Single, .flat = true,
               .backColor = forms::kWindowColour, .foreColor = forms::kWindowTextColour,
               .accessibleName = "Source Image"},
              {.kind = Kind::Button, .name = "Command1", .text = "Icon Conv =>",
               .left = 120, .top = 4680, .width = 1815, .height = 255, .tabIndex = 1, .font = kMincho975,
               .flat = true, .backColor = forms::kWindowColour},
              // The icon canvas: 33 pixels square with a two-pixel sunken
              // edge, so 29 × 29 pixels are drawable.
              {.kind = Kind::PictureBox, .name = "Picture3",
               .left = 2160, .top = 4680, .width = 495, .height = 495, .tabIndex = 0,
               .border = Border::Sunken, .accessibleName = "Icon"},
              {.kind = Kind::Label, .name = "Label1", .index = 2, .text = "Select Image View",
               .left = 120, .top = 2280, .width = 2535, .height = 375, .tabIndex = 10, .font = kTimes12Bold},
              {.kind = Kind::Label, .name = "Label1", .index = 1, .text = "Icon File List Box",
               .left = 2760, .top = 2280, .width = 3255, .height = 375, .tabIndex = 7, .font = kTimes12Bold},
              {.kind = Kind::Label, .name = "Label1", .index = 0, .text = "Image Select List Box",
               .left = 2760, .top = 120, .width = 3255, .height = 375, .tabIndex = 6, .font = kTimes12Bold},
              {.kind = Kind::ImageBox, .name = "Image1",
               .left = 120, .top = 2760, .width = 2535, .height = 1815, .border = Border::Single},
          },
      .menu =
          {
              {.name = "hlp", .caption = "Help(&H)", .level = 0},
              {.name = "mokuji", .caption = "目次(&C)", .shortcut = "Ctrl+C", .alsoKey = "F1"},
              {.name = "kiwado", .caption = "ｷｰﾜｰﾄﾞ検索(&S)", .shortcut = "Ctrl+S"},
              {.name = "nashi1", .caption = "-"},
              {.name = "bajon", .caption = "ﾊﾞｰｼﾞｮﾝ情報(&A)", .shortcut = "Ctrl+A"},
          },
  };
  // The reference stays valid until the program ends, and each call gives the same object. It is
  // const because a change made through it would reach every later user of the description.
  return form;
}
// clang-format on

}  // namespace mainwin
