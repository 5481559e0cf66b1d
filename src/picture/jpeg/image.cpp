#include "picture/jpeg/image.h"

#include <sys/mman.h>

#include <cstdint>

namespace picture::jpeg::detail {

namespace {

// A photo decodes to tens or hundreds of megabytes. Left to malloc, every
// 4 KiB page of it is faulted in one at a time as the decoder reaches it and
// handed back one at a time when the picture goes; on a 24-megapixel photo
// that is about a third of the decoding time. A large picture gets a mapping
// of its own instead, in transparent huge pages where the kernel offers them;
// the decoder faults them in as it fills them (a thread faulting them in
// ahead of it saves less than the noise of a measurement, so there is none).

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kOwnMappingFrom = std::size_t{8} << 20;

struct Mapping {
  void* start;
  std::size_t length;
};

void Unmap(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  ::munmap(mapping->start, mapping->length);
  delete mapping;
}

}  // namespace

// A 32-bit image of width × height, or a null image when memory is short.
QImage AllocateImage(int width, int height) {
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  if (bytes < kOwnMappingFrom) return QImage(width, height, QImage::Format_RGB32);
  const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* mapped =
      ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return QImage();
  // Huge pages need a mapping that starts and ends on their boundaries.
  auto* const raw = static_cast<unsigned char*>(mapped);
  auto* const start = raw + (kHugePage - reinterpret_cast<std::uintptr_t>(raw) % kHugePage) % kHugePage;
  if (start != raw) ::munmap(raw, std::size_t(start - raw));
  if (raw + length + kHugePage != start + length)
    ::munmap(start + length, std::size_t(raw + length + kHugePage - (start + length)));
  ::madvise(start, length, MADV_HUGEPAGE);
  auto* mapping = new Mapping{start, length};
  QImage image(start, width, height, qsizetype(width) * 4, QImage::Format_RGB32, Unmap, mapping);
  if (image.isNull()) Unmap(mapping);
  return image;
}

}  // namespace picture::jpeg::detail
