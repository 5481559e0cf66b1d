#pragma once
// The files made to cost a pick all they can, written by the fuzzers' own
// generators (fuzz/costly.h, fuzz/hostile_metafiles.h, fuzz/hostile_jpegs.h)
// into fixture folders (fixtures.h), so that every driver that picks them
// picks the same files: the pick path alone (bench_pictures --memory=CASE)
// and the real window (bench_window --costly=CASE).

#include <string>

namespace bench {

// The costliest GIF and run-length bitmaps, 65,535 pixels square:
// "strings.gif", "runs8.bmp" and "runs4.bmp".
std::string CostlyFolder();
// The metafiles made to cost: "fonts.wmf", "thick-pens.wmf", "400mib.wmf".
std::string HostileMetafileFolder();
// The JPEGs made to cost, named as in kCostlyCases.
std::string HostileJpegFolder();

// One file made to cost, under the name the benchmarks give its case.
struct CostlyCase {
  const char* name;         // the case, as bench/compare names it
  std::string (*folder)();  // the fixture folder that holds the file
  const char* file;         // the file's name in it
};

inline constexpr CostlyCase kCostlyCases[] = {
    {"gif-longest-strings", CostlyFolder, "strings.gif"},
    {"rle8-longest-runs", CostlyFolder, "runs8.bmp"},
    {"rle4-longest-runs", CostlyFolder, "runs4.bmp"},
    {"metafile-fonts", HostileMetafileFolder, "fonts.wmf"},
    {"metafile-thick-pens", HostileMetafileFolder, "thick-pens.wmf"},
    {"metafile-400mib", HostileMetafileFolder, "400mib.wmf"},
    {"jpeg-arithmetic-grey", HostileJpegFolder, "grey.jpg"},
    {"jpeg-arithmetic-420-restarts", HostileJpegFolder, "420-restarts.jpg"},
    {"jpeg-arithmetic-cmyk-turned", HostileJpegFolder, "cmyk-restarts-turned.jpg"},
    {"jpeg-512-scans", HostileJpegFolder, "512-scans.jpg"},
    {"jpeg-512-scans-markers", HostileJpegFolder, "512-scans-markers.jpg"},
    {"jpeg-progressive-10300", HostileJpegFolder, "progressive-10300.jpg"},
    {"jpeg-progressive-cmyk", HostileJpegFolder, "progressive-cmyk-9450.jpg"},
    {"jpeg-segments-1gib", HostileJpegFolder, "segments-1gib.jpg"},
};

// The case named `name`, or nullptr when no case has that name. Its file is
// made, with the rest of its folder, when its folder() is first asked for.
const CostlyCase* FindCostlyCase(const std::string& name);

}  // namespace bench
