// Writes the metafiles made to cost (hostile_metafiles.h), each just past
// what the reader allows, as the metafile fuzzers' regression inputs:
//
//   build-fuzz/make_hostile_metafiles fuzz/corpus/metafile
//
// The full-size files (47,000 fonts, three wide zigzags of 65,535 points, a
// file of 400 MiB) are made by the benchmark that picks them
// (bench_pictures --memory=metafile-fonts and the like).

#include "hostile_metafiles.h"
#include "regression_inputs.h"

int main(int argc, char** argv) {
  return hostile::WriteRegressionInputs(argc, argv, "make_hostile_metafiles",
                                        {
                                            {"regress-fonts-of-unknown-faces.wmf", hostile::ManyFonts(2100)},
                                            {"regress-wide-pen-zigzag.wmf", hostile::ThickPens(1, 8000, 40)},
                                        });
}
