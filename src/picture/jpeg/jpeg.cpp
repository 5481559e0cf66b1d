#include "picture/jpeg/jpeg.h"

// clang-format off
#include <csetjmp>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/limits.h"

namespace picture::jpeg {

using core::FitsDecodeLimit;
using core::kMaxDecodedBytes;

namespace {

// ---- the pixels of a large picture ------------------------------------------
//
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

const char kCut[] = "JPEG ファイルが途中で切れています。";

std::int64_t RoundUp(std::int64_t n, std::int64_t multiple) {
  return (n + multiple - 1) / multiple * multiple;
}

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated = false;
  // Why the progress monitor stopped the decoder, when it did.
  enum class Refusal { None, Cut, TooManyScans, CostlyScans } refusal = Refusal::None;
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// What the decoder stopped on, for the error window. The kinds of JPEG that
// libjpeg does not read are named as such: the file is not broken.
std::string CauseOf(const ErrorManager& errors, const jpeg_decompress_struct& info) {
  using Refusal = ErrorManager::Refusal;
  if (errors.refusal == Refusal::Cut) return kCut;
  if (errors.refusal == Refusal::TooManyScans)
    return "JPEG のデータが壊れています（走査が " + std::to_string(core::kMaxJpegScans) +
           " を超えています）。";
  if (errors.refusal == Refusal::CostlyScans)
    return TooLarge(info.image_width, info.image_height, "走査が多く、展開に時間がかかりすぎます");
  const int code = errors.base.msg_code;
  const int parameter = errors.base.msg_parm.i[0];
  if (code == JERR_BAD_PRECISION)
    return std::to_string(parameter) +
           " ビット精度の JPEG には対応していません（8 ビットのものだけ読めます）。";
  if (code == JERR_SOF_UNSUPPORTED) {
    // SOF3, 7, 11 and 15 are lossless; 5 to 7 and 13 to 15 hierarchical.
    char marker[8];
    std::snprintf(marker, sizeof marker, "0x%02X", unsigned(parameter) & 0xFFu);
    const char* kind = (parameter & 3) == 3 ? "可逆圧縮の" : parameter == 0xC8 ? "拡張形式の" : "階層型の";
    return std::string(kind) + " JPEG（SOF " + marker + "）には対応していません。";
  }
  if (code == JERR_CONVERSION_NOTIMPL)
    return "この色の形式の JPEG には対応していません（RGB、YCbCr、グレー、CMYK、YCCK のものだけ読めます）。";
  return std::string("JPEG のデータが壊れています（") + errors.message + "）。";
}

void OnMessage(j_common_ptr info, int level) {
  // Level -1 is a warning about corrupt data; the ones that matter are the
  // decoder padding a file that ended early, and Huffman-coded data that
  // stops at a marker before the picture is complete. Arithmetic-coded data
  // may end so by rule: its encoder leaves out the zero bytes at the end,
  // and the decoder reads zeros past the marker. On a flat picture, or one
  // with a flat bottom, those are nearly all of it, so a scan that ends
  // early is no sign of a cut file.
  if (level >= 0) return;
  const int code = info->err->msg_code;
  const bool arithmetic = info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->arith_code;
  // A bad arithmetic code stops the decoder making anything of the rest of
  // the scan: the picture would be made up from there on.
  if (code == JWRN_JPEG_EOF || (code == JWRN_HIT_MARKER && !arithmetic) || code == JWRN_ARITH_BAD_CODE)
    reinterpret_cast<ErrorManager*>(info->err)->truncated = true;
}

// ---- the cost of the scans ------------------------------------------------------
//
// A file of several scans is decoded scan by scan over the whole picture, and
// a scan costs the blocks of its components whatever data it holds: a few
// bytes of end-of-band runs repeated thousands of times would keep the
// decoder busy for seconds. The progress monitor, called as each row of
// blocks is read, counts the scans and their blocks, and stops the decoder
// (by the error's long jump) once they pass their bounds, or as soon as a
// scan is found cut, before the scans after it are decoded.

struct ScanCounter {
  jpeg_progress_mgr base;
  int scan = 0;
  std::int64_t blocks = 0;
};

[[noreturn]] void Refuse(j_decompress_ptr info, ErrorManager::Refusal why) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  errors->refusal = why;
  std::longjmp(errors->jump, 1);
}

void OnProgress(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  using Refusal = ErrorManager::Refusal;
  if (reinterpret_cast<ErrorManager*>(info->err)->truncated) Refuse(info, Refusal::Cut);
  auto* counter = reinterpret_cast<ScanCounter*>(info->progress);
  if (info->input_scan_number == counter->scan) return;
  counter->scan = info->input_scan_number;
  if (counter->scan > core::kMaxJpegScans) Refuse(info, Refusal::TooManyScans);
  for (int c = 0; c < info->comps_in_scan; ++c) {
    const jpeg_component_info& component = *info->cur_comp_info[c];
    counter->blocks += std::int64_t(component.width_in_blocks) * component.height_in_blocks;
  }
  if (counter->blocks > core::kMaxJpegScanBlocks) Refuse(info, Refusal::CostlyScans);
}

// ---- reading the file -------------------------------------------------------
//
// The library's own stdio source reads 4 KiB at a time, and its Huffman
// decoder takes its slow path whenever fewer than a few kilobytes are left in
// the buffer: on a photo that is most of the time, and costs a tenth or more
// of the decoding. This source reads large blocks and otherwise behaves as
// the stdio source does: an empty file is an error, and a file that ends
// early gets a warning and a made-up end marker.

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

void ReadFrom(j_decompress_ptr info, std::FILE* file, int fd = -1) {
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

std::uint16_t Read16(const JOCTET* p, bool bigEndian) {
  return bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
}

std::uint32_t Read32(const JOCTET* p, bool bigEndian) {
  return bigEndian ? std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                   : std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

// The orientation tag (1 to 8) of the first IFD of an EXIF segment, or 1.
int ExifOrientation(const jpeg_saved_marker_ptr markers) {
  for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 14) continue;
    const JOCTET* d = m->data;
    if (std::memcmp(d, "Exif\0\0", 6) != 0) continue;
    const JOCTET* tiff = d + 6;
    const std::size_t size = m->data_length - 6;
    bool big;
    if (tiff[0] == 'M' && tiff[1] == 'M')
      big = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
      big = false;
    else
      continue;
    const std::uint32_t ifd = Read32(tiff + 4, big);
    if (ifd > size - 2 || ifd < 8) continue;
    const std::uint16_t count = Read16(tiff + ifd, big);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t entry = ifd + 2 + std::size_t{12} * i;
      if (entry + 12 > size) break;
      if (Read16(tiff + entry, big) == 0x0112) {
        const int value = Read16(tiff + entry + 8, big);
        return value >= 1 && value <= 8 ? value : 1;
      }
    }
  }
  return 1;
}

