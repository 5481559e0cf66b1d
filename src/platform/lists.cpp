#include "platform/lists.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QListView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/form.h"
#include "platform/picture.h"

namespace platform {

namespace {

constexpr const char* kReadingFolder = "フォルダーの読み込み";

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
    case ENAMETOOLONG: return "フォルダーの名前が長すぎます。";
    case ELOOP: return "シンボリックリンクが循環しています。";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます。";
    case ENOMEM: return "メモリが足りません。";
    case ESTALE:
    case ENOTCONN: return "ネットワーク上のフォルダーとの接続が切れています。";
    default: return std::string("フォルダーを読めません（") + std::strerror(error) + "）。";
  }
}

// Reads the names of a folder's entries of one kind (S_IFREG or S_IFDIR),
// leaving out every name that begins with a dot, and keeping those `accept`
// takes. The file system's entry type decides the kind; only symbolic links
// (followed) and entries of unknown type are looked up, and only once
// `accept` has taken their names. Throws Error.
template <class Accept>
std::vector<std::string> ReadFolder(const std::string& folder, mode_t kind, Accept accept) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) throw Error(kReadingFolder, detail::DisplayName(folder), FolderCause(errno));
  const unsigned char wanted = kind == S_IFDIR ? DT_DIR : DT_REG;
  std::vector<std::string> names;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) {
      error = errno;
      break;
    }
    if (d->d_name[0] == '.') continue;
    const unsigned char type = d->d_type;
    if (type != wanted && type != DT_LNK && type != DT_UNKNOWN) continue;
    const std::string_view name(d->d_name);
    if (!accept(name)) continue;
    if (type != wanted) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), d->d_name, &st, 0) != 0 || (st.st_mode & S_IFMT) != kind) continue;
    }
    names.emplace_back(name);
  }
  ::closedir(dir);
  if (error != 0) throw Error(kReadingFolder, detail::DisplayName(folder), FolderCause(error));
  return names;
}

// ---- names: matching and order ---------------------------------------------

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The position after the character that starts at `at`: a UTF-8 sequence as
// a whole, any other byte alone.
std::size_t NextCharacter(std::string_view s, std::size_t at) {
  ++at;
  if (static_cast<unsigned char>(s[at - 1]) >= 0xC0)
    for (int i = 0; i < 3 && at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80; ++i) ++at;
  return at;
}

// A file pattern as Windows reads one: "*" any characters, "?" exactly one,
// everything else itself, letters without regard to case.
bool Matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      resume = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n = NextCharacter(name, n);
    } else if (p < pattern.size() && FoldAscii(pattern[p]) == FoldAscii(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Let the last "*" take one more character and try again from there.
      p = star;
      n = resume = NextCharacter(name, resume);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// One pattern of a file list's Pattern. Most are "*" and an ending
// ("*.jpg"), which are checked as endings.
struct FilePattern {
  std::string text;
  bool ending;  // "*" followed by no other "*" or "?"

  explicit FilePattern(std::string p)
      : text(std::move(p)), ending(text.size() > 1 && text[0] == '*' && text.find_first_of("*?", 1) == std::string::npos) {}

  bool Matches(std::string_view name) const {
    if (!ending) return platform::Matches(text, name);
    const std::size_t n = text.size() - 1;
    if (name.size() < n) return false;
    const std::string_view end = name.substr(name.size() - n);
    for (std::size_t i = 0; i < n; ++i)
      if (FoldAscii(text[i + 1]) != FoldAscii(end[i])) return false;
    return true;
  }
};

// "*.bmp; *.gif" as its patterns; "*.*" means every file, as it does on
// Windows, and so does an empty pattern.
std::vector<FilePattern> SplitPattern(const std::string& pattern) {
  std::vector<FilePattern> patterns;
  std::stringstream in(pattern);
  for (std::string p; std::getline(in, p, ';');) {
    const auto first = p.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    p = p.substr(first, p.find_last_not_of(' ') - first + 1);
    patterns.emplace_back(p == "*.*" ? "*" : p);
  }
  if (patterns.empty()) patterns.emplace_back("*");
  return patterns;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Sorts names as the lists show them: by their case-folded text, then by
// their bytes so that the order is total. Names in ASCII fold letter by
// letter; the others go through Unicode's case folding.
void SortNames(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::uint32_t>> keys(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    std::string& key = keys[i].first;
    keys[i].second = std::uint32_t(i);
    if (IsAscii(name)) {
      key.resize(name.size());
      std::transform(name.begin(), name.end(), key.begin(), FoldAscii);
    } else {
      key = QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded().toStdString();
    }
  }
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    const int c = a.first.compare(b.first);
    return c != 0 ? c < 0 : names[a.second] < names[b.second];
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const auto& key : keys) sorted.push_back(std::move(names[key.second]));
  names = std::move(sorted);
}

QString Shown(std::string_view name) { return QString::fromUtf8(name.data(), qsizetype(name.size())); }

// ---- the views -------------------------------------------------------------

constexpr int kDepthRole = Qt::UserRole;

// The rows of a list: names in the file system's bytes, turned into text
// only for the rows the view draws. Rows before `open` are folders shown
// open (the folder list's ancestors and current folder), one step deeper
// each; the rest are one step deeper than the last of those.
class NameModel final : public QAbstractListModel {
 public:
  NameModel(QObject* parent, bool folders) : QAbstractListModel(parent), folders_(folders) {
    if (folders_) {
      openIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
      closedIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    }
  }

  void Reset(std::vector<std::string> names, int open = 0) {
    beginResetModel();
    names_ = std::move(names);
    open_ = open;
    endResetModel();
  }
  const std::vector<std::string>& Names() const { return names_; }

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(names_.size()); }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= int(names_.size())) return {};
    const int row = index.row();
    switch (role) {
      case Qt::DisplayRole: return Shown(names_[std::size_t(row)]);
      case Qt::DecorationRole:
        if (folders_) return row < open_ ? openIcon_ : closedIcon_;
        return {};
      case kDepthRole: return std::min(row, open_);
      default: return {};
    }
  }

 private:
  std::vector<std::string> names_;
  int open_ = 0;
  bool folders_;
  QIcon openIcon_, closedIcon_;
};

