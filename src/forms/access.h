#pragma once
// The toolkit's objects behind the forms and controls. The forms runtime
// reaches them here, and tests do when they drive the real widgets; the
// program's own code goes through the controls' properties and events only.

class QAction;
class QTextBrowser;
class QWidget;

namespace forms {

class Control;
class Form;
class MenuItem;

namespace detail {

QWidget* WidgetOf(const Control& control);
QAction* ActionOf(const MenuItem& item);
// A form's top-level window and the client area below its menu bar; null
// while the form is not loaded.
QWidget* WindowOf(const Form& form);
QWidget* ClientOf(const Form& form);

// The help viewer's window and its browser while the viewer is open, else
// null.
QWidget* HelpWindow();
QTextBrowser* HelpBrowser();

// The main window's top-level widget, parent of message boxes (may be null).
QWidget* MainWidget();

}  // namespace detail

}  // namespace forms
