#pragma once
// Reading folders: paths made absolute, and one reading of a folder's
// entries shared by every list that shows it during one event.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// `path` made absolute (core::Absolute) with "." and ".." taken out and no doubled or trailing
// separator (but "/" for the root). Symbolic links are kept as named.
std::string Normalise(const std::string& path);

// The nearest of `path`'s ancestors (absolute, normalised), or `path` itself,
// that is a folder now; "/" at the last.
std::string NearestFolder(const std::string& path);

// One reading of a folder: the names of its entries in the file system's
// bytes and order, every name that begins with a dot left out, each with its
// kind. Symbolic links are followed; a link to nothing, a link loop and
// anything but a regular file or a folder has kind 0.
class Listing {
 public:
  std::size_t Size() const { return kinds_.size(); }
  std::string_view Name(std::size_t i) const {
    const std::uint32_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(start, ends_[i] - start);
  }
  // S_IFREG, S_IFDIR or 0.
  mode_t Kind(std::size_t i) const { return kinds_[i]; }

  // The names of the entries of `kind` (S_IFREG or S_IFDIR) that `accept`
  // takes (every one when it is empty), in the file system's order.
  std::vector<std::string> Names(mode_t kind, const std::function<bool(std::string_view)>& accept = {}) const;

 private:
  friend std::shared_ptr<const Listing> ReadFolder(const std::string& folder);
  std::string bytes_;                // the names, one after the other
  std::vector<std::uint32_t> ends_;  // where each name ends in bytes_
  std::vector<mode_t> kinds_;
};

// Reads a folder (absolute, as Normalise gives it). Within one event every
// list that asks for the same folder gets the same reading: the last reading
// is kept until ForgetKeptReading, which the forms' event dispatch calls when
// an event ends, and given again only while the folder's own status (device,
// inode, modification and change times) is unchanged, so a folder changed
// since, or asked for in a later event, is always read again. The file
// system's entry types decide the kinds; only symbolic links and entries of
// unknown type are looked up. Throws core::Error naming the folder.
std::shared_ptr<const Listing> ReadFolder(const std::string& folder);

// The folder's own status now (device, inode, modification and change
// times, as ReadFolder compares them), written as text: it changes whenever
// an entry is added, removed or renamed there, so that two stamps tell
// whether the folder changed between them. Empty when the folder cannot be
// looked at.
std::string FolderStamp(const std::string& folder);

// Drops the reading ReadFolder keeps: the next ReadFolder reads afresh.
void ForgetKeptReading();

namespace detail {
// How many times `folder` (every folder, when empty) has really been read,
// not given from the kept reading, since the program started. For tests.
long FolderReads(const std::string& folder = {});
}  // namespace detail

}  // namespace files