// Draws each folder indented by its depth, as a tree of the open path.
class IndentDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    indented.rect.setLeft(option.rect.left() + kStep * index.data(kDepthRole).toInt());
    QStyledItemDelegate::paint(painter, indented, index);
  }

 private:
  static constexpr int kStep = 8;
};

// A list view whose owner sees each key before the view acts on it, and on
// which the user can move the selection but never take it away (Ctrl+click
// and Ctrl+Space would otherwise leave no row selected).
class ListView final : public QListView {
 public:
  explicit ListView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
  }

  // Returns true when it has dealt with the key itself.
  std::function<bool(QKeyEvent*)> beforeKey;

  // No current row, and none is made current when the view takes the focus:
  // the first key then selects the first row.
  void ClearCurrent() { setCurrentIndex(QModelIndex()); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (beforeKey && beforeKey(event)) return;
    QListView::keyPressEvent(event);
  }

  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override {
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) return QItemSelectionModel::NoUpdate;
    return command;
  }
};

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

}  // namespace

// ---- DriveList -------------------------------------------------------------

namespace {

std::string& MountTable() {
  static std::string file;
  return file;
}

bool RealFileSystem(const std::string& type, const std::string& source) {
  // File systems that live on no local device but hold the user's files.
  static const char* const remote[] = {"nfs",  "nfs4",       "cifs",     "smb3", "smbfs",
                                       "9p",   "fuse.sshfs", "virtiofs", "zfs",  "ceph"};
  for (const char* t : remote)
    if (type == t) return true;
  return source.rfind("/dev/", 0) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Under(const std::string& path, const char* root) {
  const std::size_t n = std::strlen(root);
  return path.compare(0, n, root) == 0 && (path.size() == n || path[n] == '/');
}

// Undoes the octal escapes the kernel writes for spaces and the like.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out.push_back(char(std::stoi(s.substr(i + 1, 3), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The roots of the mounted volumes: "/" first, then the others sorted.
std::vector<std::string> MountedVolumes() {
  std::vector<std::string> volumes{"/"};
  std::ifstream mounts(MountTable().empty() ? "/proc/self/mountinfo" : MountTable());
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options, field;
    fields >> id >> parent >> device >> root >> point >> options;
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    fields >> type >> source;
    point = Unescape(point);
    if (point == "/" || !RealFileSystem(type, source)) continue;
    if (Under(point, "/proc") || Under(point, "/sys") || Under(point, "/dev") || Under(point, "/snap")) continue;
    if (!IsFolder(point)) continue;  // a file bound over another, as containers do
    if (std::find(volumes.begin(), volumes.end(), point) == volumes.end()) volumes.push_back(point);
  }
  SortNames(volumes);
  const auto root = std::find(volumes.begin(), volumes.end(), "/");
  std::rotate(volumes.begin(), root, root + 1);
  return volumes;
}

// The volume among `volumes` that holds `path`: the longest root that is a
// whole-component prefix of it.
std::size_t VolumeOf(const std::vector<std::string>& volumes, const std::string& path) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < volumes.size(); ++i)
    if (Under(path, volumes[i].c_str()) && volumes[i].size() > volumes[best].size()) best = i;
  return best;
}

// A drop-down that reads the volumes again each time it opens, so that a
// disk plugged in since shows.
class DriveBox final : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> beforePopup;

 protected:
  void showPopup() override {
    if (beforePopup) beforePopup();
    QComboBox::showPopup();
  }
};

}  // namespace

