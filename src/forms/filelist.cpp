#include "forms/filelist.h"

#include <sys/stat.h>

#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "core/error.h"
#include "files/folder.h"
#include "files/order.h"
#include "files/pattern.h"
#include "forms/description.h"
#include "forms/dispatch.h"
#include "forms/folderlist.h"
#include "forms/following.h"
#include "forms/listview.h"

namespace forms {

using detail::KeyCode;
using detail::ListView;
using detail::NameModel;
using detail::ShiftState;
using files::Normalise;

struct FileList::Impl {
  explicit Impl(ListView* v) : view(v), model(new NameModel(v, false)) {}
  ListView* view;
  NameModel* model;
  FolderList* folders = nullptr;  // the window's folder list
  std::string path;
  std::string pattern;
  std::string included;  // a name shown though the pattern does not match it (Include)
  int selected = -1;     // the selected row as Click last reported it
  int failed = -1;       // the selected row whose pick failed, and was reported
  bool quiet = false;    // the list itself is changing the selection

  // The folder's files that match the pattern, and `also` where it is one
  // of them.
  static std::vector<std::string> Read(const std::string& folder, const std::string& withPattern,
                                       const std::string& also = {}) {
    const std::vector<files::FilePattern> patterns = files::SplitPattern(withPattern);
    std::vector<std::string> names = files::ReadFolder(folder)->Names(S_IFREG, [&](std::string_view name) {
      return files::MatchesAny(patterns, name) || (!also.empty() && name == also);
    });
    files::SortNames(names);
    return names;
  }

  // Shows what the folder holds now, when that has changed: the selected
  // row stays selected where its file is still there (else nothing is), and
  // the view stays where it was scrolled to; no Click is raised. A folder
  // that cannot be read now keeps what the list shows: the user is told
  // when choosing from it.
  void Follow() {
    std::vector<std::string> names;
    try {
      names = Read(path, pattern, included);
    } catch (const core::Error&) {
      return;
    }
    if (names == model->Names()) return;
    const std::string chosen = selected >= 0 ? model->Names()[std::size_t(selected)] : std::string();
    const bool chosenFailed = selected >= 0 && failed == selected;
    const int scrolled = view->verticalScrollBar()->value();
    const auto found = chosen.empty() ? names.end() : std::find(names.begin(), names.end(), chosen);
    const int row = found == names.end() ? -1 : int(found - names.begin());
    Show(std::move(names));
    view->verticalScrollBar()->setValue(scrolled);
    Select(row);
    if (chosenFailed && row >= 0) failed = row;
  }

  // Follows the folder shown from now on.
  void FollowShown() {
    detail::Follow(this, path, [this] { Follow(); });
  }

  void Show(std::vector<std::string> names) {
    const bool wasQuiet = std::exchange(quiet, true);
    model->Reset(std::move(names));
    view->ClearCurrent();
    selected = -1;
    failed = -1;
    quiet = wasQuiet;
  }

  // Selects `index` (-1: nothing) without raising Click.
  void Select(int index) {
    const bool wasQuiet = std::exchange(quiet, true);
    if (index < 0) {
      view->ClearCurrent();
    } else {
      const QModelIndex row = model->index(index);
      view->setCurrentIndex(row);
      view->scrollTo(row);
    }
    quiet = wasQuiet;
    selected = SelectedRow();
  }

  int SelectedRow() const {
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
  }

  // Raises Click for a row the user chose; a folder that has gone since it
  // was read is reported instead, and the lists go to what is left of it.
  void UserClick(FileList& list) {
    const bool picked = Raise([&] {
      RequireFolder(list);
      if (list.Click) list.Click();
    });
    failed = picked ? -1 : selected;
  }

  void RequireFolder(FileList& list) const {
    detail::RequireShownFolder(folders, path, [&](const std::string& nearest) { list.SetPath(nearest); });
  }
};

FileList::FileList(QWidget* parent, const ControlDesc& desc)
    : Control(new ListView(parent), desc), impl_(std::make_unique<Impl>(static_cast<ListView*>(Widget()))) {
  impl_->pattern = *desc.pattern ? desc.pattern : "*.*";
  impl_->view->setModel(impl_->model);
  // A key in a folder that has gone since is reported, and goes no further.
  impl_->view->beforeKey = [this](QKeyEvent* event) {
    const int code = KeyCode(event), shift = ShiftState(event);
    bool gone = true;
    const auto key = [&] {
      impl_->RequireFolder(*this);
      gone = false;
      if (KeyDown) KeyDown(code, shift);
    };
    // A key on a row whose pick failed is not told of that failure again.
    const int row = impl_->selected;
    if (row >= 0 && row == impl_->failed) {
      RaiseUnreported(key);
    } else if (!Raise(key) && !gone) {
      impl_->failed = row;
    }
    return gone;
  };
  // The selection moves with the current row, after it: a mouse press first
  // makes the row current, then selects it.
  QObject::connect(impl_->view->selectionModel(), &QItemSelectionModel::selectionChanged, [this] {
    const int row = impl_->SelectedRow();
    if (row == impl_->selected) return;
    impl_->selected = row;
    if (!impl_->quiet) impl_->UserClick(*this);
  });
  // A click on the row already selected raises Click all the same, as a
  // click on a list always did: the user picks that file again.
  impl_->view->pressedRow = [this](int row, bool changed) {
    if (!changed && row == impl_->selected) impl_->UserClick(*this);
  };
  try {
    SetPath(".");
  } catch (const core::Error&) {
    impl_->path = Normalise(".");
    impl_->FollowShown();
  }
}

FileList::~FileList() { detail::StopFollowing(impl_.get()); }

void FileList::SetFolderList(FolderList* folders) { impl_->folders = folders; }

std::string FileList::Path() const { return impl_->path; }

void FileList::SetPath(const std::string& path) {
  const std::string folder = Normalise(path);
  std::vector<std::string> names = impl_->Read(folder, impl_->pattern);
  impl_->path = folder;
  impl_->included.clear();
  impl_->Show(std::move(names));
  impl_->FollowShown();
}

std::string FileList::Pattern() const { return impl_->pattern; }

void FileList::SetPattern(const std::string& pattern) {
  std::vector<std::string> names = impl_->Read(impl_->path, pattern);
  impl_->pattern = pattern;
  impl_->included.clear();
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
  impl_->Select(index);
  Raise(Click);
}

int FileList::Include(const std::string& name) {
  std::vector<std::string> names = impl_->model->Names();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    names.push_back(name);
    files::SortNames(names);
    impl_->included = name;
  }
  impl_->Show(names);
  return int(std::find(names.begin(), names.end(), name) - names.begin());
}

void FileList::ClickItem(int index) {
  if (index < 0 || index >= ListCount()) return;
  if (index != ListIndex()) impl_->Select(index);
  impl_->UserClick(*this);
}

}  // namespace forms
