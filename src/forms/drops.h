#pragma once
// Files dropped on a form from a file manager.

#include <functional>
#include <string>

class QWidget;

namespace forms {

// The path that a file:// address of this machine names, in the file
// system's bytes (its percent escapes decoded as bytes, so that a name that
// is not UTF-8 arrives as the file system has it), or empty when `address`
// is no such address (another machine, another scheme, no path).
std::string LocalFilePath(const std::string& address);

}  // namespace forms

namespace forms::detail {

// Lets a form's `window` take files dropped anywhere on it, the controls
// that take dropped text included. A drag that carries at least one local
// file (a file:// address of this machine) is accepted while `dropped` (the
// form's handler, which must outlive the window) is set and the window is
// enabled; the drop then runs `dropped` as an event with the first such
// file's path, once the drop itself is over (the file manager is not kept
// waiting while a message box is open). Other drags are left to the controls.
void AcceptFileDrops(QWidget* window, const std::function<void(const std::string& path)>& dropped);

}  // namespace forms::detail
