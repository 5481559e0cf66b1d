// Writes the JPEGs made to cost (hostile_jpegs.h) that are small, as the
// picture loader's fuzzer's regression inputs (a pick of each is bounded;
// the JPEG fuzzer's whole decode of a 10,300² one is not meant to be):
//
//   build-fuzz/make_hostile_jpegs fuzz/corpus/picture
//
// The large ones (the restart markers of 512 scans, 256 MiB, and a file of
// 1 GiB of APP1 segments) are made by the benchmark that picks them
// (bench_pictures --memory=jpeg-512-scans-markers and the like).

#include "hostile_jpegs.h"
#include "regression_inputs.h"

int main(int argc, char** argv) {
  return hostile::WriteRegressionInputs(
      argc, argv, "make_hostile_jpegs",
      {
          {"regress-hostile-arithmetic-grey-65500.jpg", hostile::ArithmeticNoData(65500, {0x11})},
          {"regress-hostile-arithmetic-420-restarts.jpg",
           hostile::ArithmeticNoData(65500, {0x22, 0x11, 0x11}, 1)},
          {"regress-hostile-arithmetic-cmyk-restarts-turned.jpg",
           hostile::ArithmeticNoData(65500, {0x11, 0x11, 0x11, 0x11}, 1, 6)},
          {"regress-hostile-progressive-512-scans-restarts.jpg",
           hostile::ProgressiveNoData(4096, {0x11}, 511, 1)},
          {"regress-hostile-progressive-65-scans.jpg", hostile::ProgressiveNoData(4096, {0x11}, 64)},
          {"regress-hostile-progressive-10300.jpg", hostile::ProgressiveNoData(10300, {0x11, 0x11, 0x11}, 1)},
          {"regress-hostile-progressive-cmyk-9450.jpg",
           hostile::ProgressiveNoData(9450, {0x11, 0x11, 0x11, 0x11}, 1)},
      });
}
