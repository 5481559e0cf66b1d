/*
 * Decodes a JPEG stream into an upright 32-bit QImage with libjpeg. Decode reads the header,
 * checks the size, takes the orientation from the EXIF data, reads the rows straight into the
 * image and turns the result at the end. Fatal library errors come back to Decode by a long jump
 * through ErrorManager and leave it as DecodeError. A file that ended early is refused too, though
 * the library itself would pad it.
 */
#include "platform/jpeg.h"

// clang-format off
#include <csetjmp>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <QTransform>
#include <cstring>

#include "platform/limits.h"

namespace platform::jpeg {

namespace {

// `base` must stay the first member: the callbacks get only a pointer to it and cast that to the
// whole struct.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool truncated = false;
  // Kept here rather than in a local: a long jump may leave locals changed
  // since setjmp indeterminate, while this struct is only reached by pointer.
  QImage image;
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  // Level -1 is a warning about corrupt data; the one that matters is the
  // decoder padding a file that ended early.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
    reinterpret_cast<ErrorManager*>(info->err)->truncated = true;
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
    // The 14 bytes are the six of the Exif mark and the eight of the TIFF header read below.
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
    // `size` is at least 8 here, so size - 2 cannot wrap; the check leaves room for the two-byte
    // entry count.
    if (ifd > size - 2 || ifd < 8) continue;
    const std::uint16_t count = Read16(tiff + ifd, big);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Entries of 12 bytes follow the count: with ifd 8, entry 1 starts at 8 + 2 + 12 = 22.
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

QImage Upright(const QImage& image, int orientation) {
  switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.transformed(QTransform().rotate(180));
    case 4: return image.mirrored(false, true);
    // Turning clockwise and then mirroring left to right swaps the axes: the pixel at (x, y) ends
    // at (y, x).
    case 5: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.transformed(QTransform().rotate(-90)).mirrored(true, false);
    case 8: return image.transformed(QTransform().rotate(-90));
    default: return image;
  }
}

}  // namespace

QImage Decode(std::FILE* file) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    throw DecodeError(std::string("JPEG のデータが壊れています（") + errors.message + "）。");
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  // Must come before jpeg_read_header, which otherwise skips the segment and leaves no orientation
  // to find.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  // The header alone gives the size, so a picture over the limit is refused before its pixels are
  // allocated.
  if (!FitsDecodeLimit(info.image_width, info.image_height)) {
    const std::string size = std::to_string(info.image_width) + " × " + std::to_string(info.image_height);
    jpeg_destroy_decompress(&info);
    throw DecodeError("画像が大きすぎます（" + size + " ピクセル）。");
  }
  const int orientation = ExifOrientation(info.marker_list);
  info.out_color_space = JCS_EXT_BGRX;
  // The library does not turn CMYK into RGB, so such pixels are read as four bytes each, which fit
  // the same rows, and are converted below.
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) info.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&info);
  errors.image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
  QImage& image = errors.image;
  if (image.isNull()) {
    jpeg_destroy_decompress(&info);
    throw DecodeError("メモリが足りません。");
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.scanLine(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (info.out_color_space == JCS_CMYK) {
    // Adobe writes inverted CMYK; the pixels are four bytes C, M, Y, K.
    for (int y = 0; y < image.height(); ++y) {
      auto* px = reinterpret_cast<std::uint8_t*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x, px += 4) {
        const int c = px[0], m = px[1], yy = px[2], k = px[3];
        // With inverted values a product gives the light that is left: c = 200 and k = 128 give
        // red 200 * 128 / 255 = 100. All four bytes are read first because they are overwritten in
        // place.
        px[2] = std::uint8_t(c * k / 255);
        px[1] = std::uint8_t(m * k / 255);
        px[0] = std::uint8_t(yy * k / 255);
        px[3] = 0xFF;
      }
    }
  }
  const bool truncated = errors.truncated;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // Finishing may still run into the early end, so the flag is tested again after it.
  if (truncated || errors.truncated) throw DecodeError("JPEG ファイルが途中で切れています。");
  return Upright(std::move(errors.image), orientation);
}

}  // namespace platform::jpeg
