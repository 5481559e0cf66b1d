// The version box as it is stored: the window's settings and its controls.
// Positions and sizes in twips.
#include "help/baj.h"

namespace help {

using forms::Border;
using forms::FontDesc;
using forms::Kind;
using forms::kWindowColour;

namespace {
const FontDesc kTimes975{"Times New Roman", 9.75};
const FontDesc kTimes12Bold{"Times New Roman", 12, true};
const FontDesc kTimes1425Bold{"Times New Roman", 14.25, true};
const FontDesc kMincho1425Bold{"ＭＳ 明朝", 14.25, true, true};
constexpr picture::Colour kBlue = 0xFF0000;
constexpr picture::Colour kRed = 0x0000FF;
}  // namespace

// The table keeps one control to a few lines, as the window's description
// stores them, so that it reads beside it line by line.
// clang-format off
const forms::FormDesc& BajForm() {
  static const forms::FormDesc form{
      .name = "baj",
      .caption = "ﾊﾞｰｼﾞｮﾝ情報",
      .clientWidth = 4005,
      .clientHeight = 1890,
      .clientLeft = 2970,
      .clientTop = 3180,
      .backColor = 0xC0C0C0,
      .icon = ":/tarvel.xpm",
      .minimizeButton = false,
      .box = true,
      .controls =
          {
              {.kind = Kind::Button, .name = "Command1", .text = "OK",
               .left = 2280, .top = 1440, .width = 1455, .height = 255, .tabIndex = 0, .font = kTimes975,
               .flat = true, .backColor = kWindowColour},
              {.kind = Kind::Label, .name = "Label4", .text = "開発チーム",
               .left = 360, .top = 1440, .width = 1575, .height = 255, .tabIndex = 3, .font = kMincho1425Bold,
               .backColor = kWindowColour, .foreColor = kBlue},
              {.kind = Kind::Label, .name = "Label3", .text = "(C) 2026 Tarvel",
               .left = 1200, .top = 960, .width = 2295, .height = 375, .tabIndex = 2, .font = kTimes12Bold,
               .backColor = kWindowColour, .foreColor = kRed},
              {.kind = Kind::Label, .name = "Label2", .text = "Tarvel Ver 2",
               .left = 960, .top = 360, .width = 2895, .height = 375, .tabIndex = 1, .font = kTimes1425Bold,
               .backColor = kWindowColour, .foreColor = kBlue},
              {.kind = Kind::ImageBox, .name = "Image1",
               .left = 120, .top = 240, .width = 615, .height = 615, .border = Border::Single,
               .accessibleName = "Tarvel Icon"},
          },
      .menu = {},  // the box has no menu
  };
  return form;
}
// clang-format on

}  // namespace help
