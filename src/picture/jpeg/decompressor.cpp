#include "picture/jpeg/decompressor.h"

#include "picture/jpeg/exif.h"

namespace picture::jpeg::detail {

int ReadHeader(Decompressor& d) {
  jpeg_decompress_struct& info = d.info;
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX;
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) info.out_color_space = JCS_CMYK;
  return ExifOrientation(info.marker_list);
}

}  // namespace picture::jpeg::detail
