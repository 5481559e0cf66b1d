#pragma once
// The event dispatch: how a handler runs and how its error is reported.

#include <functional>

#include "core/error.h"

namespace forms {

// Runs one event handler. A core::Error (or running out of memory) leaves
// the handler where it happened; at the outermost event it is reported and
// the program goes on. core::Cancelled (No to a question) and core::Stopped
// (a picture's read stopped, see ReadAside) leave it without a report. Events
// raised while a handler runs (a property set that fires another event) run
// inside it, so an error there stops both. Returns whether the handler ran
// to its end (always true for one inside another handler, whose error
// leaves both).
bool Raise(const std::function<void()>& handler);
// Runs one event handler as Raise does, but an error that leaves it is not
// reported: the user has been told of that very failure already.
bool RaiseUnreported(const std::function<void()>& handler);

// Whether a handler is running now: something the event loop brings while
// it waits (a message box a handler shows runs the loop) is then inside it.
bool Handling();

// Where reported errors go. The default shows a message box over the main
// window; tests install their own to record what was reported. Returns the
// previous reporter.
using ErrorReporter = std::function<void(const core::Error&)>;
ErrorReporter SetErrorReporter(ErrorReporter reporter);

// Shows the message box for an error (the default reporter).
void ShowErrorBox(const core::Error& error);

}  // namespace forms
