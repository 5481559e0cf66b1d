#pragma once
// Helpers for files and folders, for the suites of every layer: fixture
// files written and read, the names in a folder, the working folder for a
// while, and a guard that drops root's powers so that permissions mean what
// they mean for a user. Qt Core only.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace testing {

void WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);
// Appends `v` as `bytes` little-endian bytes (file fixtures written by hand).
void PutLittleEndian(QByteArray& out, std::uint32_t v, int bytes);

// Lists the names in a folder (including dot files), sorted.
std::vector<std::string> FolderNames(const QString& folder);

// While alive, the process acts with an ordinary user's rights (when it runs
// as root): read-only files and folders then refuse writes as they would for
// the program's users.
class Unprivileged {
 public:
  Unprivileged();
  ~Unprivileged();

 private:
  bool dropped_ = false;
};

// The working folder while it lives; the previous one comes back afterwards.
class InFolder {
 public:
  explicit InFolder(const QString& folder) : previous_(QDir::currentPath()) { QDir::setCurrent(folder); }
  ~InFolder() { QDir::setCurrent(previous_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  QString previous_;
};

// A temporary folder that is the process's working folder while it lives:
// its path is canonical and an ordinary user may enter it (for tests that
// drop root's powers); the previous working folder comes back afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const QString& Path() const { return path_; }

 private:
  QTemporaryDir dir_;
  QString path_;
  QString previous_;
};

}  // namespace testing