// Not traced for the fuzzers: the loops over every pixel branch on nothing in
// the file, so a fuzzer learns nothing from their comparisons, and tracing
// each one (with the undefined-behaviour checks of every pointer step) would
// make a 16,384-pixel square take longer than a fuzzer's time limit.
#if defined(__clang__)
#define TARVEL_NOT_TRACED __attribute__((no_sanitize("coverage")))
#else
#define TARVEL_NOT_TRACED
#endif

// Adobe writes inverted CMYK: four bytes C, M, Y, K become B, G, R, X.
TARVEL_NOT_TRACED void FromInvertedCmyk(std::uint8_t* px, qsizetype count) {
  for (qsizetype i = 0; i < count; ++i, px += 4) {
    const int c = px[0], m = px[1], yy = px[2], k = px[3];
    px[2] = std::uint8_t(c * k / 255);
    px[1] = std::uint8_t(m * k / 255);
    px[0] = std::uint8_t(yy * k / 255);
    px[3] = 0xFF;
  }
}

// ---- turning the picture upright as it is decoded ------------------------------
//
// A picture with an EXIF orientation other than 1 is read in bands of rows,
// and each band is put straight into its place in the upright picture: no
// second picture-sized copy is made to be turned afterwards. For a quarter
// turn a stored column becomes an upright row, so each upright row gets a
// band's height of neighbouring pixels at a time; the taller the band, the
// fewer scattered writes (16 rows cost half again as much as 64).

// At most 64 rows (a quarter turn then writes 256 neighbouring bytes to each
// upright row per band) and at most 2 MiB, however wide the picture.
constexpr int kBandRows = 64;
constexpr qsizetype kBandBytes = qsizetype{2} << 20;

// Four neighbouring pixels, read and written as one, wherever they lie.
using Pixels4 [[gnu::vector_size(16), gnu::aligned(4), gnu::may_alias]] = std::uint32_t;

