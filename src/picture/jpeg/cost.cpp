#include "picture/jpeg/cost.h"

#include <cstdint>

#include "core/limits.h"
#include "core/stop.h"
#include "picture/decode.h"
#include "picture/jpeg/coefficients.h"
#include "picture/jpeg/errors.h"

namespace picture::jpeg::detail {

using core::FitsDecodeLimit;
using core::kMaxDecodedBytes;

// A file of several scans is decoded scan by scan over the whole picture, and
// a scan costs the blocks of its components whatever data it holds: a few
// bytes of end-of-band runs repeated thousands of times would keep the
// decoder busy for seconds. The progress monitor, called as each row of
// blocks is read, counts the scans and what their blocks cost, and stops the
// decoder (by the error's long jump) as soon as a scan starts that would pass
// the bound, before its work is done, or as soon as a scan is found cut,
// before the scans after it are decoded.

namespace {

// What a scan's work costs, in units of about 7.5 ns (the budget,
// core::kMaxJpegScanBlocks, is about a second of them), as a pick spends
// it. Measured on files that hold no data at all, which cost the most a
// block can cost beyond what its bytes hold: a block of a Huffman-coded scan
// costs two (a band of no data repeated over 8,192² takes 13 ns a block,
// the coefficient store taking back each row), a block of an
// arithmetic-coded scan eight (about 55 ns, the decoder reading zeros past
// the end of its data, as the standard has it do), and a restart, which
// resets the decoder, two more. A 100-megapixel progressive photo costs
// about 25 million, and an arithmetic-coded one 100 million (its data takes
// 4.8 s of its own); a picture of one scan of 65,500² reading zeros
// (536 million, 3.7 s) is refused before it starts.
constexpr std::int64_t kHuffmanBlock = 2;
constexpr std::int64_t kArithmeticBlock = 8;
constexpr std::int64_t kRestart = 2;

// What the scan the decoder has just started costs.
std::int64_t ScanCost(const jpeg_decompress_struct& info) {
  std::int64_t blocks = 0;
  for (int c = 0; c < info.comps_in_scan; ++c) {
    const jpeg_component_info& component = *info.cur_comp_info[c];
    blocks += std::int64_t(component.width_in_blocks) * component.height_in_blocks;
  }
  std::int64_t cost = blocks * (info.arith_code ? kArithmeticBlock : kHuffmanBlock);
  if (info.restart_interval) {
    const std::int64_t units =
        info.comps_in_scan == 1 ? blocks : std::int64_t(info.MCUs_per_row) * info.MCU_rows_in_scan;
    cost += (units + info.restart_interval - 1) / info.restart_interval * kRestart;
  }
  return cost;
}

std::int64_t RoundUp(std::int64_t n, std::int64_t multiple) {
  return (n + multiple - 1) / multiple * multiple;
}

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

}  // namespace

void OnProgress(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  using Refusal = ErrorManager::Refusal;
  if (core::StopRequested()) Refuse(info, Refusal::Stopped);
  if (reinterpret_cast<ErrorManager*>(info->err)->truncated) Refuse(info, Refusal::Cut);
  auto* counter = reinterpret_cast<ScanCounter*>(info->progress);
  if (info->input_scan_number == counter->scan) return;
  counter->scan = info->input_scan_number;
  if (counter->scan > core::kMaxJpegScans) Refuse(info, Refusal::TooManyScans);
  counter->blocks += ScanCost(*info);
  if (counter->blocks > core::kMaxJpegScanBlocks) Refuse(info, Refusal::CostlyScans);
}

// A file of several scans (progressive ones among them) is read whole into
// its coefficients, two bytes a sample, before the first row comes out:
// those and the picture together must fit within the limit, and the
// library is held to what was counted.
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

void CheckPickStore(const jpeg_decompress_struct& info) {
  if (CoefficientStore::Bytes(info, std::vector<bool>(std::size_t(info.total_iMCU_rows), false)) >
      kMaxPickBytes)
    throw DecodeError(TooLarge(info.image_width, info.image_height));
}

void CheckCoefficients(jpeg_decompress_struct& info) {
  if (jpeg_has_multiple_scans(&info)) CheckSize(info);
}

}  // namespace picture::jpeg::detail
