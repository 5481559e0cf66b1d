/*
 * Wraps toolkit widgets in the controls the forms use, and turns clicks, typed characters and menu
 * choices into handler calls made through Raise. A control's constructor makes the widget and
 * hands it to Control, which applies the stored description before the derived constructor adds
 * its own settings. Text, focus and enabled state live in the widget itself, while a picture box
 * paints from a Surface and an image box from a scaled copy. Where Feeds links the two boxes, the
 * image box is given a picture first and lets the picture box start on its rows ahead of its own
 * SetPicture.
 */
#include "forms/controls.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include "core/error.h"
#include "forms/accessible.h"
#include "forms/description.h"
#include "forms/descriptions.h"
#include "forms/dispatch.h"
#include "forms/reading.h"
#include "forms/widgets.h"

namespace forms {

// ---- Control ---------------------------------------------------------------

Control::Control(QWidget* widget, const ControlDesc& desc)
    : widget_(widget), name_(desc.name), index_(desc.index), tabIndex_(desc.tabIndex) {
  // Before the name is set, which a screen reader already hears of.
  if (desc.kind == Kind::PictureBox || desc.kind == Kind::ImageBox)
    detail::SetAccessibleRole(widget, QAccessible::Graphic);
  detail::ApplyDesc(widget, desc);
  // The description's own name wins; otherwise the caption serves without its access key mark, so
  // "&Open" is read as "Open". A text box gets no name from its text, which is its content.
  if (desc.accessibleName)
    widget->setAccessibleName(QString::fromUtf8(desc.accessibleName));
  else if (desc.kind != Kind::TextBox)
    widget->setAccessibleName(QString::fromUtf8(desc.text).remove(QLatin1Char('&')));
  // These draw no focus of their own.
  const bool showsNoFocus = desc.kind == Kind::PictureBox || desc.kind == Kind::FolderList ||
                            desc.kind == Kind::FileList || (desc.kind == Kind::Button && desc.flat);
  if (showsNoFocus) detail::ShowFocusRing(widget);
}

// The widget is not deleted here: it was made with a parent, and Qt has the parent delete it.
Control::~Control() = default;

// The control's own setting: a control of a disabled window keeps it.
bool Control::Enabled() const { return !widget_->testAttribute(Qt::WA_ForceDisabled); }
void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
// isHidden rather than isVisible, so that a control counts as visible before its window has been
// shown.
bool Control::Visible() const { return !widget_->isHidden(); }
void Control::SetVisible(bool visible) { widget_->setVisible(visible); }
// Does nothing for a control that is hidden or cannot take input. Unlike Enabled(), isEnabled() is
// also false while the window is disabled.
void Control::SetFocus() {
  if (widget_->isEnabled() && !widget_->isHidden()) widget_->setFocus(Qt::OtherFocusReason);
}
void Control::SetStopsReading(bool stops) { detail::SetStopsReading(widget_, stops); }
// Asks the control's own window, not the application, so the answer is the same while another
// window is active. Focus on a child widget inside the control counts too.
bool Control::HasFocus() const {
  QWidget* focus = widget_->window()->focusWidget();
  return focus && (focus == widget_ || widget_->isAncestorOf(focus));
}

QWidget* detail::WidgetOf(const Control& control) { return control.widget_; }

// ---- CommandButton ---------------------------------------------------------

namespace {

class Button : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // A focused button is pressed by Enter as well as by Space, the number
    // pad's Enter (which comes with the keypad's modifier) included.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
      // click() emits clicked, which CommandButton turns into Click. Returning here leaves the
      // event accepted, so Enter does not travel on to the parent.
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

CommandButton::CommandButton(QWidget* parent, const ControlDesc& desc)
    : Control(new Button(QString::fromUtf8(desc.text), parent), desc) {
  auto* button = static_cast<QPushButton*>(Widget());
  button->setAutoDefault(false);
  button->setFlat(desc.flat);
  // Click is read at the moment of the press, so a handler assigned or replaced after construction
  // is the one raised.
  QObject::connect(button, &QPushButton::clicked, [this] { Raise(Click); });
}

// Raises Click without going through the widget. The test is the button's own setting, so this
// works even while its window is disabled, when a real click would not.
void CommandButton::Press() {
  if (Enabled()) Raise(Click);
}

// ---- Label -----------------------------------------------------------------

Label::Label(QWidget* parent, const ControlDesc& desc)
    : Control(new QLabel(QString::fromUtf8(desc.text), parent), desc) {
  auto* label = static_cast<QLabel*>(Widget());
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  // Without this Qt guesses the format, and a text that looks like markup would be shown as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  label->setFocusPolicy(Qt::NoFocus);
}

std::string Label::Caption() const { return static_cast<QLabel*>(Widget())->text().toStdString(); }

// ---- TextBox ---------------------------------------------------------------

namespace {

class LineEdit : public QLineEdit {
 public:
  explicit LineEdit(TextBox* owner, QWidget* parent) : QLineEdit(parent), owner_(owner) {}