Pixels4 Load4(const std::uint32_t* from) { return *reinterpret_cast<const Pixels4*>(from); }
void Store4(std::uint32_t* to, Pixels4 pixels) { *reinterpret_cast<Pixels4*>(to) = pixels; }

constexpr int kForward[4] = {0, 1, 2, 3};
constexpr int kBackward[4] = {3, 2, 1, 0};

// Puts `rows` stored rows from `y0` on (`band`, 32-bit pixels, `stride`
// bytes apart) of a stored picture of `width` × `height` into `upright`.
template <int orientation>
TARVEL_NOT_TRACED void PlaceBandAs(QImage& upright, const std::uint8_t* band, qsizetype stride, int rows,
                                   int y0, int width, int height) {
  std::uint8_t* const bits = upright.bits();
  const qsizetype line = upright.bytesPerLine();
  auto storedRow = [&](int r) { return reinterpret_cast<const std::uint32_t*>(band + r * stride); };
  auto uprightRow = [&](int y) { return reinterpret_cast<std::uint32_t*>(bits + y * line); };
  if (orientation <= 4) {
    // 2 mirrored, 3 upside down, 4 upside down and mirrored back.
    for (int r = 0; r < rows; ++r) {
      const int y = y0 + r;
      const std::uint32_t* from = storedRow(r);
      std::uint32_t* to = uprightRow(orientation == 2 ? y : height - 1 - y);
      if (orientation == 4)
        std::memcpy(to, from, std::size_t(width) * 4);
      else
        std::reverse_copy(from, from + width, to);
    }
    return;
  }
  // A quarter turn: stored column x is upright row x (5, 6) or width-1-x
  // (7, 8); stored row y is upright column y (5, 8) or height-1-y (6, 7).
  //
  // Done four columns at a time, in blocks of 4 × 4 pixels: four stored
  // rows give four runs of four pixels, one to each of four upright rows, so
  // each upright row is written 16 bytes at a time from left to right. One
  // pixel at a time would write four bytes to another upright row, and so to
  // another cache line, for every pixel of the picture.
  const bool columnFollowsRow = orientation == 5 || orientation == 8;
  const bool rowFollowsColumn = orientation <= 6;
  std::uint32_t* const firstRow = uprightRow(rowFollowsColumn ? 0 : width - 1);
  const qsizetype rowStep = (rowFollowsColumn ? line : -line) / 4;
  // Band row r goes to upright column y0+r, or height-1-y0-r; a run of the
  // four band rows from r on starts at the first's column, or at the last's.
  const int firstColumn = columnFollowsRow ? y0 : height - 1 - y0;
  const qsizetype columnStep = columnFollowsRow ? 1 : -1;
  const int runOffset = columnFollowsRow ? 0 : -3;
  // The four band rows of a block, in the order their upright runs go.
  const int(&order)[4] = columnFollowsRow ? kForward : kBackward;
  const int blockRows = rows / 4 * 4;
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    std::uint32_t* const to = firstRow + x * rowStep;
    for (int r = 0; r < blockRows; r += 4) {
      const Pixels4 a = Load4(storedRow(r + order[0]) + x);
      const Pixels4 b = Load4(storedRow(r + order[1]) + x);
      const Pixels4 c = Load4(storedRow(r + order[2]) + x);
      const Pixels4 d = Load4(storedRow(r + order[3]) + x);
      const Pixels4 ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
      const Pixels4 cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
      const Pixels4 ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
      const Pixels4 cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
      std::uint32_t* const run = to + firstColumn + r * columnStep + runOffset;
      Store4(run, __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5));
      Store4(run + rowStep, __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7));
      Store4(run + 2 * rowStep, __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5));
      Store4(run + 3 * rowStep, __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7));
    }
    for (int r = blockRows; r < rows; ++r)
      for (int k = 0; k < 4; ++k) to[k * rowStep + firstColumn + r * columnStep] = storedRow(r)[x + k];
  }
  for (; x < width; ++x) {
    std::uint32_t* const to = firstRow + x * rowStep;
    for (int r = 0; r < rows; ++r) to[firstColumn + r * columnStep] = storedRow(r)[x];
  }
}

