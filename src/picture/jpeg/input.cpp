#include "picture/jpeg/input.h"

#include "core/stop.h"
#include "picture/jpeg/errors.h"

namespace picture::jpeg::detail {

// This source hands the decoder the blocks the input reads (kReadBlock from
// a file) and otherwise behaves as the stdio source does: an empty file is an
// error, and a file that ends early gets a warning and a made-up end marker.

namespace {

struct Source {
  jpeg_source_mgr base;
  core::Input* in;
  bool startOfFile;
};

const JOCTET kEnd[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr info) { reinterpret_cast<Source*>(info->src)->startOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr info) {
  auto* source = reinterpret_cast<Source*>(info->src);
  // A stop leaves the library by its long jump, never by an exception.
  std::span<const std::uint8_t> bytes;
  bool stopped = false;
  try {
    bytes = source->in->Take();
  } catch (const core::Stopped&) {
    stopped = true;
  }
  if (stopped) Refuse(info, ErrorManager::Refusal::Stopped);
  if (bytes.empty()) {
    if (source->startOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    source->base.next_input_byte = kEnd;
    source->base.bytes_in_buffer = sizeof kEnd;
  } else {
    source->base.next_input_byte = bytes.data();
    source->base.bytes_in_buffer = bytes.size();
  }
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

void ReadFrom(j_decompress_ptr info, core::Input& in) {
  auto* source = static_cast<Source*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(Source)));
  source->in = &in;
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
