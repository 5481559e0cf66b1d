#include "forms/drivelist.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>
#include <utility>

#include "core/error.h"
#include "files/folder.h"
#include "files/volumes.h"
#include "forms/dispatch.h"
#include "forms/form.h"
#include "forms/listview.h"

namespace forms {

using detail::Shown;
using files::MountedVolumes;
using files::Normalise;
using files::VolumeOf;

namespace {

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

}  // namespace forms
