#include "picture/jpeg/input.h"

#include <algorithm>

#include "core/stop.h"
#include "picture/jpeg/errors.h"
#include "picture/jpeg/exif.h"

namespace picture::jpeg::detail {

// This source hands the decoder the blocks the input reads (kReadBlock from
// a file) and otherwise behaves as the stdio source does: an empty file is an
// error, and a file that ends early gets a warning and a made-up end marker.

namespace {

struct Source {
  jpeg_source_mgr base;
  core::Input* in;
  bool startOfFile;
  int orientation;
  bool exifRead;
  JOCTET* segment;  // the start of an APP1 segment, as far as the EXIF orientation is read from
  bool jumped;      // the last skip went past the bytes read: what follows may be another segment
};

// The most of an APP1 segment read: the orientation sits in the first
// directory, at its start.
constexpr unsigned kExifRead = 4096;

// What is read after a skip past the bytes at hand: enough for the next
// segment's header and what of it is read (an EXIF segment's first
// directory), so that a file of many segments is read a few kilobytes a
// segment, not whole; data that follows is read in blocks again from the
// next read on.
constexpr std::size_t kAfterJump = 8192;

const JOCTET kEnd[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr info) { reinterpret_cast<Source*>(info->src)->startOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr info) {
  auto* source = reinterpret_cast<Source*>(info->src);
  // A stop leaves the library by its long jump, never by an exception.
  std::span<const std::uint8_t> bytes;
  bool stopped = false;
  try {
    bytes = source->in->Take(source->jumped ? kAfterJump : SIZE_MAX);
    source->jumped = false;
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
  auto* source = reinterpret_cast<Source*>(info->src);
  jpeg_source_mgr& base = source->base;
  if (count > long(base.bytes_in_buffer)) {
    // What lies past the buffer is not read at all.
    const std::int64_t to = source->in->Position() + (count - long(base.bytes_in_buffer));
    base.bytes_in_buffer = 0;
    if (!source->in->Seek(std::min(to, source->in->Size()))) ERREXIT(info, JERR_INPUT_EOF);
    source->jumped = true;
    (*base.fill_input_buffer)(info);
    return;
  }
  base.next_input_byte += std::size_t(count);
  base.bytes_in_buffer -= std::size_t(count);
}

int NextByte(j_decompress_ptr info) {
  jpeg_source_mgr& base = *info->src;
  if (base.bytes_in_buffer == 0) (*base.fill_input_buffer)(info);
  --base.bytes_in_buffer;
  return *base.next_input_byte++;
}

// Reads the next `count` bytes into `to`, as much of them at a time as the
// buffer holds.
void ReadBytes(j_decompress_ptr info, JOCTET* to, unsigned count) {
  jpeg_source_mgr& base = *info->src;
  while (count) {
    if (base.bytes_in_buffer == 0) (*base.fill_input_buffer)(info);
    const unsigned some = unsigned(std::min<std::size_t>(count, base.bytes_in_buffer));
    std::copy(base.next_input_byte, base.next_input_byte + some, to);
    base.next_input_byte += some;
    base.bytes_in_buffer -= some;
    to += some;
    count -= some;
  }
}

// The APP1 segments' processor: of all they hold only the EXIF orientation
// is kept, read from the first kExifRead bytes of each EXIF segment until
// one has it; the rest of every segment is passed over unread, so that a
// file of many or large segments costs neither memory nor time.
boolean ReadApp1(j_decompress_ptr info) {
  auto* source = reinterpret_cast<Source*>(info->src);
  const int high = NextByte(info);
  const long length = long(high << 8 | NextByte(info)) - 2;
  if (length <= 0) return TRUE;
  // The mark of an EXIF segment first: a segment of any other kind is
  // passed over after its first six bytes.
  unsigned read = source->exifRead ? 0 : std::min(unsigned(length), 6u);
  ReadBytes(info, source->segment, read);
  const bool exif = read == 6 && std::equal(source->segment, source->segment + 6, "Exif\0\0");
  if (exif) {
    const unsigned all = std::min(unsigned(length), kExifRead);
    ReadBytes(info, source->segment + read, all - read);
    read = all;
    jpeg_marker_struct marker{nullptr, JPEG_APP0 + 1, unsigned(length), read, source->segment};
    source->orientation = ExifOrientation(&marker);
    source->exifRead = source->orientation != 1;
  }
  SkipInputData(info, length - long(read));
  return TRUE;
}

// Called where a restart marker is due and another stands in its place. An
// encoder writes every restart marker, whatever its data: a marker that
// is not one (the end of the picture, the next scan) means the scan's data
// ended before its restart intervals did, and the decoder would read each
// interval left from nothing, resetting itself for every one. The file is
// cut there, and the decode stops at once.
boolean ResyncToRestart(j_decompress_ptr info, int desired) {
  const int marker = info->unread_marker;
  if (marker >= JPEG_RST0 + 8 || (marker >= 0xC0 && marker < JPEG_RST0))
    Refuse(info, ErrorManager::Refusal::Cut);
  return jpeg_resync_to_restart(info, desired);
}

void TermSource(j_decompress_ptr) {}

}  // namespace

void ReadFrom(j_decompress_ptr info, core::Input& in) {
  auto* source = static_cast<Source*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(Source)));
  source->in = &in;
  source->startOfFile = true;
  source->orientation = 1;
  source->exifRead = false;
  source->jumped = false;
  source->segment = static_cast<JOCTET*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kExifRead));
  source->base.init_source = InitSource;
  source->base.fill_input_buffer = FillInputBuffer;
  source->base.skip_input_data = SkipInputData;
  source->base.resync_to_restart = ResyncToRestart;
  source->base.term_source = TermSource;
  source->base.bytes_in_buffer = 0;
  source->base.next_input_byte = nullptr;
  info->src = &source->base;
  jpeg_set_marker_processor(info, JPEG_APP0 + 1, ReadApp1);
}

int ExifOrientationRead(j_decompress_ptr info) { return reinterpret_cast<Source*>(info->src)->orientation; }

}  // namespace picture::jpeg::detail