 protected:
  // The handler gets the code by reference, and what it leaves there decides. 0 drops the key; an
  // unchanged code passes the original event on, so Backspace and Enter keep their usual effect; a
  // changed one is inserted instead: 97 turned into 65 types "A" for "a". A code changed to one
  // below 32 types nothing.
  void keyPressEvent(QKeyEvent* event) override {
    int code = CharacterCode(event);
    if (code == 0 || !owner_->KeyPress) {
      QLineEdit::keyPressEvent(event);
      return;
    }
    const int typed = code;
    Raise([&] { owner_->KeyPress(code); });
    if (code == 0) return;
    if (code == typed) {
      QLineEdit::keyPressEvent(event);
    } else if (code >= 32) {
      insert(QString(QChar(char16_t(code))));
    }
  }

  // The old edit control selected nothing when it took the focus, however
  // it came (Tab included): the caret stays where it was.
  void focusInEvent(QFocusEvent* event) override {
    // QLineEdit selects its whole text when the reason is Tab, Backtab or a shortcut, so it is
    // given a copy of the event with a reason that is none of these.
    QFocusEvent plain(event->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&plain);
  }

 private:
  // The character a key types, as the KeyPress event reports it, or 0 for a
  // key that types none (arrows, function keys).
  static int CharacterCode(const QKeyEvent* event) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        return 13;
      case Qt::Key_Backspace:
        return 8;
      case Qt::Key_Escape:
        return 27;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        return 0;
      default:
        break;
    }
    const QString text = event->text();
    // Only the first UTF-16 unit is reported. A key whose code the handler leaves alone still
    // types its whole text, since the event itself is passed on.
    return text.isEmpty() ? 0 : text.at(0).unicode();
  }

  TextBox* owner_;
};

}  // namespace

TextBox::TextBox(QWidget* parent, const ControlDesc& desc) : Control(new LineEdit(this, parent), desc) {
  auto* edit = static_cast<QLineEdit*>(Widget());
  // Set before the text, so that a longer text from the description is cut to it. With 0 the
  // widget keeps Qt's default of 32767, which MaxLength() reports as 0 again.
  if (desc.maxLength > 0) edit->setMaxLength(desc.maxLength);
  SetText(desc.text);
}

std::string TextBox::Text() const { return static_cast<QLineEdit*>(Widget())->text().toStdString(); }
// The caret goes to the start with nothing selected, as in the old edit
// control: a name typed next goes in front of ".ico".
void TextBox::SetText(const std::string& text) {
  auto* edit = static_cast<QLineEdit*>(Widget());
  edit->setText(QString::fromStdString(text));
  edit->setCursorPosition(0);
}
int TextBox::MaxLength() const {
  const int length = static_cast<QLineEdit*>(Widget())->maxLength();
  return length >= 32767 ? 0 : length;
}

