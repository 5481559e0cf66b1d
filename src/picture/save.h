#pragma once

#include <string>

#include "picture/picture.h"

namespace picture {

// Throws core::Error unless `name` is a plain file name: not empty, without the
// folder separator, and neither "." nor "..".
void RequirePlainFileName(const std::string& name);

// The file a save writes, found once: the question whether to replace it and
// the save itself both use this, so that they cannot look at two files.
struct SaveTarget {
  std::string named;    // the path as named, made absolute; its name decides icon or bitmap
  std::string path;     // the file written: `named` with its symbolic links followed
  std::string shown;    // the name for messages
  bool exists = false;  // a regular file is there now, and may be written
  unsigned mode = 0;    // that file's permissions
};

// The target of a name typed for a save in `folder` (a folder string, or empty
// for the working folder, found by its path, so that a working folder
// removed and made again is the new one). Spaces at either end of the name
// are not part of the file's name; spaces inside stay. The name must be a
// plain file name (RequirePlainFileName), and what it names, symbolic links
// followed, either nothing yet or a regular file that may be written. Throws
// core::Error naming the file otherwise (a folder, a device, a pipe, a
// read-only file, a link that leads nowhere it could be written).
SaveTarget ResolveSaveTarget(const std::string& folder, const std::string& typedName);

// The target of a whole path, taken exactly as given, under the same rules
// but for the plain-name one.
SaveTarget ResolveSavePath(const std::string& path);

// Writes a picture to the target's file: an icon file (one 32-bit entry with
// its AND mask) when the name ends in ".ico" in any case, a 24-bit Windows
// bitmap otherwise. A symbolic link saves into the file it points to, and
// the link stays. The file is written beside its target as an unnamed file
// (where the file system offers them; else under a hidden temporary name),
// flushed to disk, put in place only when complete, and the folder is
// flushed after: a failure, or a signal that ends the program (SIGTERM,
// SIGINT, SIGHUP), leaves no temporary or partial file and an existing file
// as it was, and a save that returns has its file on disk. A target that
// did not exist when it was resolved is never replaced: a file made there
// since is refused. Throws core::Error on failure, only when the target was
// not replaced. With FolderFlush::Later the folder is not flushed: the
// caller flushes it (FlushFolder) before it reports the file saved, once
// for many files saved into it.
enum class FolderFlush { Now, Later };
void SavePicture(const Picture& picture, const SaveTarget& target, FolderFlush flush = FolderFlush::Now);

// Flushes the folder that holds `path` to disk, so that the names put in it
// last. A folder that cannot be flushed (some file systems cannot) is left
// as it is: the files are in it.
void FlushFolder(const std::string& path);

// SavePicture of ResolveSavePath(path).
void SavePicture(const Picture& picture, const std::string& path);

}  // namespace picture
