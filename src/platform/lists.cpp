#include "platform/lists.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/error.h"
#include "platform/form.h"
#include "platform/picture.h"

namespace platform {

namespace {

std::string WorkingFolder() {
  std::string buffer(4096, '\0');
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// An absolute path with "." and ".." taken out and no doubled or trailing
// separator (but "/" for the root). Symbolic links are kept as named.
std::string Normalise(const std::string& path) {
  const std::string absolute = !path.empty() && path[0] == '/' ? path : WorkingFolder() + "/" + path;
  std::vector<std::string> parts;
  std::stringstream in(absolute);
  for (std::string part; std::getline(in, part, '/');) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

std::string FolderCause(int error) {
  switch (error) {
    case ENOENT: return "フォルダーが見つかりません。";
    case ENOTDIR: return "フォルダーではありません。";
    case EACCES:
    case EPERM: return "フォルダーを読む権限がありません。";
    case EIO: return "装置が準備できていないか、ディスクから読めません。";
    case ENOMEDIUM: return "装置にディスクが入っていません。";
    default: return std::strerror(error);
  }
}

struct Entry {
  std::string name;  // the file system's bytes
  bool folder;
};

// Reads a folder's names, leaving out "." and "..". Throws Error.
std::vector<Entry> ReadFolder(const std::string& folder, const char* operation) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) throw Error(operation, detail::DisplayName(folder), FolderCause(errno));
  std::vector<Entry> entries;
  errno = 0;
  while (dirent* d = ::readdir(dir)) {
    if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0))) continue;
    bool folderEntry = d->d_type == DT_DIR;
    bool regular = d->d_type == DT_REG;
    if (d->d_type == DT_UNKNOWN || d->d_type == DT_LNK) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), d->d_name, &st, 0) == 0) {
        folderEntry = S_ISDIR(st.st_mode);
        regular = S_ISREG(st.st_mode);
      }
    }
    if (folderEntry || regular) entries.push_back({d->d_name, folderEntry});
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) throw Error(operation, detail::DisplayName(folder), FolderCause(error));
  return entries;
}

// Names in the order the lists show them: without regard to case, then by bytes.
bool NameBefore(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

QString Shown(const std::string& name) { return QString::fromUtf8(name.data(), qsizetype(name.size())); }

// Windows key codes, as the KeyDown event reports them.
int KeyCode(const QKeyEvent* event) {
  const int key = event->key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return key & 0xFFFF;
  }
}

int ShiftState(const QKeyEvent* event) {
  const Qt::KeyboardModifiers m = event->modifiers();
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

class KeyList : public QListWidget {
 public:
  using QListWidget::QListWidget;
  std::function<void(QKeyEvent*)> beforeKey;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (beforeKey) beforeKey(event);
    QListWidget::keyPressEvent(event);
  }
};

}  // namespace

// ---- DriveList -------------------------------------------------------------