struct DriveList::Impl {
  explicit Impl(DriveBox* b) : box(b) {}
  DriveBox* box;
  std::vector<std::string> volumes;
  int chosen = 0;

  // Makes `index` the choice and raises Change; if Change fails, the choice
  // goes back to the volume the folder list still shows.
  void Choose(DriveList& list, int index) {
    box->setCurrentIndex(index);
    if (index == chosen) return;
    const int previous = chosen;
    chosen = index;
    Raise([&] {
      try {
        if (list.Change) list.Change();
      } catch (...) {
        chosen = previous;
        box->setCurrentIndex(previous);
        throw;
      }
    });
  }
};

DriveList::DriveList(QWidget* parent, const ControlDesc& desc)
    : Control(new DriveBox(parent), desc), impl_(new Impl(static_cast<DriveBox*>(Widget()))) {
  Refresh();
  impl_->chosen = int(VolumeOf(impl_->volumes, Normalise(".")));
  impl_->box->setCurrentIndex(impl_->chosen);
  impl_->box->beforePopup = [this] { Refresh(); };
  QObject::connect(impl_->box, &QComboBox::activated, [this](int index) { impl_->Choose(*this, index); });
}

DriveList::~DriveList() { delete impl_; }

std::string DriveList::Drive() const { return impl_->volumes.at(std::size_t(impl_->chosen)); }

void DriveList::SetDrive(const std::string& path) {
  impl_->Choose(*this, int(VolumeOf(impl_->volumes, Normalise(path))));
}

std::vector<std::string> DriveList::Volumes() const { return impl_->volumes; }

void DriveList::Refresh() {
  const std::string current = impl_->volumes.empty() ? std::string() : Drive();
  std::vector<std::string> volumes = MountedVolumes();
  if (volumes == impl_->volumes) return;
  impl_->volumes = std::move(volumes);
  const QSignalBlocker block(impl_->box);
  const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon);
  impl_->box->clear();
  for (const std::string& v : impl_->volumes) impl_->box->addItem(icon, Shown(v));
  const auto found = std::find(impl_->volumes.begin(), impl_->volumes.end(), current);
  impl_->chosen = found == impl_->volumes.end() ? 0 : int(found - impl_->volumes.begin());
  impl_->box->setCurrentIndex(impl_->chosen);
}

std::string VolumeRoot(const std::string& path) {
  const std::vector<std::string> volumes = MountedVolumes();
  return volumes[VolumeOf(volumes, Normalise(path))];
}

namespace detail {
void SetMountTable(const std::string& file) { MountTable() = file; }
}  // namespace detail

// ---- FolderList ------------------------------------------------------------

struct FolderList::Impl {
  explicit Impl(ListView* v) : view(v), model(new NameModel(v, true)) {}
  ListView* view;
  NameModel* model;
  std::string path;
  std::vector<std::string> entries;  // full paths, in list order
  int current = 0;                   // the row of the open folder

  // Reads `target` and shows it; returns whether the path changed. Throws
  // Error, leaving the list as it was.
  bool Load(const std::string& target) {
    std::vector<std::string> subfolders = ReadFolder(target, S_IFDIR, [](std::string_view) { return true; });
    SortNames(subfolders);
    return Show(target, std::move(subfolders));
  }

  // Shows `target` with its ancestors above it and its subfolders below.
  bool Show(const std::string& target, std::vector<std::string> subfolders) {
    std::vector<std::string> rows{"/"}, names{"/"};
    for (std::size_t start = 1; start < target.size();) {
      const std::size_t slash = std::min(target.find('/', start), target.size());
      rows.push_back(target.substr(0, slash));
      names.push_back(target.substr(start, slash - start));
      start = slash + 1;
    }
    const int open = int(rows.size());
    const std::string prefix = target == "/" ? "/" : target + "/";
    rows.reserve(rows.size() + subfolders.size());
    for (const std::string& name : subfolders) rows.push_back(prefix + name);
    names.insert(names.end(), std::make_move_iterator(subfolders.begin()), std::make_move_iterator(subfolders.end()));

    const bool changed = target != path;
    path = target;
    entries = std::move(rows);
    current = open - 1;
    model->Reset(std::move(names), open);
    ShowCurrent();
    return changed;
  }

  void ShowCurrent() {
    const QModelIndex index = model->index(current);
    view->setCurrentIndex(index);
    view->scrollTo(index);
  }
};

