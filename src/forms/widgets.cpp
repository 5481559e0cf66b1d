#include "forms/widgets.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include "picture/colour.h"

namespace forms::detail {

QColor ToQColor(Colour colour) { return QColor(picture::ToRgb(colour)); }

namespace {

// The lists would keep Ctrl+A (select all) and the text box Ctrl+C (copy)
// for themselves; a menu shortcut of their window on the same keys wins, as
// it always has.
class MenuShortcutsFirst : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence keys(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const QAction* action : static_cast<QWidget*>(watched)->window()->findChildren<QAction*>())
      if (action->isEnabled() && !action->shortcut().isEmpty() &&
          action->shortcut().matches(keys) == QKeySequence::ExactMatch) {
        event->ignore();
        return true;
      }
    return false;
  }
};

// The styles draw a control's focus only after the keyboard has moved it;
// here it shows however it came (a handler's SetFocus, a click), as the
// old controls showed it, so that the user always sees where Enter goes.
class FocusAlwaysShown : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn)
      static_cast<QWidget*>(watched)->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    return false;
  }
};

class FocusRing : public QWidget {
 public:
  explicit FocusRing(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(owner->rect());
    owner->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        update();
        break;
      case QEvent::Resize:
        setGeometry(parentWidget()->rect());
        break;
      case QEvent::ChildAdded:
      case QEvent::Show:
        raise();  // over the owner's own children, such as a list's viewport
        break;
      default:
        break;
    }
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    if (!parentWidget()->hasFocus()) return;
    QPainter painter(this);
    const QColor colour = parentWidget()->palette().color(QPalette::Active, QPalette::Highlight);
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 2), colour);
    painter.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), colour);
    painter.fillRect(QRect(r.left(), r.top(), 2, r.height()), colour);
    painter.fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), colour);
  }
};

}  // namespace

void ShowFocusRing(QWidget* widget) { new FocusRing(widget); }

void ApplyDesc(QWidget* widget, const ControlDesc& desc) {
  static MenuShortcutsFirst* const menuFirst = new MenuShortcutsFirst(QCoreApplication::instance());
  static FocusAlwaysShown* const focusShown = new FocusAlwaysShown(QCoreApplication::instance());
  widget->installEventFilter(menuFirst);
  widget->installEventFilter(focusShown);
  widget->setObjectName(desc.index >= 0 ? QStringLiteral("%1(%2)").arg(desc.name).arg(desc.index)
                                        : QString::fromUtf8(desc.name));
  widget->setGeometry(desc.left / kTwipsPerPixel, desc.top / kTwipsPerPixel, desc.width / kTwipsPerPixel,
                      desc.height / kTwipsPerPixel);
  if (desc.font.family) {
    QFont font(QString::fromUtf8(desc.font.family));
    font.setPointSizeF(desc.font.points);
    font.setBold(desc.font.bold);
    widget->setFont(font);
  }
  if (desc.backColor != kDefaultColour || desc.foreColor != kDefaultColour) {
    QPalette palette = widget->palette();
    if (desc.backColor != kDefaultColour) {
      palette.setColor(QPalette::Window, ToQColor(desc.backColor));
      palette.setColor(QPalette::Button, ToQColor(desc.backColor));
      palette.setColor(QPalette::Base, ToQColor(desc.backColor));
      widget->setAutoFillBackground(true);
    }
    if (desc.foreColor != kDefaultColour) {
      palette.setColor(QPalette::WindowText, ToQColor(desc.foreColor));
      palette.setColor(QPalette::ButtonText, ToQColor(desc.foreColor));
      palette.setColor(QPalette::Text, ToQColor(desc.foreColor));
    }
    widget->setPalette(palette);
  }
  widget->setVisible(desc.visible);
}

void PaintBorder(QPainter& painter, const QRect& rect, Border border) {
  // A rectangle's outline covers one pixel more than the rectangle; lines
  // cover their end points, so the edge's lines take the rectangle itself.
  const QRect r = rect;
  switch (border) {
    case Border::None:
      return;
    case Border::Single:
      painter.setPen(Qt::black);
      painter.drawRect(r.adjusted(0, 0, -1, -1));
      return;
    case Border::Sunken: {
      // The edge of a sunken box: shadow above and left, light below and right.
      auto edge = [&](const QRect& e, QColor topLeft, QColor bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(e.topLeft(), e.topRight());
        painter.drawLine(e.topLeft(), e.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(e.bottomLeft(), e.bottomRight());
        painter.drawLine(e.topRight(), e.bottomRight());
      };
      edge(r, QColor(0x80, 0x80, 0x80), Qt::white);
      edge(r.adjusted(1, 1, -1, -1), Qt::black, QColor(0xC0, 0xC0, 0xC0));
      return;
    }
  }
}

QImage StretchTo(const QImage& image, QSize size) {
  if (size.isEmpty() || image.isNull()) return QImage();
  // Smooth scaling reads every source pixel; first thin a large picture by
  // sampling down to a few times the box, which costs only the result.
  QImage source = image;
  const QSize near = size * 4;
  if (source.width() > near.width() * 2 || source.height() > near.height() * 2)
    source = source.scaled(std::min(near.width(), source.width()), std::min(near.height(), source.height()),
                           Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

}  // namespace forms::detail
