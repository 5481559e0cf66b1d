#pragma once
// The busy cursor, shown over the program's windows while a picture is read.

#include <QCursor>
#include <QGuiApplication>

namespace forms::detail {

// Shown from construction to destruction, should an error leave the handler
// too. Nested ones show the one cursor.
struct BusyCursor {
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace forms::detail
