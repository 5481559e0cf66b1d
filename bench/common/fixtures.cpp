/*
 * Builds the benchmarks' input files once and hands back their folder on later calls. The folder
 * functions pass Fixture a name and a fill callback; Fixture makes the directories, runs the
 * callback and creates the marker last. An exception on the way leaves the marker absent, so the
 * next call fills the folder again over whatever is there.
 */
#include "fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace bench {

void MakeFolder(const std::string& path) {
  // Makes one level only, so the parent must exist. EEXIST is accepted because a refill after an
  // interrupted run finds its folders already there.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot make " + path);
}

void Touch(const std::string& path) {
  // O_TRUNC empties a file left by an earlier attempt, and O_CLOEXEC keeps the descriptor out of
  // programs started meanwhile.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot make " + path);
  ::close(fd);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The order matters: fclose runs before the result of the write is looked at, so a short write
  // still closes the file, and an error that shows only when the buffer is flushed counts too.
  if (!f || std::fclose(f) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

std::string Fixture(const std::string& name, const std::function<void(const std::string&)>& fill) {
  const std::string folder = Root() + "/" + name;
  const std::string marker = folder + "/.complete";
  if (::access(marker.c_str(), F_OK) == 0) return folder;
  MakeFolder(Root());
  MakeFolder(folder);
  std::fprintf(stderr, "making %s ...\n", folder.c_str());
  fill(folder);
  // Must stay last: once the marker exists, later calls return at the check above without looking
  // at the contents.
  Touch(marker);
  return folder;
}

std::string Numbered(const char* format, int n) {
  // Holds 63 characters and the terminator; snprintf cuts a longer name short. The format must
  // take exactly one int.
  char name[64];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

namespace {

void Copy(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!in || !out) throw std::runtime_error("cannot copy " + from);
  std::vector<char> buffer(1 << 20);
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
    std::fwrite(buffer.data(), 1, n, out);
  std::fclose(in);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + to);
}

}  // namespace

std::string Root() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvel-bench";
}

void WritePhoto(const std::string& path, int width, int height, int quality) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // Set before jpeg_create_compress, which can already report errors. The standard handler ends
  // the process on a fatal error instead of throwing.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Reads in_color_space, so that is set first; it also sets a default quality, so
  // jpeg_set_quality has to follow.
  jpeg_set_defaults(&info);  // 4:2:0, as cameras write
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);

  // Shading and texture from a few waves per axis (tables, not a sine per
  // pixel), and noise from a hash of the position.
  auto wave = [](int n, double a, double b) {
    std::vector<float> t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) t[std::size_t(i)] = float(std::sin(i * a + b));
    return t;
  };
  // The wavelength is 2π / a: across the width about 4,830, 300 and 37 pixels, for broad shading,
  // texture and fine texture.
  const auto x1 = wave(width, 0.0013, 0.3), x2 = wave(width, 0.021, 1.1), x3 = wave(width, 0.17, 0.7);
  const auto y1 = wave(height, 0.0017, 0.9), y2 = wave(height, 0.026, 0.2), y3 = wave(height, 0.13, 2.0);
  std::vector<JSAMPLE> row(std::size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps, and the hash depends on x and y alone, so each run gives the
      // same noise.
      std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u;
      h ^= h >> 15;
      h *= 0x2C1B3C6Du;
      h ^= h >> 12;
      // The low five bits give 0 to 31, so the noise runs from -17.6 to 16.5.
      const float noise = float(int(h & 31) - 16) * 1.1f;
      const float shade = 60.0f * x1[std::size_t(x)] * y1[std::size_t(y)];
      const float texture =
          22.0f * x2[std::size_t(x)] * y2[std::size_t(y)] + 9.0f * x3[std::size_t(x)] * y3[std::size_t(y)];
      // Red, the widest channel, stays between 11.4 and 227.5 (120 + 60 + 22 + 9 + 16.5). The
      // clamp below matters if these amplitudes grow, since a value past 255 would wrap in
      // JSAMPLE.
      const float v[3] = {120.0f + shade + texture + noise, 110.0f + 0.8f * shade - texture + noise,
                          100.0f - 0.5f * shade + 0.5f * texture + noise};
      for (int c = 0; c < 3; ++c)
        row[std::size_t(x) * 3 + std::size_t(c)] =
            JSAMPLE(std::lround(std::fmin(255.0f, std::fmax(0.0f, v[c]))));
    }
    // One row at a time keeps only a row of pixels here: 60,000 bytes at a width of 20,000.
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Writes the buffered rest of the image through `file`, so it comes before fclose.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
}

