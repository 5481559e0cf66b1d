#pragma once
// What a screen reader is told about the forms' own widgets, where the
// toolkit's guess is wrong: a plain widget would be a "filler", and a
// drop-down list on Linux is named by its current choice. Forms use only.

#include <QAccessible>

class QComboBox;
class QWidget;

namespace forms::detail {

// Makes `widget` known to the accessibility interface as `role` (a picture
// box an image, the main window a frame, a box a dialog), named by its
// accessible name (a window by its title) and labelled by a label whose
// buddy it is.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

// Makes the drop-down `box` named by its accessible name, its current
// choice being its value; it opens by the accessibility interface's press.
void NameDropDown(QComboBox* box);

}  // namespace forms::detail
