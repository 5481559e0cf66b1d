#include "forms/drivelist.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/error.h"
#include "files/folder.h"
#include "files/volumes.h"
#include "forms/accessible.h"
#include "forms/description.h"
#include "forms/dispatch.h"
#include "forms/folderlist.h"
#include "forms/listview.h"

namespace forms {

using detail::Shown;
using files::MountedVolumes;
using files::Normalise;
using files::VolumeOf;

namespace {

constexpr const char* kOpeningDrive = "ドライブの読み込み";

// A drop-down that reads the volumes again each time it opens, so that a
// disk plugged in since shows; that the wheel turns only while it has the
// keyboard focus (else scrolling past it on the way to the lists would change
// the drive); and that shows a root too long for it whole in a tooltip.
class DriveBox final : public QComboBox {
 public:
  explicit DriveBox(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);  // not the wheel's: it must not take the focus either
    detail::NameDropDown(this);
    view()->viewport()->installEventFilter(this);
  }
  std::function<void()> beforePopup;

 protected:
  void showPopup() override {
    if (beforePopup) beforePopup();
    QComboBox::showPopup();
  }
  void wheelEvent(QWheelEvent* event) override {
    if (hasFocus())
      QComboBox::wheelEvent(event);
    else
      event->ignore();
  }
  void paintEvent(QPaintEvent* event) override {
    QComboBox::paintEvent(event);
    detail::RequestIcons();
  }
  bool event(QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QComboBox::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QString tip = currentData(Qt::ToolTipRole).toString();
    const int needed = fontMetrics().horizontalAdvance(currentText()) + iconSize().width() + 4;
    if (tip.contains('\n') || needed > field.width()) {
      QToolTip::showText(help->globalPos(), tip, this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view()->viewport() && event->type() == QEvent::ToolTip) {
      detail::ShowNameTip(view(), static_cast<QHelpEvent*>(event));
      return true;
    }
    return QComboBox::eventFilter(watched, event);
  }
};

// Throws Error naming `root` when it is no longer a mounted volume or cannot
// be opened.
void RequireDrive(const std::string& root) {
  const std::vector<std::string> volumes = MountedVolumes();
  if (std::find(volumes.begin(), volumes.end(), root) == volumes.end())
    core::Fail(kOpeningDrive, root,
               "ドライブが見つかりません（取り外されたか、マウントが解除されています）。");
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) core::FailErrno(kOpeningDrive, root, errno, core::Doing::ReadingFolder);
  ::close(fd);
}

}  // namespace

struct DriveList::Impl {
  explicit Impl(DriveBox* b) : box(b) {}
  DriveBox* box;
  const FolderList* folders = nullptr;  // the window's folder list
  std::vector<std::string> volumes;
  std::string chosen;  // the chosen volume's root

  void ShowChoice() {
    const auto found = std::find(volumes.begin(), volumes.end(), chosen);
    const QSignalBlocker block(box);
    box->setCurrentIndex(found == volumes.end() ? -1 : int(found - volumes.begin()));
  }

  // The listed volume that holds the folder shown in the window (or, in a
  // window without a folder list, the one that holds `otherwise`).
  std::string DriveOfFolderShown(const std::string& otherwise) const {
    return volumes[VolumeOf(volumes, folders ? folders->Path() : otherwise)];
  }

  void ReadVolumes() {
    std::vector<std::string> now = MountedVolumes();
    if (now == volumes) return;
    volumes = std::move(now);
    const QSignalBlocker block(box);
    box->clear();
    for (const std::string& v : volumes) box->addItem(detail::Icon(detail::ListIcon::Drive), Shown(v));
    for (int i = 0; i < box->count(); ++i)
      box->setItemData(i, detail::NameTip(volumes[std::size_t(i)]), Qt::ToolTipRole);
  }

  // Makes `root` the choice and raises Change. A drive that has gone or
  // cannot be opened, or a Change that fails, leaves the list on the drive of
  // the folder shown, and the error is reported.
  void Choose(DriveList& list, const std::string& root) {
    if (root == chosen) {
      ShowChoice();
      return;
    }
    const std::string previous = chosen;
    Raise([&] {
      try {
        chosen = root;
        ShowChoice();
        RequireDrive(root);
        if (list.Change) list.Change();
      } catch (...) {
        ReadVolumes();
        chosen = DriveOfFolderShown(previous);
        ShowChoice();
        throw;
      }
    });
  }
};

DriveList::DriveList(QWidget* parent, const ControlDesc& desc)
    : Control(new DriveBox(parent), desc), impl_(std::make_unique<Impl>(static_cast<DriveBox*>(Widget()))) {
  impl_->ReadVolumes();
  impl_->chosen = impl_->volumes[VolumeOf(impl_->volumes, Normalise("."))];
  impl_->ShowChoice();
  impl_->box->beforePopup = [this] { Refresh(); };
  QObject::connect(impl_->box, &QComboBox::activated, [this](int index) {
    if (index >= 0 && index < int(impl_->volumes.size()))
      impl_->Choose(*this, impl_->volumes[std::size_t(index)]);
  });
  detail::WhenIconsReady(impl_->box, [box = impl_->box] {
    for (int i = 0; i < box->count(); ++i) box->setItemIcon(i, detail::Icon(detail::ListIcon::Drive));
  });
}

DriveList::~DriveList() = default;

void DriveList::SetFolderList(const FolderList* folders) { impl_->folders = folders; }

std::string DriveList::Drive() const { return impl_->chosen; }

void DriveList::SetDrive(const std::string& path) {
  impl_->Choose(*this, impl_->volumes[VolumeOf(impl_->volumes, Normalise(path))]);
}

std::vector<std::string> DriveList::Volumes() const { return impl_->volumes; }

void DriveList::Refresh() {
  impl_->ReadVolumes();
  impl_->ShowChoice();
}

}  // namespace forms
