/*
 * Reads and writes whole fixture files, and changes the process's effective user or working folder
 * while a guard object lives. Failed writes and guard set-up throw. ReadBytes instead returns
 * empty bytes for a file it cannot open, just as for an empty one.
 */
#include "common/filesystem.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

#include <QFile>
#include <algorithm>
#include <stdexcept>

namespace testing {

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write fixture " + path.toStdString());
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void PutLittleEndian(QByteArray& out, std::uint32_t v, int bytes) {
  // Lowest byte first: 0x0428 in 2 bytes gives 28 04. `bytes` may be at most 4, the width of `v`.
  for (int i = 0; i < bytes; ++i) out.append(char(v >> (8 * i) & 0xFF));
}

std::vector<std::string> FolderNames(const QString& folder) {
  std::vector<std::string> names;
  for (const QString& n : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
    names.push_back(n.toStdString());
  std::sort(names.begin(), names.end());
  return names;
}

Unprivileged::Unprivileged() {
  if (::geteuid() == 0) {
    // The group goes first, as a process without root may no longer change it; the destructor
    // regains the user first.
    if (::setegid(65534) != 0 || ::seteuid(65534) != 0) throw std::runtime_error("cannot drop root");
    dropped_ = true;
  }
}

Unprivileged::~Unprivileged() {
  if (dropped_) {
    // A test that cannot become root again would run on with the wrong rights.
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
  }
}

ScratchFolder::ScratchFolder() : previous_(QDir::currentPath()) {
  if (!dir_.isValid()) throw std::runtime_error("cannot make a temporary folder");
  path_ = QDir(dir_.path()).canonicalPath();
  ::chmod(path_.toLocal8Bit().constData(), 0755);
  if (!QDir::setCurrent(path_)) throw std::runtime_error("cannot enter " + path_.toStdString());
}

// Leaves the folder before dir_, destroyed after this body, removes it.
ScratchFolder::~ScratchFolder() { QDir::setCurrent(previous_); }

}  // namespace testing
