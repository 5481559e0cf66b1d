/*
 * Compresses rows from a callback into a JPEG in memory, one scanline at a time, through libjpeg.
 */
#include "common/jpeg_writer.h"

#include <cstdlib>

namespace testing {

QByteArray EncodeJpeg(int width, int height, int components, J_COLOR_SPACE space,
                      const std::function<void(int y, std::vector<unsigned char>& row)>& fill,
                      const std::function<void(jpeg_compress_struct&)>& adjust) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = space;
  // The defaults depend on the colour space, so that is set first; adjust comes after them or they
  // would overwrite its changes.
  jpeg_set_defaults(&info);
  if (adjust) adjust(info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(std::size_t(width) * std::size_t(components));
  while (info.next_scanline < info.image_height) {
    fill(int(info.next_scanline), row);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  // libjpeg allocated this buffer and leaves it to the caller, so it is copied here and freed
  // below.
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

}  // namespace testing
