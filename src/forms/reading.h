#pragma once
// Reading a picture while the windows go on answering.

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace forms::detail {

// Makes input on `widget` and its children stop a read, or no longer.
void SetStopsReading(QWidget* widget, bool stops);

// Runs `read` (the decoding of a picture) on a thread of its own, while the
// window's thread shows the busy cursor over the program's windows and waits
// in an event loop that repaints them but holds their input: what the user
// does meanwhile is delivered once the read is over, in its order, so that
// the program's handlers still run one at a time, each to its end. Mouse
// moves without a button are dropped, and so are drags (no drop is taken).
//
// Some input also stops the read: closing the main window, and a mouse
// button or a key pressed on a control that stops reads (see
// Control::SetStopsReading). The threads reading for it (the read's own,
// and any it starts, see Picture::Prefetch) then leave by core::Stopped at
// the next block or piece of work, which is thrown here, and the input that
// stopped it is delivered after the handler has returned. The event loop
// told to end (a signal that ends the program) stops it too.
//
// Whatever else `read` throws is thrown here. On any thread but the
// window's, or inside another read, `read` runs on the calling thread.
void RunAside(const std::function<void()>& read);

// RunAside for a read that gives a result, which is returned.
template <class Read>
auto ReadAside(Read read) {
  std::optional<decltype(read())> result;
  RunAside([&] { result.emplace(read()); });
  return std::move(*result);
}

}  // namespace forms::detail
