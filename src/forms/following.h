#pragma once
// The file lists follow the folder they show: what this program or another
// adds, removes or renames there shows without the user doing anything.
// Forms use only.

#include <functional>
#include <string>

namespace forms::detail {

// Has `read` called, as an event of its own, when what `folder` (absolute)
// holds has changed, in place of the folder `list` followed until now.
// Each folder is watched once, however many lists show it, and when it
// changes every list that shows it reads it in the same event, so that the
// folder is read once. A change that comes while a handler is running (a
// message box of it open) is read once that handler has ended.
void Follow(const void* list, const std::string& folder, std::function<void()> read);
// `list` follows no folder any more.
void StopFollowing(const void* list);

// Calls `read` of every list that shows `folder`, now, within the event
// that is running: the user opened the folder shown again, on a file
// system that may send no notices.
void ReadAgain(const std::string& folder);

}  // namespace forms::detail
