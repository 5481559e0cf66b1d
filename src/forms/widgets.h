#pragma once
// Helpers shared by the controls. Forms use only.

#include <QColor>
#include <QImage>
#include <QRect>

#include "forms/description.h"

class QPainter;
class QWidget;

namespace forms::detail {

inline constexpr int kTwipsPerPixel = 15;

QColor ToQColor(Colour colour);

// Places a control's widget as its description says: position, size, font,
// colours and visibility.
void ApplyDesc(QWidget* widget, const ControlDesc& desc);

// Makes the keyboard focus show on `widget`, which draws none of its own: a
// ring in the style's highlight colour over its outer two pixels while it
// has the focus. What lies inside the ring is drawn as before.
void ShowFocusRing(QWidget* widget);

// Draws a border of the given kind just inside `rect`: one dark line, or
// the two-pixel sunken edge of a three-dimensional box.
void PaintBorder(QPainter& painter, const QRect& rect, Border border);

// The picture scaled to `size`, smoothly but without touching every pixel
// of a picture many times larger than the result.
QImage StretchTo(const QImage& image, QSize size);

}  // namespace forms::detail
