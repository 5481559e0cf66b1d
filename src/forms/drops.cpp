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

// The first local file among the addresses a drag carries, as the file
// system's bytes, or empty when it carries none.
std::string FirstLocalFile(const QMimeData& data) {
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile() || !ThisMachine(url.host()) || url.path().isEmpty()) continue;
    // The address's own bytes, so that a name that is not UTF-8 arrives as
    // the file system has it.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return path.toStdString();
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