std::string PhotoFolder() {
  return Fixture("photo-24mp", [](const std::string& folder) {
    WritePhoto(folder + "/photo-a.jpg", kPhotoWidth, kPhotoHeight, 90);
    Copy(folder + "/photo-a.jpg", folder + "/photo-b.jpg");
  });
}

std::string Photo100Folder() {
  return Fixture("photo-100mp", [](const std::string& folder) {
    WritePhoto(folder + "/photo-a.jpg", kPhoto100Width, kPhoto100Height, 90);
    Copy(folder + "/photo-a.jpg", folder + "/photo-b.jpg");
  });
}

std::string Photo400Folder() {
  return Fixture("photo-400mp", [](const std::string& folder) {
    WritePhoto(folder + "/photo.jpg", kPhoto400Side, kPhoto400Side, 90);
  });
}

std::string PortraitFolder() {
  return Fixture("portrait-24mp", [](const std::string& folder) {
    // Makes the photo fixture first if it is missing; the nested Fixture call works on a folder of
    // its own.
    std::ifstream in(PhotoFolder() + "/photo-a.jpg", std::ios::binary);
    const std::string photo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An APP1 segment holding only the orientation tag, right after the
    // start marker.
    std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    const std::string segment = std::string("Exif\0\0", 6) + tiff;
    // The length field counts its own two bytes but not the marker: 6 + 26 + 2 = 34, stored high
    // byte first as 0x00 0x22. Appending it as chars keeps the zero byte.
    const std::size_t length = segment.size() + 2;
    const std::string marker = std::string("\xFF\xE1") + char(length >> 8) + char(length & 0xFF);
    // The first two bytes are the start marker; the compressed data is copied unchanged, so only
    // the orientation differs.
    const std::string rotated = photo.substr(0, 2) + marker + segment + photo.substr(2);
    for (const char* name : {"/portrait-a.jpg", "/portrait-b.jpg"}) {
      std::ofstream out(folder + name, std::ios::binary);
      out.write(rotated.data(), std::streamsize(rotated.size()));
      if (!out) throw std::runtime_error("cannot write " + folder + name);
    }
  });
}

std::string AllPicturesFolder() {
  return Fixture("pictures-20000", [](const std::string& folder) {
    const char* const pictures[] = {"IMG_%05d.JPG", "img_%05d.jpg", "scan%05d.bmp", "Anim%05d.gif",
                                    "clip%05d.wmf"};
    for (int i = 0; i < 20000; ++i) Touch(folder + "/" + Numbered(pictures[i % 5], i));
  });
}

std::string ManyFilesFolder() {
  return Fixture("files-100000", [](const std::string& folder) {
    // One name in ten is a picture, in all four kinds and in both cases, as
    // cameras and scanners name them; the others come close to matching.
    const char* const pictures[] = {"IMG_%05d.JPG", "img_%05d.jpg", "scan%05d.bmp", "Anim%05d.gif",
                                    "clip%05d.wmf"};
    const char* const others[] = {"DSC%05d.RAW",  "notes%05d.txt", "IMG_%05d.xmp",
                                  "data%05d.bin", "page%05d.html", "log%05d",
                                  "%05d.jpeg",    "song%05d.mp3",  "IMG_%05d.JPG.bak"};
    // Picture indexes are multiples of 10, so i % 5 would be 0 for each; i / 10 steps through the
    // patterns instead. 10 gives "img_00010.jpg", and 13 takes others[2], "IMG_00013.xmp".
    for (int i = 0; i < 100000; ++i)
      Touch(folder + "/" + Numbered(i % 10 == 0 ? pictures[(i / 10) % 5] : others[i % 10 - 1], i));
  });
}

std::string ManyFoldersFolder() {
  return Fixture("folders-10000", [](const std::string& folder) {
    for (int i = 0; i < 10000; ++i)
      MakeFolder(folder + "/" + Numbered(i % 2 ? "Album %05d" : "album-%05d", i));
  });
}

std::string EmptyFolder() {
  // The folder still holds the hidden marker.
  return Fixture("empty", [](const std::string&) {});
}

}  // namespace bench
