#pragma once
// The mounted volumes, which the drive list shows.

#include <cstddef>
#include <string>
#include <vector>

namespace files {

// The roots of the mounted volumes: "/" first, then removable and other real
// file systems (never the kernel's pseudo file systems), sorted.
std::vector<std::string> MountedVolumes();

// The index among `volumes` of the volume that holds `path` (absolute): the
// longest root that is a whole-component prefix of it.
std::size_t VolumeOf(const std::vector<std::string>& volumes, const std::string& path);

// The root folder of the mounted volume that holds `path`.
std::string VolumeRoot(const std::string& path);

namespace detail {
// Reads the mounted volumes from another file in the form of
// /proc/self/mountinfo (empty: the system's own again). For tests.
void SetMountTable(const std::string& file);
}  // namespace detail

}  // namespace files