namespace {

bool RealFileSystem(const std::string& type, const std::string& source) {
  static const char* const network[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs", "virtiofs"};
  for (const char* t : network)
    if (type == t) return true;
  return source.rfind("/dev/", 0) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Undoes the octal escapes the kernel writes for spaces and the like.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() + 0 && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out.push_back(char(std::stoi(s.substr(i + 1, 3), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::vector<std::string> MountedVolumes() {
  std::vector<std::string> volumes{"/"};
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options, field;
    fields >> id >> parent >> device >> root >> point >> options;
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    fields >> type >> source;
    point = Unescape(point);
    if (point == "/" || !RealFileSystem(type, source) || !IsFolder(point)) continue;
    if (point.rfind("/proc", 0) == 0 || point.rfind("/sys", 0) == 0 || point.rfind("/dev", 0) == 0) continue;
    if (std::find(volumes.begin(), volumes.end(), point) == volumes.end()) volumes.push_back(point);
  }
  std::sort(volumes.begin() + 1, volumes.end(), NameBefore);
  return volumes;
}

// The volume among `volumes` that holds `path`: the longest root that is a
// whole-component prefix of it.
std::size_t VolumeOf(const std::vector<std::string>& volumes, const std::string& path) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < volumes.size(); ++i) {
    const std::string& v = volumes[i];
    if (path.rfind(v, 0) == 0 && (path.size() == v.size() || path[v.size()] == '/') &&
        v.size() > volumes[best].size())
      best = i;
  }
  return best;
}

}  // namespace

struct DriveList::Impl {
  QComboBox* box;
  std::vector<std::string> volumes;
  int chosen = 0;
};

DriveList::DriveList(QWidget* parent, const ControlDesc& desc)
    : Control(new QComboBox(parent), desc), impl_(new Impl{static_cast<QComboBox*>(Widget())}) {
  Refresh();
  impl_->chosen = int(VolumeOf(impl_->volumes, Normalise(".")));
  impl_->box->setCurrentIndex(impl_->chosen);
  QObject::connect(impl_->box, &QComboBox::activated, [this](int index) {
    if (index == impl_->chosen) return;
    const int previous = impl_->chosen;
    impl_->chosen = index;
    Raise([&] {
      try {
        if (Change) Change();
      } catch (...) {
        // The volume could not be opened: the list goes back to the one the
        // folder list still shows.
        impl_->chosen = previous;
        impl_->box->setCurrentIndex(previous);
        throw;
      }
    });
  });
}

DriveList::~DriveList() { delete impl_; }

std::string DriveList::Drive() const { return impl_->volumes.at(std::size_t(impl_->chosen)); }

void DriveList::SetDrive(const std::string& path) {
  const int index = int(VolumeOf(impl_->volumes, Normalise(path)));
  impl_->box->setCurrentIndex(index);
  if (index == impl_->chosen) return;
  impl_->chosen = index;
  Raise(Change);
}

std::vector<std::string> DriveList::Volumes() const { return impl_->volumes; }

void DriveList::Refresh() {
  const std::string current = impl_->volumes.empty() ? std::string() : Drive();
  impl_->volumes = MountedVolumes();
  const QSignalBlocker block(impl_->box);
  impl_->box->clear();
  for (const std::string& v : impl_->volumes) impl_->box->addItem(Shown(v));
  const auto found = std::find(impl_->volumes.begin(), impl_->volumes.end(), current);
  impl_->chosen = found == impl_->volumes.end() ? 0 : int(found - impl_->volumes.begin());
  impl_->box->setCurrentIndex(impl_->chosen);
}

std::string VolumeRoot(const std::string& path) {
  const std::vector<std::string> volumes = MountedVolumes();
  return volumes[VolumeOf(volumes, Normalise(path))];
}

// ---- FolderList ------------------------------------------------------------

struct FolderList::Impl {
  KeyList* list;
  std::string path;
  std::vector<std::string> entries;  // full paths, in list order
  int current = 0;                   // the row of the open folder
};

FolderList::FolderList(QWidget* parent, const ControlDesc& desc)
    : Control(new KeyList(parent), desc), impl_(new Impl{static_cast<KeyList*>(Widget())}) {
  impl_->list->setSelectionMode(QAbstractItemView::SingleSelection);
  auto open = [this](int row) {
    if (row < 0 || row >= int(impl_->entries.size())) return;
    const std::string target = impl_->entries[std::size_t(row)];
    Raise([&] { SetPath(target); });
  };
  QObject::connect(impl_->list, &QListWidget::itemActivated,
                   [this, open](QListWidgetItem* item) { open(impl_->list->row(item)); });
  impl_->path = Normalise(".");
  try {
    Refresh();
  } catch (const Error&) {
    // A working folder that cannot be read shows only its ancestors.
  }
}

FolderList::~FolderList() { delete impl_; }

std::string FolderList::Path() const { return impl_->path; }

void FolderList::SetPath(const std::string& path) {
  const std::string target = Normalise(path);
  std::vector<Entry> entries = ReadFolder(target, "フォルダーの読み込み");
  const bool changed = target != impl_->path;
  impl_->path = target;

  std::vector<std::string> rows;
  std::size_t start = 1;
  rows.push_back("/");
  while (start < target.size()) {
    const std::size_t slash = target.find('/', start);
    const std::size_t end = slash == std::string::npos ? target.size() : slash;
    rows.push_back(target.substr(0, end));
    start = end + 1;
  }
  const int current = int(rows.size()) - 1;
  std::vector<std::string> subfolders;
  for (Entry& e : entries)
    if (e.folder && e.name[0] != '.') subfolders.push_back(std::move(e.name));
  std::sort(subfolders.begin(), subfolders.end(), NameBefore);

  const QSignalBlocker block(impl_->list);
  impl_->list->clear();
  for (int i = 0; i < int(rows.size()); ++i) {
    const std::string& row = rows[std::size_t(i)];
    const std::string name = i == 0 ? "/" : row.substr(row.rfind('/') + 1);
    impl_->list->addItem(QString(i * 2, ' ') + Shown(name));
  }
  const std::string prefix = target == "/" ? "/" : target + "/";
  const QString indent(int(rows.size()) * 2, ' ');
  for (const std::string& name : subfolders) {
    rows.push_back(prefix + name);
    impl_->list->addItem(indent + Shown(name));
  }
  impl_->entries = std::move(rows);
  impl_->current = current;
  impl_->list->setCurrentRow(current);
  if (changed) Raise(Change);
}

void FolderList::Refresh() {
  const std::string path = impl_->path;
  const auto saved = Change;
  Change = nullptr;
  try {
    SetPath(path);
  } catch (...) {
    Change = saved;
    throw;
  }
  Change = saved;
}

std::vector<std::string> FolderList::Entries() const { return impl_->entries; }

// ---- FileList --------------------------------------------------------------

struct FileList::Impl {
  KeyList* list;
  std::string path;
  std::string pattern;
  std::vector<std::string> names;
};

FileList::FileList(QWidget* parent, const ControlDesc& desc)
    : Control(new KeyList(parent), desc), impl_(new Impl{static_cast<KeyList*>(Widget())}) {
  impl_->pattern = *desc.pattern ? desc.pattern : "*.*";
  impl_->list->setSelectionMode(QAbstractItemView::SingleSelection);
  impl_->list->setUniformItemSizes(true);
  impl_->list->beforeKey = [this](QKeyEvent* event) {
    if (!KeyDown) return;
    const int code = KeyCode(event), shift = ShiftState(event);
    Raise([&] { KeyDown(code, shift); });
  };
  QObject::connect(impl_->list, &QListWidget::currentRowChanged, [this](int) { Raise(Click); });
  try {
    SetPath(".");
  } catch (const Error&) {
  }
}

FileList::~FileList() { delete impl_; }

std::string FileList::Path() const { return impl_->path; }

void FileList::SetPath(const std::string& path) {
  const std::string folder = Normalise(path);
  std::vector<Entry> entries = ReadFolder(folder, "フォルダーの読み込み");
  std::vector<std::string> patterns;
  std::stringstream in(impl_->pattern);
  for (std::string p; std::getline(in, p, ';');)
    if (!p.empty()) patterns.push_back(p == "*.*" ? "*" : p);
  std::vector<std::string> names;
  for (Entry& e : entries) {
    if (e.folder || e.name[0] == '.') continue;
    for (const std::string& p : patterns) {
      if (::fnmatch(p.c_str(), e.name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) {
        names.push_back(std::move(e.name));
        break;
      }
    }
  }
  std::sort(names.begin(), names.end(), NameBefore);

  impl_->path = folder;
  impl_->names = std::move(names);
  const QSignalBlocker block(impl_->list);
  impl_->list->clear();
  QStringList shown;
  shown.reserve(qsizetype(impl_->names.size()));
  for (const std::string& n : impl_->names) shown.push_back(Shown(n));
  impl_->list->addItems(shown);
  impl_->list->setCurrentRow(-1);
}

std::string FileList::Pattern() const { return impl_->pattern; }
void FileList::SetPattern(const std::string& pattern) {
  impl_->pattern = pattern;
  SetPath(impl_->path);
}

std::string FileList::FileName() const {
  const int row = impl_->list->currentRow();
  return row >= 0 && row < int(impl_->names.size()) ? impl_->names[std::size_t(row)] : std::string();
}

int FileList::ListCount() const { return int(impl_->names.size()); }
std::string FileList::List(int index) const { return impl_->names.at(std::size_t(index)); }
int FileList::ListIndex() const { return impl_->list->currentRow(); }

void FileList::SetListIndex(int index) {
  if (index < -1 || index >= ListCount() || index == ListIndex()) return;
  {
    const QSignalBlocker block(impl_->list);
    impl_->list->setCurrentRow(index);
  }
  Raise(Click);
}

}  // namespace platform
