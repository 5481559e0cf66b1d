/*
 * Reads the header, then sets the output colour space, since jpeg_read_header fills in its own
 * default.
 */
#include "picture/jpeg/decompressor.h"

#include "picture/jpeg/input.h"

namespace picture::jpeg::detail {

int ReadHeader(Decompressor& d) {
  jpeg_decompress_struct& info = d.info;
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX;
  // The library converts neither of these to RGB.
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) info.out_color_space = JCS_CMYK;
  return ExifOrientationRead(&info);
}

}  // namespace picture::jpeg::detail
