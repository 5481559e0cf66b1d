#include "picture/jpeg/input.h"

#include <unistd.h>

#include <cerrno>

namespace picture::jpeg::detail {

// The library's own stdio source reads 4 KiB at a time, and its Huffman
// decoder takes its slow path whenever fewer than a few kilobytes are left in
// the buffer: on a photo that is most of the time, and costs a tenth or more
// of the decoding. This source reads large blocks and otherwise behaves as
// the stdio source does: an empty file is an error, and a file that ends
// early gets a warning and a made-up end marker.

namespace {

constexpr std::size_t kReadBlock = std::size_t{256} << 10;

struct Source {
  jpeg_source_mgr base;
  std::FILE* file;
  int fd;        // read by position instead, when not -1
  off_t offset;  // where the next read by position starts
  JOCTET* buffer;
  bool startOfFile;
};

// Reads up to kReadBlock bytes at the source's position, as fread would.
std::size_t ReadBlock(Source* source) {
  if (source->fd < 0) return std::fread(source->buffer, 1, kReadBlock, source->file);
  for (;;) {
    const ssize_t got = ::pread(source->fd, source->buffer, kReadBlock, source->offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;
    source->offset += got;
    return std::size_t(got);
  }
}

void InitSource(j_decompress_ptr info) { reinterpret_cast<Source*>(info->src)->startOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr info) {
  auto* source = reinterpret_cast<Source*>(info->src);
  std::size_t got = ReadBlock(source);
  if (got == 0) {
    if (source->startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    source->buffer[0] = JOCTET(0xFF);
    source->buffer[1] = JOCTET(JPEG_EOI);
    got = 2;
  }
  source->base.next_input_byte = source->buffer;
  source->base.bytes_in_buffer = got;
  source->startOfFile = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = info->src;
  while (count > long(source->bytes_in_buffer)) {
    count -= long(source->bytes_in_buffer);
    (*source->fill_input_buffer)(info);
  }
  source->next_input_byte += std::size_t(count);
  source->bytes_in_buffer -= std::size_t(count);
}

void TermSource(j_decompress_ptr) {}

}  // namespace

void ReadFrom(j_decompress_ptr info, std::FILE* file, int fd) {
  auto* source = static_cast<Source*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(Source)));
  source->buffer = static_cast<JOCTET*>(
      (*info->mem->alloc_large)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kReadBlock));
  source->file = file;
  source->fd = fd;
  source->offset = 0;
  source->startOfFile = true;
  source->base.init_source = InitSource;
  source->base.fill_input_buffer = FillInputBuffer;
  source->base.skip_input_data = SkipInputData;
  source->base.resync_to_restart = jpeg_resync_to_restart;
  source->base.term_source = TermSource;
  source->base.bytes_in_buffer = 0;
  source->base.next_input_byte = nullptr;
  info->src = &source->base;
}

}  // namespace picture::jpeg::detail
