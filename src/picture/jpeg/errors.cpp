#include "picture/jpeg/errors.h"

#include <cstdio>

#include "core/limits.h"
#include "picture/decode.h"

namespace picture::jpeg::detail {

[[noreturn]] void OnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

std::string CauseOf(const ErrorManager& errors, const jpeg_decompress_struct& info) {
  using Refusal = ErrorManager::Refusal;
  if (errors.refusal == Refusal::Cut) return kCut;
  if (errors.refusal == Refusal::TooManyScans)
    return "JPEG のデータが壊れています（走査が " + std::to_string(core::kMaxJpegScans) +
           " を超えています）。";
  if (errors.refusal == Refusal::CostlyScans)
    return TooLarge(info.image_width, info.image_height, "展開に時間がかかりすぎます");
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

[[noreturn]] void Refuse(j_decompress_ptr info, ErrorManager::Refusal why) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  errors->refusal = why;
  std::longjmp(errors->jump, 1);
}

}  // namespace picture::jpeg::detail
