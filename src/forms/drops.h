#pragma once
// Files dropped on a form from a file manager.

namespace forms {

class Form;

namespace detail {

// Lets `form`'s window take files dropped anywhere on it, the controls that
// take dropped text included. A drag that carries at least one local file
// (a file:// address of this machine) is accepted while the form has a
// Dropped handler and is enabled; the drop then runs Dropped as an event
// with the first such file's path, once the drop itself is over (the file
// manager is not kept waiting while a message box is open). Other drags are
// left to the controls.
void AcceptFileDrops(Form& form);

}  // namespace detail
}  // namespace forms
