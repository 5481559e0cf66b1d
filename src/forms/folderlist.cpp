#include "forms/folderlist.h"

#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "core/error.h"
#include "files/folder.h"
#include "files/order.h"
#include "forms/dispatch.h"
#include "forms/form.h"
#include "forms/listview.h"

namespace forms {

using detail::IndentDelegate;
using detail::ListView;
using detail::NameModel;
using files::Normalise;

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
    std::vector<std::string> subfolders =
        files::ReadFolder(target, S_IFDIR, [](std::string_view) { return true; });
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
    const std::string prefix = target == "/" ? "/" : target + "/";
    rows.reserve(rows.size() + subfolders.size());
    for (const std::string& name : subfolders) rows.push_back(prefix + name);
    names.insert(names.end(), std::make_move_iterator(subfolders.begin()),
                 std::make_move_iterator(subfolders.end()));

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
  } catch (const core::Error&) {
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

}  // namespace forms
