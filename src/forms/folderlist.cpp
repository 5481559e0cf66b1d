#include "forms/folderlist.h"

#include <sys/stat.h>

#include <QKeyEvent>
#include <algorithm>
#include <utility>

#include "core/error.h"
#include "core/paths.h"
#include "files/folder.h"
#include "files/order.h"
#include "forms/description.h"
#include "forms/dispatch.h"
#include "forms/following.h"
#include "forms/listview.h"

namespace forms {

using core::IsFolder;
using detail::IndentDelegate;
using detail::ListView;
using detail::NameModel;
using files::Normalise;

struct FolderList::Impl {
  explicit Impl(ListView* v) : view(v), model(new NameModel(v, true)) {}
  ListView* view;
  NameModel* model;
  std::string path;
  std::vector<std::string> ancestors;  // the open rows' paths: the root down to `path`

  // Reads `target` and shows it; returns whether the path changed. Throws
  // Error, leaving the list as it was.
  bool Load(const std::string& target) {
    std::vector<std::string> subfolders = files::ReadFolder(target)->Names(S_IFDIR);
    files::SortNames(subfolders);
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
    names.reserve(names.size() + subfolders.size());
    names.insert(names.end(), std::make_move_iterator(subfolders.begin()),
                 std::make_move_iterator(subfolders.end()));

    const bool changed = target != path;
    path = target;
    ancestors = std::move(rows);
    model->Reset(std::move(names), open);
    ShowCurrent();
    return changed;
  }

  // The full path of a row.
  std::string Entry(std::size_t row) const {
    if (row < ancestors.size()) return ancestors[row];
    return (path == "/" ? "/" : path + "/") + model->Names()[row];
  }

  void ShowCurrent() {
    const QModelIndex index = model->index(int(ancestors.size()) - 1);
    view->setCurrentIndex(index);
    view->scrollTo(index);
  }
};

FolderList::FolderList(QWidget* parent, const ControlDesc& desc)
    : Control(new ListView(parent), desc), impl_(std::make_unique<Impl>(static_cast<ListView*>(Widget()))) {
  impl_->view->setModel(impl_->model);
  impl_->view->setItemDelegate(new IndentDelegate(impl_->view));

  auto open = [this](int row) {
    if (row < 0 || row >= impl_->model->rowCount({})) return;
    const std::string target = impl_->Entry(std::size_t(row));
    Raise([&] {
      // A folder shown that has gone since takes the list to what is left of
      // its path, whichever row was opened below it.
      if (!IsFolder(target)) detail::RequireShownFolder(this, impl_->path, {});
      SetPath(target);
    });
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
  } catch (const core::Error&) {
    // A working folder that cannot be read shows only its ancestors.
    impl_->Show(Normalise("."), {});
  }
}

FolderList::~FolderList() = default;

std::string FolderList::Path() const { return impl_->path; }

void FolderList::SetPath(const std::string& path) {
  if (impl_->Load(Normalise(path)))
    Raise(Change);
  else
    detail::ReadAgain(impl_->path);
}

void FolderList::Refresh() { impl_->Load(impl_->path); }

std::vector<std::string> FolderList::Entries() const {
  std::vector<std::string> entries;
  for (std::size_t row = 0; row < impl_->model->Names().size(); ++row) entries.push_back(impl_->Entry(row));
  return entries;
}

namespace detail {

void RequireShownFolder(FolderList* folders, const std::string& shown,
                        const std::function<void(const std::string&)>& openInstead) {
  if (IsFolder(shown)) return;
  const std::string folder = shown;  // NOLINT(performance-unnecessary-copy-initialization): `shown` is the
                                     // list's own path, which opening the nearest changes
  const std::string nearest = files::NearestFolder(folder);
  if (folders) {
    folders->SetPath(nearest);
  } else if (openInstead) {
    openInstead(nearest);
  }
  core::Fail("フォルダーを開く", folder,
             "フォルダーが見つかりません（削除されたか、名前が変わったか、ドライブが取り外されました）。");
}

}  // namespace detail

}  // namespace forms
