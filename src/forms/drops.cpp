#include "forms/drops.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>
#include <string>

#include "forms/dispatch.h"

namespace forms::detail {

namespace {

bool ThisMachine(const QString& host) {
  return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
         host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

std::string LocalFileOf(const QUrl& url) {
  if (!url.isLocalFile() || !ThisMachine(url.host()) || url.path().isEmpty()) return {};
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// The first local file among the addresses a drag carries, as the file
// system's bytes, or empty when it carries none.
std::string FirstLocalFile(const QMimeData& data) {
  for (const QUrl& url : data.urls()) {
    std::string path = LocalFileOf(url);
    if (!path.empty()) return path;
  }
  return {};
}

class DropFilter : public QObject {
 public:
  using Handler = std::function<void(const std::string& path)>;
  DropFilter(QWidget* window, const Handler& dropped) : QObject(window), dropped_(dropped), window_(window) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drag = static_cast<QDropEvent*>(event);
    if (!dropped_ || !window_->isEnabled() || !drag->mimeData()) return false;
    std::string path = FirstLocalFile(*drag->mimeData());
    if (path.empty()) return false;
    drag->acceptProposedAction();
    if (type == QEvent::Drop) {
      // Queued on the window: a window gone by then takes the call with it.
      QMetaObject::invokeMethod(
          window_,
          [this, path = std::move(path)] {
            Raise([&] {
              if (dropped_) dropped_(path);
            });
          },
          Qt::QueuedConnection);
    }
    return true;
  }

 private:
  const Handler& dropped_;
  QWidget* window_;
};

}  // namespace

}  // namespace forms::detail

namespace forms {

std::string LocalFilePath(const std::string& address) {
  return detail::LocalFileOf(QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::StrictMode));
}

}  // namespace forms

namespace forms::detail {

void AcceptFileDrops(QWidget* window, const std::function<void(const std::string& path)>& dropped) {
  window->setAcceptDrops(true);
  auto* filter = new DropFilter(window, dropped);
  window->installEventFilter(filter);
  // A drop goes to the innermost control that takes drops (a text box takes
  // dropped text), not to the window; those controls are watched too.
  for (QWidget* child : window->findChildren<QWidget*>())
    if (child->acceptDrops()) child->installEventFilter(filter);
}

}  // namespace forms::detail