// The same, for orientation 2 to 8. Traced, unlike the placing: each
// orientation takes a path of its own, so that a fuzzer keeps an input of each.
void PlaceBand(QImage& upright, const std::uint8_t* band, qsizetype stride, int rows, int y0, int width,
               int height, int orientation) {
  switch (orientation) {
    case 2:
      return PlaceBandAs<2>(upright, band, stride, rows, y0, width, height);
    case 3:
      return PlaceBandAs<3>(upright, band, stride, rows, y0, width, height);
    case 4:
      return PlaceBandAs<4>(upright, band, stride, rows, y0, width, height);
    case 5:
      return PlaceBandAs<5>(upright, band, stride, rows, y0, width, height);
    case 6:
      return PlaceBandAs<6>(upright, band, stride, rows, y0, width, height);
    case 7:
      return PlaceBandAs<7>(upright, band, stride, rows, y0, width, height);
    default:
      return PlaceBandAs<8>(upright, band, stride, rows, y0, width, height);
  }
}

// The decompressor and what its callbacks report, destroyed whichever way
// decoding ends: by returning, by a DecodeError, or by the library's long
// jump back into Decode, which is then turned into a DecodeError. Nothing
// between that jump and its setjmp has a destructor to run: the frames the
// jump leaves are the library's and the reading functions below, whose
// locals are all plain.
struct Decompressor {
  jpeg_decompress_struct info{};  // zeroed, so that destroying it before it is created does nothing
  ErrorManager errors;
  ScanCounter scans{};
  // The picture, kept here rather than in a local of Decode: a long jump may
  // leave the locals changed since setjmp indeterminate, while this struct
  // lives where the library's pointers to it reach.
  QImage image;
  // What a decode of some rows works from: the stored rows to decode with
  // their places among the rows asked for, or the stored columns to keep.
  std::vector<std::pair<int, int>> stored;
  std::vector<int> columns;

  Decompressor() {
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    scans.base.progress_monitor = OnProgress;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // A file that ends early is refused as soon as the decoder reaches its
  // end, before it makes up the rest of the picture.
  void StopIfCut() const {
    if (errors.truncated) throw DecodeError(kCut);
  }
};

// The coefficients of a file of several scans, which is read whole into
// them, two bytes a sample, before the first row comes out.
std::int64_t CoefficientBytes(const jpeg_decompress_struct& info) {
  std::int64_t coefficients = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    const std::int64_t across = RoundUp(component.width_in_blocks, component.h_samp_factor);
    const std::int64_t down = RoundUp(component.height_in_blocks, component.v_samp_factor);
    coefficients += across * down * DCTSIZE2 * std::int64_t(sizeof(JCOEF));
  }
  return coefficients;
}

// Refuses a picture past the limit before anything picture-sized is
// allocated. A file of several scans (progressive ones among them) is read
// whole into its coefficients, two bytes a sample, before the first row
// comes out: those and the picture together must fit within the limit, and
// the library is held to what was counted.
void CheckSize(jpeg_decompress_struct& info) {
  if (!FitsDecodeLimit(info.image_width, info.image_height))
    throw DecodeError(TooLarge(info.image_width, info.image_height));
  if (!jpeg_has_multiple_scans(&info)) return;
  const std::int64_t pixelBytes = std::int64_t(info.image_width) * info.image_height * 4;
  const std::int64_t coefficients = CoefficientBytes(info);
  if (pixelBytes + coefficients > kMaxDecodedBytes)
    throw DecodeError(TooLarge(info.image_width, info.image_height,
                               "プログレッシブ形式などの JPEG は、展開に画像の倍近いメモリが要ります"));
  // The library keeps its picture-sized buffers within what was counted
  // (and a little for its small ones), and fails rather than take more.
  info.mem->max_memory_to_use = long(coefficients + (std::int64_t{32} << 20));
}

// Reads the rows of an upright picture straight into its place.
void ReadRows(Decompressor& d, bool cmyk) {
  jpeg_decompress_struct& info = d.info;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = d.image.scanLine(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
    d.StopIfCut();
    if (cmyk) FromInvertedCmyk(row, int(info.output_width));
  }
}

