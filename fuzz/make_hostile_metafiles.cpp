// Writes the metafiles made to cost (hostile_metafiles.h), each just past
// what the reader allows, as the metafile fuzzers' regression inputs:
//
//   build-fuzz/make_hostile_metafiles fuzz/corpus/metafile
//
// The full-size files (47,000 fonts, three wide zigzags of 65,535 points, a
// file of 400 MiB) are made by the benchmark that picks them
// (bench_pictures --memory=metafile-fonts and the like).

#include <QByteArray>
#include <QFile>
#include <cstdio>

#include "hostile_metafiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_hostile_metafiles FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const std::pair<const char*, QByteArray> files[] = {
      {"regress-fonts-of-unknown-faces.wmf", hostile::ManyFonts(2100)},
      {"regress-wide-pen-zigzag.wmf", hostile::ThickPens(1, 8000, 40)},
  };
  for (const auto& [name, bytes] : files) {
    QFile file(folder + "/" + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
      std::fprintf(stderr, "make_hostile_metafiles: cannot write %s\n", qPrintable(file.fileName()));
      return 1;
    }
  }
  return 0;
}
