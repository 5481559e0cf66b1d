/*
 * Lists the mounted file systems that hold a user's files and finds the one a path belongs to.
 * MountedVolumes filters the kernel's mount table, drops duplicates and sorts, with "/" put first.
 * VolumeOf relies on that place, since index 0 is its answer when no other volume fits. VolumeRoot
 * reads the table afresh on each call and normalises the path before comparing.
 */
#include "files/volumes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/paths.h"
#include "files/folder.h"
#include "files/order.h"

namespace files {

namespace {

std::string& MountTable() {
  static std::string file;
  return file;
}

bool RealFileSystem(const std::string& type, const std::string& source) {
  // File systems that live on no local device but hold the user's files.
  static const char* const remote[] = {"nfs", "nfs4",       "cifs",     "smb3", "smbfs",
                                       "9p",  "fuse.sshfs", "virtiofs", "zfs",  "ceph"};
  for (const char* t : remote)
    if (type == t) return true;
  return source.rfind("/dev/", 0) == 0;
}

// The character after the root must be a slash or the end, so "/media/usb" covers "/media/usb/a"
// but not "/media/usb2".
bool Under(const std::string& path, const char* root) {
  const std::size_t n = std::strlen(root);
  return path.compare(0, n, root) == 0 && (path.size() == n || path[n] == '/');
}

// Undoes the octal escapes the kernel writes for spaces and the like.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      // Three octal digits make one byte: "\040" is 32, a space. The loop's own step passes the
      // backslash, and the 3 added below passes the digits.
      out.push_back(char(std::stoi(s.substr(i + 1, 3), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> MountedVolumes() {
  std::vector<std::string> volumes{"/"};
  std::ifstream mounts(MountTable().empty() ? "/proc/self/mountinfo" : MountTable());
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options, field;
    fields >> id >> parent >> device >> root >> point >> options;
    // The number of optional fields varies from line to line, so they are skipped up to the lone
    // "-", after which come the type and the source.
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    fields >> type >> source;
    point = Unescape(point);
    if (point == "/" || !RealFileSystem(type, source)) continue;
    if (Under(point, "/proc") || Under(point, "/sys") || Under(point, "/dev") || Under(point, "/snap"))
      continue;
    if (!core::IsFolder(point)) continue;  // a file bound over another, as containers do
    if (std::find(volumes.begin(), volumes.end(), point) == volumes.end()) volumes.push_back(point);
  }
  SortNames(volumes);
  const auto root = std::find(volumes.begin(), volumes.end(), "/");
  // Moves "/" to the front and keeps the others in their sorted order. It is surely found, as the
  // list started with it.
  std::rotate(volumes.begin(), root, root + 1);
  return volumes;
}

std::size_t VolumeOf(const std::vector<std::string>& volumes, const std::string& path) {
  std::size_t best = 0;
  // Starts at 1 because Under would not match "/home" against "/": the character after the root's
  // slash is "h". The longest fit wins, so with "/mnt" and "/mnt/usb" the path "/mnt/usb/a.bmp"
  // belongs to the latter.
  for (std::size_t i = 1; i < volumes.size(); ++i)
    if (Under(path, volumes[i].c_str()) && volumes[i].size() > volumes[best].size()) best = i;
  return best;
}

std::string VolumeRoot(const std::string& path) {
  const std::vector<std::string> volumes = MountedVolumes();
  return volumes[VolumeOf(volumes, Normalise(path))];
}

namespace detail {
void SetMountTable(const std::string& file) { MountTable() = file; }
}  // namespace detail

}  // namespace files
