#pragma once
// Reading folders: paths made absolute, and the names of a folder's files
// or subfolders.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// The process's working folder ("/" when it cannot be found).
std::string WorkingFolder();

// An absolute path with "." and ".." taken out and no doubled or trailing
// separator (but "/" for the root). Symbolic links are kept as named.
std::string Normalise(const std::string& path);

// Reads the names of a folder's entries of one kind (S_IFREG or S_IFDIR),
// leaving out every name that begins with a dot, and keeping those `accept`
// takes. The file system's entry type decides the kind; only symbolic links
// (followed) and entries of unknown type are looked up, and only once
// `accept` has taken their names. Throws core::Error naming the folder.
std::vector<std::string> ReadFolder(const std::string& folder, mode_t kind,
                                    const std::function<bool(std::string_view)>& accept);

}  // namespace files
