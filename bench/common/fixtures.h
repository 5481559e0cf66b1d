#pragma once
// The files the benchmarks work on, made once under $TMPDIR/tarvel-bench (or
// /tmp/tarvel-bench) and kept: each folder is complete once its hidden
// marker exists, so an interrupted run starts that folder over.

#include <functional>
#include <string>
#include <string_view>

namespace bench {

// The folder that holds every fixture.
std::string Root();

// Makes the fixture folder `name` under Root() once: `fill` writes its
// entries, then a hidden marker says the folder is complete. Returns its path.
std::string Fixture(const std::string& name, const std::function<void(const std::string&)>& fill);
// An empty file, a file holding `bytes`, and a folder (which may exist
// already).
void Touch(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
void MakeFolder(const std::string& path);
// printf(format, n), for numbered names.
std::string Numbered(const char* format, int n);

// A folder holding two copies of a camera-like 24-megapixel JPEG (6000 ×
// 4000, quality 90, 4:2:0), "photo-a.jpg" and "photo-b.jpg", with nothing
// else: the picture list shows exactly those two rows.
std::string PhotoFolder();
inline constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000;

// The same photo as a phone stores a portrait: the pixels as the sensor
// read them and an EXIF orientation of 6 (turn a quarter right to show), in
// "portrait-a.jpg" and "portrait-b.jpg". Upright it is 4000 × 6000.
std::string PortraitFolder();

// A folder like PhotoFolder's of 12,000 × 8,400 (100 megapixels) photos,
// "photo-a.jpg" and "photo-b.jpg", and one holding "photo.jpg" alone, of
// 20,000 × 20,000 (400 megapixels).
std::string Photo100Folder();
std::string Photo400Folder();
inline constexpr int kPhoto100Width = 12000, kPhoto100Height = 8400;
inline constexpr int kPhoto400Side = 20000;

// A folder of 20,000 pictures by their names, of all four kinds.
std::string AllPicturesFolder();
// A folder of 100,000 files, 10,000 of them pictures by their names.
std::string ManyFilesFolder();
// A folder of 10,000 subfolders.
std::string ManyFoldersFolder();
// An empty folder: the working folder for start-up and the save target.
std::string EmptyFolder();

// Writes a JPEG of width × height with photo-like content (smooth shading,
// texture and sensor-like noise) at the given quality, 4:2:0 subsampled.
void WritePhoto(const std::string& path, int width, int height, int quality);

}  // namespace bench