// Reads the rows in bands and puts each band into its place in the upright
// picture. The band lives in the library's pool, which goes with the
// decoder whichever way this ends.
void ReadBands(Decompressor& d, int orientation, bool cmyk) {
  jpeg_decompress_struct& info = d.info;
  const int width = int(info.output_width), height = int(info.output_height);
  const qsizetype stride = qsizetype(width) * 4;
  const int bandRows = int(std::clamp<qsizetype>(kBandBytes / stride, 1, kBandRows));
  auto* band = static_cast<std::uint8_t*>((*info.mem->alloc_large)(
      reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, std::size_t(stride) * bandRows));
  while (info.output_scanline < info.output_height) {
    const int y0 = int(info.output_scanline);
    const int rows = std::min(bandRows, height - y0);
    while (int(info.output_scanline) < y0 + rows) {
      JSAMPROW row = band + (qsizetype(info.output_scanline) - y0) * stride;
      jpeg_read_scanlines(&info, &row, 1);
      d.StopIfCut();
    }
    if (cmyk) FromInvertedCmyk(band, qsizetype(rows) * width);
    PlaceBand(d.image, band, stride, rows, y0, width, height, orientation);
  }
}

// Reads the header of the file `d` reads, and sets the output up as every
// decode here wants it; the file's EXIF orientation.
int ReadHeader(Decompressor& d) {
  jpeg_decompress_struct& info = d.info;
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX;
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) info.out_color_space = JCS_CMYK;
  return ExifOrientation(info.marker_list);
}

// Decodes the whole picture, at the output size set up, turned upright.
void DecodeUpright(Decompressor& d, int orientation) {
  jpeg_decompress_struct& info = d.info;
  jpeg_start_decompress(&info);
  // A file of several scans has been read to its end by now: a cut one is
  // refused before the picture is allocated.
  d.StopIfCut();
  const int width = int(info.output_width), height = int(info.output_height);
  const bool quarterTurn = orientation >= 5;
  d.image = AllocateImage(quarterTurn ? height : width, quarterTurn ? width : height);
  if (d.image.isNull()) throw DecodeError(core::kMemoryShort);
  const bool cmyk = info.out_color_space == JCS_CMYK;
  if (orientation == 1)
    ReadRows(d, cmyk);
  else
    ReadBands(d, orientation, cmyk);
  jpeg_finish_decompress(&info);
  d.StopIfCut();
}

// Refuses what a decode that holds less than the picture still cannot
// read: a file of one scan needs a few of its rows at a time, whatever its
// size, but a file of several scans is read whole into its coefficients
// first, and is held to the limit of a whole decode.
void CheckCoefficients(jpeg_decompress_struct& info) {
  if (jpeg_has_multiple_scans(&info)) CheckSize(info);
}

// Where upright row `row` of a picture stored as `width` × `height` lies in
// the stored picture: for a turn of at most a half, the stored row that
// holds it and whether it runs backwards; for a quarter turn, the stored
// column that holds it.
int StoredLine(int orientation, int width, int height, int row) {
  if (orientation == 3 || orientation == 4) return height - 1 - row;
  if (orientation == 7 || orientation == 8) return width - 1 - row;
  return row;
}

// The upright column that stored row `storedRow` becomes under a quarter turn.
int UprightColumn(int orientation, int height, int storedRow) {
  return orientation == 5 || orientation == 8 ? storedRow : height - 1 - storedRow;
}

// Skips the stored rows up to `row`.
void SkipTo(Decompressor& d, int row) {
  while (int(d.info.output_scanline) < row) {
    jpeg_skip_scanlines(&d.info, JDIMENSION(row) - d.info.output_scanline);
    d.StopIfCut();
  }
}

void ReadStoredRow(Decompressor& d, std::uint8_t* to, bool cmyk) {
  JSAMPROW row = to;
  jpeg_read_scanlines(&d.info, &row, 1);
  d.StopIfCut();
  if (cmyk) FromInvertedCmyk(to, qsizetype(d.info.output_width));
}

// The upright rows `rows` of a picture turned at most a half: only the
// stored rows that hold them are decoded, the others skipped.
void ReadSomeRows(Decompressor& d, const std::vector<int>& rows, int orientation, bool cmyk) {
  const int width = int(d.info.output_width), height = int(d.info.output_height);
  std::vector<std::pair<int, int>>& stored = d.stored;
  for (std::size_t i = 0; i < rows.size(); ++i)
    stored.emplace_back(StoredLine(orientation, width, height, rows[i]), int(i));
  std::sort(stored.begin(), stored.end());
  for (auto [row, index] : stored) {
    SkipTo(d, row);
    auto* to = reinterpret_cast<std::uint32_t*>(d.image.scanLine(index));
    ReadStoredRow(d, reinterpret_cast<std::uint8_t*>(to), cmyk);
    if (orientation == 2 || orientation == 3) std::reverse(to, to + width);
  }
}

