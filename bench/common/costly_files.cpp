/*
 * Writes inputs that are expensive to decode, one set per fixture folder, and looks up a case in
 * the header's table by name. A lookup writes nothing; a folder is filled when its function is
 * first called. Where a generator reports failure by its result, that becomes an exception, so
 * Fixture does not mark the folder complete.
 */
#include "costly_files.h"

#include <QByteArray>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "costly.h"
#include "fixtures.h"
#include "hostile_jpegs.h"
#include "hostile_metafiles.h"

namespace bench {

namespace {

// Borrows the bytes, so the array must outlive the view: a temporary passed inside a WriteFile
// call lives until that call has returned.
std::string_view View(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

}  // namespace

std::string CostlyFolder() {
  return Fixture("costly", [](const std::string& folder) {
    WriteFile(folder + "/strings.gif", fuzz::LongestStringsGif(65535, 65535));
    WriteFile(folder + "/runs8.bmp", fuzz::LongestRunsBitmap(8, 65535, 65535));
    WriteFile(folder + "/runs4.bmp", fuzz::LongestRunsBitmap(4, 65535, 65535));
  });
}

std::string HostileMetafileFolder() {
  return Fixture("hostile-metafiles", [](const std::string& folder) {
    WriteFile(folder + "/fonts.wmf", View(hostile::ManyFonts(47000)));
    WriteFile(folder + "/thick-pens.wmf", View(hostile::ThickPens(3, 65535, 40)));
    if (!hostile::WriteLongEscape(folder + "/400mib.wmf", std::int64_t{400} << 20))
      throw std::runtime_error("cannot write " + folder + "/400mib.wmf");
  });
}

std::string HostileJpegFolder() {
  // A folder marked complete is not filled again, so changed contents reach a machine that already
  // has it only under a new folder name.
  return Fixture("hostile-jpegs-2", [](const std::string& folder) {
    WriteFile(folder + "/grey.jpg", View(hostile::ArithmeticNoData(65500, {0x11})));
    WriteFile(folder + "/420-restarts.jpg", View(hostile::ArithmeticNoData(65500, {0x22, 0x11, 0x11}, 1)));
    WriteFile(folder + "/cmyk-restarts-turned.jpg",
              View(hostile::ArithmeticNoData(65500, {0x11, 0x11, 0x11, 0x11}, 1, 6)));
    WriteFile(folder + "/512-scans.jpg", View(hostile::ProgressiveNoData(4096, {0x11}, 511, 1)));
    WriteFile(folder + "/512-scans-markers.jpg", View(hostile::ProgressiveRestartMarkers(4096, 511)));
    WriteFile(folder + "/progressive-10300.jpg",
              View(hostile::ProgressiveNoData(10300, {0x11, 0x11, 0x11}, 1)));
    WriteFile(folder + "/progressive-cmyk-9450.jpg",
              View(hostile::ProgressiveNoData(9450, {0x11, 0x11, 0x11, 0x11}, 1)));
    const QByteArray small = hostile::ArithmeticNoData(64, {0x11});
    if (!hostile::WriteWithSegments(folder + "/segments-1gib.jpg", small, (std::int64_t{1} << 30) - 4096))
      throw std::runtime_error("cannot write " + folder + "/segments-1gib.jpg");
  });
}

const CostlyCase* FindCostlyCase(const std::string& name) {
  // By reference, because the address returned must be that of the table's entry, not of a loop
  // copy.
  for (const CostlyCase& c : kCostlyCases)
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace bench
