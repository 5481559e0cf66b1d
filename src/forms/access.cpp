/*
 * Hands out the toolkit pointers that controls, menu items and forms hold, passing each on
 * unchecked, null included.
 */
#include "forms/access.h"

#include "forms/controls.h"
#include "forms/form.h"

namespace forms::detail {

QWidget* WidgetOf(const Control& control) { return control.widget_; }
QAction* ActionOf(const MenuItem& item) { return item.action_; }
QWidget* WindowOf(const Form& form) { return form.Window(); }
QWidget* ClientOf(const Form& form) { return form.Client(); }

}  // namespace forms::detail
