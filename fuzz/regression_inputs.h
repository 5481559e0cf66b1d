#pragma once
// What the tools that write the files made to cost as regression inputs
// (make_hostile_metafiles, make_hostile_jpegs) share: their command line and
// the writing.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <utility>
#include <vector>

namespace hostile {

// Writes each of `files` (a name and its bytes) into the folder the command
// line `argc`, `argv` of the tool `tool` names; the tool's exit status.
inline int WriteRegressionInputs(int argc, char** argv, const char* tool,
                                 const std::vector<std::pair<const char*, QByteArray>>& files) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", tool);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (const auto& [name, bytes] : files) {
    QFile file(folder + "/" + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
      std::fprintf(stderr, "%s: cannot write %s\n", tool, qPrintable(file.fileName()));
      return 1;
    }
  }
  return 0;
}

}  // namespace hostile
