#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/access.h"
#include "picture/picture.h"
#include "picture/surface.h"

class QAction;
class QWidget;

namespace forms {

// The picture layer's types, which the controls take and give.
using picture::Colour;
using picture::Picture;
using picture::Surface;

struct ControlDesc;
class Form;

// What every control has. Positions and sizes are in twips (15 to a pixel).
// Setting a property may raise an event (a list's Click or Change); inside a
// handler, that event's error leaves the handler too (see Raise).
class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  // The index within a control array, or -1 for a control that is not in one.
  int Index() const { return index_; }
  int TabIndex() const { return tabIndex_; }

  // The control's own setting, whether or not its window is enabled.
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  // Gives the control the keyboard focus (it takes it when its window is
  // active; until then the window remembers it).
  void SetFocus();
  bool HasFocus() const;
  // Whether a mouse button pressed on the control, or a key pressed while it
  // has the focus, stops a picture being read, as closing the main window
  // does: for a control whose event ends the program or picks another
  // picture. The input itself is delivered once the read has stopped.
  void SetStopsReading(bool stops);

 protected:
  Control(QWidget* widget, const ControlDesc& desc);
  // The Qt widget, for the control's own implementation.
  QWidget* Widget() const { return widget_; }

 private:
  friend QWidget* detail::WidgetOf(const Control& control);
  QWidget* widget_;
  std::string name_;
  int index_;
  int tabIndex_;
};

class CommandButton : public Control {
 public:
  explicit CommandButton(QWidget* parent, const ControlDesc& desc);
  std::function<void()> Click;
  // Presses the button as a click would (raises Click when enabled).
  void Press();
};

class Label : public Control {
 public:
  explicit Label(QWidget* parent, const ControlDesc& desc);
  std::string Caption() const;
};

class TextBox : public Control {
 public:
  explicit TextBox(QWidget* parent, const ControlDesc& desc);
  std::string Text() const;
  void SetText(const std::string& text);
  // The most characters the box holds (a longer text, typed or set, is cut
  // there); 0 for no limit.
  int MaxLength() const;
  // A character typed into the box, before the box takes it. The handler may
  // change the code; 0 drops the character. Enter is 13, Backspace 8.
  std::function<void(int& keyAscii)> KeyPress;
};

// A box that holds a persistent image of whole pixels (see Surface).
class PictureBox : public Control {
 public:
  explicit PictureBox(QWidget* parent, const ControlDesc& desc);
  ~PictureBox() override;

  // Clears the box to its background colour and draws the picture; a box
  // that sizes itself to its picture takes the picture's natural size (the
  // empty picture keeps the size as it is). With RowsRead set, such a box
  // keeps only the rows of the picture that those positions fall in.
  // A picture still in its file is read beside the window (see
  // detail::ReadAside). Throws core::Error for one that cannot be read, or
  // core::Stopped for a read stopped; the box is then cleared. The box's
  // accessible description says what it holds (the picture and its file's
  // name, or that it is empty), and, once PSet has drawn on it, that it
  // holds the icon converted from the picture given to a box last; a screen
  // reader hears of each change.
  void SetPicture(const Picture& picture);

  // For a box that sizes itself to its picture and is only ever read at
  // some positions down it: given the picture's natural size, the positions
  // down it (y) that will be read. The box keeps only the rows they fall in,
  // decoded when the picture is set; the rows it does not keep read as its
  // background colour.
  std::function<std::vector<float>(float width, float height)> RowsRead;

  // For a picture just loaded that the program may give this box next:
  // with RowsRead set, starts decoding the rows the box would keep of it
  // while the program does something else (see Picture::Prefetch).
  void Expect(const Picture& picture) const;
  // The persistent image: the picture plus everything drawn since.
  Picture Image() const;

  // The drawable area inside the border, in pixels (not twips): the unit
  // Point and PSet take.
  float ScaleWidth() const;
  float ScaleHeight() const;
  // See Surface::Point and Surface::PSet.
  Colour Point(float x, float y) const;
  void PSet(float x, float y, Colour colour);

  Colour BackColor() const;

 private:
  class View;
  // The rows the box keeps of `picture`; RowsRead is set.
  std::vector<int> RowsKept(const Picture& picture) const;

  std::unique_ptr<Surface> surface_;
  View* view_;
  bool autoSize_;
  int border_;
  bool drawn_ = false;  // drawn on (PSet) since a picture was last set
};

// Shows a picture stretched to fill the box. It keeps a copy scaled to the
// box and paints that, made from the picture's reduction for the box
// (Picture::Preview); the full picture is not kept.
class ImageBox : public Control {
 public:
  explicit ImageBox(QWidget* parent, const ControlDesc& desc);
  // Shows the picture; a picture still in its file is decoded for the box,
  // beside the window (see detail::ReadAside). The picture box this box
  // feeds (Feeds) is told of the picture first, so that it may have its
  // rows of it decoded beside the preview, or in the same pass
  // (PictureBox::Expect). Throws core::Error for a picture that cannot be
  // read, or core::Stopped for a read stopped; the box is then empty. The
  // box's accessible description names the picture shown, or says that
  // none is.
  void SetPicture(const Picture& picture);
  // The copy the box paints (empty when no picture), for tests.
  Picture Shown() const;
  // Says that each picture this box is given is given next to `box`, which
  // outlives this box's use of it.
  void Feeds(const PictureBox& box) { fed_ = &box; }

 private:
  class View;
  View* view_;
  const PictureBox* fed_ = nullptr;
};

// An item of a form's menu.
class MenuItem {
 public:
  MenuItem(std::string name, QAction* action);
  const std::string& Name() const { return name_; }
  bool Enabled() const;
  void SetEnabled(bool enabled);
  std::string Caption() const;
  std::string Shortcut() const;
  std::function<void()> Click;

 private:
  std::string name_;
  friend QAction* detail::ActionOf(const MenuItem& item);
  QAction* action_;
};

}  // namespace forms