// ---- PictureBox ------------------------------------------------------------

class PictureBox::View : public QWidget {
 public:
  View(PictureBox* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    // Qt then does not clear the background before a paint, so paintEvent has to cover the whole
    // area itself: border, background, then picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const int b = owner_->border_;
    detail::PaintBorder(painter, rect(), b == 2 ? Border::Sunken : b == 1 ? Border::Single : Border::None);
    const QRect inside = rect().adjusted(b, b, -b, -b);
    // Keeps a picture larger than the box off the border.
    painter.setClipRect(inside & event->rect());
    const Surface& surface = *owner_->surface_;
    painter.fillRect(inside, detail::ToQColor(surface.BackColor()));
    Colour blank;
    // A surface of one colour is painted as a plain rectangle without fetching its pixels, and not
    // at all when that colour is the background just filled in.
    if (!surface.IsBlank(&blank))
      painter.drawImage(inside.topLeft(), surface.Pixels());
    else if (blank != surface.BackColor())
      painter.fillRect(QRect(inside.topLeft(), QSize(surface.PixelWidth(), surface.PixelHeight())),
                       detail::ToQColor(blank));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
  }

 private:
  PictureBox* owner_;
};

// border_ is both the border's width in pixels and its style: None gives 0, a flat Single 1, and a
// Single that is not flat, or Sunken, 2. The surface is sized from the widget as Control's
// constructor left it, less the border on both sides: a width of 100 with border 2 leaves 96.
PictureBox::PictureBox(QWidget* parent, const ControlDesc& desc)
    : Control(new View(this, parent), desc),
      view_(static_cast<View*>(Widget())),
      autoSize_(desc.autoSize),
      border_(desc.border == Border::None                  ? 0
              : desc.border == Border::Single && desc.flat ? 1
                                                           : 2) {
  const Colour back = desc.backColor == kDefaultColour ? kButtonFaceColour : desc.backColor;
  surface_ = std::make_unique<Surface>(view_->width() - 2 * border_, view_->height() - 2 * border_, back);
  // Decided once from the description; SetVisible does not change it later.
  view_->setFocusPolicy(desc.visible ? Qt::StrongFocus : Qt::NoFocus);
  view_->setAccessibleDescription(detail::Blank());
}

PictureBox::~PictureBox() = default;

// RowsRead gives positions down the picture at its natural size, and LinesAt turns them into row
// numbers. Calling this with RowsRead unset would throw std::bad_function_call.
std::vector<int> PictureBox::RowsKept(const Picture& picture) const {
  const std::vector<float> positions = RowsRead(float(picture.Width()), float(picture.Height()));
  return Surface::LinesAt(positions, picture.Height());
}

// The condition and the rows must stay the same as in SetPicture, or the rows decoded ahead would
// not be the ones it asks for.
void PictureBox::Expect(const Picture& picture) const {
  if (RowsRead && autoSize_ && !picture.IsEmpty()) picture.Prefetch(RowsKept(picture));
}

void PictureBox::SetPicture(const Picture& picture) {
  const QString described = detail::DescribeGiven(picture, detail::Blank());
  // The next PSet that draws then describes the box as drawn on again.
  drawn_ = false;
  try {
    if (RowsRead && autoSize_ && !picture.IsEmpty()) {
      const std::vector<int> rows = RowsKept(picture);
      // Let go of the shown picture before the next is decoded. A picture
      // still in its file is decoded here, beside the window.
      surface_->Draw(Picture(), false);
      surface_->Draw(detail::ReadAside([&] { return picture.Rows(rows); }), true);
    } else {
      surface_->Draw(picture, autoSize_);
    }
  } catch (...) {
    view_->setAccessibleDescription(detail::Blank());
    throw;
  }
  view_->setAccessibleDescription(described);
  // The border is added on both sides: a picture 32 pixels wide in a box with border 2 makes the
  // widget 36 wide.
  if (autoSize_ && !picture.IsEmpty())
    view_->resize(surface_->PixelWidth() + 2 * border_, surface_->PixelHeight() + 2 * border_);
  view_->update();
}