// The upright rows `rows` of a picture turned a quarter: they are stored
// columns, so every stored row is decoded and those columns kept.
void ReadSomeColumns(Decompressor& d, const std::vector<int>& rows, int orientation, bool cmyk) {
  jpeg_decompress_struct& info = d.info;
  const int width = int(info.output_width), height = int(info.output_height);
  std::vector<int>& columns = d.columns;
  for (int row : rows) columns.push_back(StoredLine(orientation, width, height, row));
  auto* line = static_cast<std::uint32_t*>(
      (*info.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, std::size_t(width) * 4));
  while (int(info.output_scanline) < height) {
    const int y = int(info.output_scanline);
    ReadStoredRow(d, reinterpret_cast<std::uint8_t*>(line), cmyk);
    const int x = UprightColumn(orientation, height, y);
    for (std::size_t i = 0; i < columns.size(); ++i)
      reinterpret_cast<std::uint32_t*>(d.image.scanLine(int(i)))[x] = line[columns[i]];
  }
}

// Creates the decompressor over `file` (or, with no file, the descriptor
// `fd`, read by position), reads the header and hands both to `body`, whose
// result it returns. The library's long jump for an error lands here, in the
// frame that stays while `body` runs, and becomes a DecodeError; `body` and
// what it calls keep only plain locals, as the jump runs no destructor.
template <class Body>
auto Decoding(std::FILE* file, int fd, Body body) {
  Decompressor d;
  jpeg_decompress_struct& info = d.info;
  if (setjmp(d.errors.jump)) throw DecodeError(CauseOf(d.errors, info));
  jpeg_create_decompress(&info);
  info.progress = &d.scans.base;
  ReadFrom(&info, file, fd);
  const int orientation = ReadHeader(d);
  return body(d, orientation);
}

}  // namespace

QSize UprightSize(int fd) {
  return Decoding(nullptr, fd, [](Decompressor& d, int orientation) {
    jpeg_decompress_struct& info = d.info;
    CheckCoefficients(info);
    jpeg_calc_output_dimensions(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    return orientation >= 5 ? QSize(height, width) : QSize(width, height);
  });
}

QImage DecodeRows(int fd, const std::vector<int>& rows) {
  return Decoding(nullptr, fd, [&rows](Decompressor& d, int orientation) {
    jpeg_decompress_struct& info = d.info;
    CheckCoefficients(info);
    jpeg_start_decompress(&info);
    d.StopIfCut();
    const int width = int(info.output_width), height = int(info.output_height);
    d.image = QImage(orientation >= 5 ? height : width, int(rows.size()), QImage::Format_RGB32);
    if (d.image.isNull() && !rows.empty()) throw DecodeError(core::kMemoryShort);
    const bool cmyk = info.out_color_space == JCS_CMYK;
    if (orientation >= 5)
      ReadSomeColumns(d, rows, orientation, cmyk);
    else
      ReadSomeRows(d, rows, orientation, cmyk);
    // The rest is decoded too (its entropy only), so that a file broken or
    // cut there is refused as a whole decode refuses it.
    SkipTo(d, height);
    jpeg_finish_decompress(&info);
    d.StopIfCut();
    return std::move(d.image);
  });
}

QImage DecodePreview(int fd, QSize box) {
  return Decoding(nullptr, fd, [box](Decompressor& d, int orientation) mutable {
    jpeg_decompress_struct& info = d.info;
    CheckCoefficients(info);
    if (orientation >= 5) box.transpose();
    // The smallest of the DCT's scales (an eighth to all of it) that is no
    // smaller than the box, or than the picture itself.
    for (int eighths = 1; eighths <= 8; ++eighths) {
      info.scale_num = unsigned(eighths);
      info.scale_denom = 8;
      jpeg_calc_output_dimensions(&info);
      if (int(info.output_width) >= std::min<int>(box.width(), int(info.image_width)) &&
          int(info.output_height) >= std::min<int>(box.height(), int(info.image_height)))
        break;
    }
    DecodeUpright(d, orientation);
    return std::move(d.image);
  });
}

QImage Decode(std::FILE* file) {
  return Decoding(file, -1, [](Decompressor& d, int orientation) {
    CheckSize(d.info);
    DecodeUpright(d, orientation);
    return std::move(d.image);
  });
}

}  // namespace picture::jpeg