FolderList::FolderList(QWidget* parent, const ControlDesc& desc)
    : Control(new ListView(parent), desc), impl_(new Impl(static_cast<ListView*>(Widget()))) {
  impl_->view->setModel(impl_->model);
  impl_->view->setItemDelegate(new IndentDelegate(impl_->view));

  auto open = [this](int row) {
    if (row < 0 || row >= int(impl_->entries.size())) return;
    const std::string target = impl_->entries[std::size_t(row)];
    Raise([&] { SetPath(target); });
    impl_->ShowCurrent();  // back on the open folder, should opening have failed
  };
  QObject::connect(impl_->view, &QAbstractItemView::doubleClicked,
                   [open](const QModelIndex& index) { open(index.row()); });
  impl_->view->beforeKey = [this, open](QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    open(impl_->view->currentIndex().row());
    return true;
  };

  try {
    impl_->Load(Normalise("."));
  } catch (const Error&) {
    // A working folder that cannot be read shows only its ancestors.
    impl_->Show(Normalise("."), {});
  }
}

FolderList::~FolderList() { delete impl_; }

std::string FolderList::Path() const { return impl_->path; }

void FolderList::SetPath(const std::string& path) {
  if (impl_->Load(Normalise(path))) Raise(Change);
}

void FolderList::Refresh() { impl_->Load(impl_->path); }

std::vector<std::string> FolderList::Entries() const { return impl_->entries; }

// ---- FileList --------------------------------------------------------------

struct FileList::Impl {
  explicit Impl(ListView* v) : view(v), model(new NameModel(v, false)) {}
  ListView* view;
  NameModel* model;
  std::string path;
  std::string pattern;
  int selected = -1;   // the selected row as Click last reported it
  bool quiet = false;  // the list itself is changing the selection

  std::vector<std::string> Read(const std::string& folder, const std::string& withPattern) const {
    const std::vector<FilePattern> patterns = SplitPattern(withPattern);
    std::vector<std::string> names = ReadFolder(folder, S_IFREG, [&](std::string_view name) {
      return std::any_of(patterns.begin(), patterns.end(), [&](const FilePattern& p) { return p.Matches(name); });
    });
    SortNames(names);
    return names;
  }

  void Show(std::vector<std::string> names) {
    const bool wasQuiet = std::exchange(quiet, true);
    model->Reset(std::move(names));
    view->ClearCurrent();
    selected = -1;
    quiet = wasQuiet;
  }

  int SelectedRow() const {
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
  }
};

FileList::FileList(QWidget* parent, const ControlDesc& desc)
    : Control(new ListView(parent), desc), impl_(new Impl(static_cast<ListView*>(Widget()))) {
  impl_->pattern = *desc.pattern ? desc.pattern : "*.*";
  impl_->view->setModel(impl_->model);
  impl_->view->beforeKey = [this](QKeyEvent* event) {
    if (KeyDown) {
      const int code = KeyCode(event), shift = ShiftState(event);
      Raise([&] { KeyDown(code, shift); });
    }
    return false;
  };
  // The selection moves with the current row, after it: a mouse press first
  // makes the row current, then selects it.
  QObject::connect(impl_->view->selectionModel(), &QItemSelectionModel::selectionChanged, [this] {
    const int row = impl_->SelectedRow();
    if (row == impl_->selected) return;
    impl_->selected = row;
    if (!impl_->quiet) Raise(Click);
  });
  try {
    SetPath(".");
  } catch (const Error&) {
    impl_->path = Normalise(".");
  }
}

FileList::~FileList() { delete impl_; }

std::string FileList::Path() const { return impl_->path; }

void FileList::SetPath(const std::string& path) {
  const std::string folder = Normalise(path);
  std::vector<std::string> names = impl_->Read(folder, impl_->pattern);
  impl_->path = folder;
  impl_->Show(std::move(names));
}

std::string FileList::Pattern() const { return impl_->pattern; }

void FileList::SetPattern(const std::string& pattern) {
  std::vector<std::string> names = impl_->Read(impl_->path, pattern);
  impl_->pattern = pattern;
  impl_->Show(std::move(names));
}

std::string FileList::FileName() const {
  const int row = impl_->selected;
  return row >= 0 ? impl_->model->Names()[std::size_t(row)] : std::string();
}

int FileList::ListCount() const { return int(impl_->model->Names().size()); }
std::string FileList::List(int index) const { return impl_->model->Names().at(std::size_t(index)); }
int FileList::ListIndex() const { return impl_->selected; }

void FileList::SetListIndex(int index) {
  if (index < -1 || index >= ListCount() || index == ListIndex()) return;
  const bool wasQuiet = std::exchange(impl_->quiet, true);
  if (index < 0) {
    impl_->view->ClearCurrent();
  } else {
    const QModelIndex row = impl_->model->index(index);
    impl_->view->setCurrentIndex(row);
    impl_->view->scrollTo(row);
  }
  impl_->quiet = wasQuiet;
  impl_->selected = impl_->SelectedRow();
  Raise(Click);
}

}  // namespace platform