Picture PictureBox::Image() const { return surface_->Image(); }
float PictureBox::ScaleWidth() const { return surface_->ScaleWidth(); }
float PictureBox::ScaleHeight() const { return surface_->ScaleHeight(); }
Colour PictureBox::Point(float x, float y) const { return surface_->Point(x, y); }
Colour PictureBox::BackColor() const { return surface_->BackColor(); }

void PictureBox::PSet(float x, float y, Colour colour) {
  if (!surface_->PSet(x, y, colour)) return;
  // Drawn on since it was cleared: it holds the icon converted now.
  if (!drawn_) {
    // The description changes at the first point drawn only, so a screen reader is not told again
    // for each further pixel.
    drawn_ = true;
    view_->setAccessibleDescription(detail::CanvasDescription(int(ScaleWidth()), int(ScaleHeight())));
  }
  // Repaints just the one pixel, moved by the border: x = 3.4 with border 2 is widget column 5.
  if (view_->isVisible()) view_->update(int(std::round(x)) + border_, int(std::round(y)) + border_, 1, 1);
}

// ---- ImageBox --------------------------------------------------------------

class ImageBox::View : public QWidget {
 public:
  using QWidget::QWidget;
  // Already stretched to the area inside the border, so painting it is a plain copy.
  QImage shown;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    detail::PaintBorder(painter, rect(), Border::Single);
    if (!shown.isNull()) painter.drawImage(1, 1, shown);
  }
};

ImageBox::ImageBox(QWidget* parent, const ControlDesc& desc)
    : Control(new View(parent), desc), view_(static_cast<View*>(Widget())) {
  view_->setFocusPolicy(Qt::NoFocus);
  view_->setAccessibleDescription(detail::NoPicture());
}

void ImageBox::SetPicture(const Picture& picture) {
  // The border takes one pixel on each side: a box of 100 by 80 shows a picture of 98 by 78.
  const QSize inside = view_->size() - QSize(2, 2);
  const QString described = detail::DescribeGiven(picture, detail::NoPicture());
  // The old copy goes before the new picture is decoded, so a read that throws leaves the box
  // empty.
  view_->shown = QImage();
  if (!picture.IsEmpty()) {
    try {
      // A picture still in its file is decoded here, beside the window, and
      // the rows the box it feeds starts on answer to the same stop.
      view_->shown = detail::ReadAside([&] {
        if (fed_) fed_->Expect(picture);
        return detail::StretchTo(picture.Preview(inside), inside);
      });
    } catch (...) {
      view_->setAccessibleDescription(detail::NoPicture());
      view_->update();
      throw;
    }
  }
  view_->setAccessibleDescription(described);
  view_->update();
}

Picture ImageBox::Shown() const { return Picture(view_->shown); }

// ---- MenuItem --------------------------------------------------------------

MenuItem::MenuItem(std::string name, QAction* action) : name_(std::move(name)), action_(action) {
  // The connection holds this item's address, so the item must stay where it is for as long as the
  // action can be triggered.
  QObject::connect(action, &QAction::triggered, [this] { Raise(Click); });
}

bool MenuItem::Enabled() const { return action_->isEnabled(); }
void MenuItem::SetEnabled(bool enabled) { action_->setEnabled(enabled); }
std::string MenuItem::Caption() const { return action_->text().toStdString(); }
// toString() gives the portable form, such as "Ctrl+C", whatever language Qt's own texts are in.
std::string MenuItem::Shortcut() const { return action_->shortcut().toString().toStdString(); }

QAction* detail::ActionOf(const MenuItem& item) { return item.action_; }

}  // namespace forms
