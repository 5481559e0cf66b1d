#include "forms/reading.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "core/stop.h"
#include "forms/access.h"

namespace forms {

namespace detail {

namespace {

// The mark of a widget whose input stops a read.
constexpr char kStopsReading[] = "tarvelStopsReading";

// The stop request of the read under way, which the threads reading for it
// answer to, among them a thread a read before it in the same pick started
// (the rows the source box keeps, see Picture::Prefetch). Set by the
// window's thread only, and cleared when a read starts: the threads of a
// pick stopped or failed have ended by then, since the picture they read
// for went with the handler that picked it.
std::atomic<bool> stopRequest{false};
bool reading = false;

// Shown from construction to destruction, should the read throw too.
struct BusyCursor {
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

bool IsDrag(QEvent::Type type) {
  return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave ||
         type == QEvent::Drop;
}

// What the user does to a window: the window system's input events as the
// windows get them (and as tests send them to widgets), the menu's
// shortcuts, and the window system closing a window.
bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// The widget an input event to `receiver` is for: the widget itself, or for
// a top-level window's own event, the control under the mouse or the one
// with the keyboard focus.
QWidget* TargetOf(QObject* receiver, const QEvent* event) {
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget;
  auto* window = qobject_cast<QWindow*>(receiver);
  if (!window) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->windowHandle() != window) continue;
    if (event->type() == QEvent::Close) return top;
    if (event->type() == QEvent::KeyPress) return top->focusWidget();
    const QPoint at = static_cast<const QMouseEvent*>(event)->position().toPoint();
    QWidget* child = top->childAt(at);
    return child ? child : top;
  }
  return nullptr;
}

// Whether the input `event` to `receiver` stops the read. A double-click's
// second press does not: its first press did, or started the read.
bool Stops(QObject* receiver, const QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Close && type != QEvent::KeyPress && type != QEvent::MouseButtonPress) return false;
  QWidget* target = TargetOf(receiver, event);
  if (!target) return false;
  if (type == QEvent::Close) return target == MainWidget();
  if (!target->isEnabled()) return false;
  for (const QWidget* w = target; w; w = w->parentWidget())
    if (w->property(kStopsReading).toBool()) return true;
  return false;
}

// Holds the input to the program's windows from construction to
// destruction, when it is posted again to where it was going, in its order.
class HeldInput : public QObject {
 public:
  HeldInput() { QCoreApplication::instance()->installEventFilter(this); }
  ~HeldInput() override {
    QCoreApplication::instance()->removeEventFilter(this);
    for (auto& [receiver, event] : held_)
      if (receiver) QCoreApplication::postEvent(receiver, event.release());
  }
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (IsDrag(type)) {
      event->ignore();
      return true;
    }
    if (!IsInput(type)) return false;
    if (type == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) return true;
    if (Stops(receiver, event)) stopRequest = true;
    held_.emplace_back(receiver, event->clone());
    // Not closed now: the window closes when the close is delivered again.
    if (type == QEvent::Close) event->ignore();
    return true;
  }

 private:
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

// Leaves the read when its scope ends, however it ends.
struct Reading {
  Reading() { reading = true; }
  ~Reading() { reading = false; }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
};

}  // namespace

void SetStopsReading(QWidget* widget, bool stops) { widget->setProperty(kStopsReading, stops); }

// The read's thread runs `read` and tells the waiting loop when it is done;
// an exception it throws is kept, and thrown on the window's thread once the
// read's thread has ended. The loop and everything `read` refers to outlive
// the thread: the window's thread joins it before leaving. The thread reads
// the picture's file through the descriptor its picture owns, and only
// reads it. A read that fails stops what still reads for the same pick,
// which the pick no longer needs, so that letting go of its picture does
// not wait for it.
void RunAside(const std::function<void()>& read) {
  QCoreApplication* app = QCoreApplication::instance();
  if (reading || !app || QThread::currentThread() != app->thread()) {
    read();
    return;
  }
  const Reading inRead;
  stopRequest = false;
  std::exception_ptr failure;
  std::atomic<bool> done{false};
  QEventLoop loop;
  {
    const HeldInput held;
    const BusyCursor busy;
    std::thread worker;
    try {
      worker = std::thread([&] {
        const core::StopOn reads(&stopRequest);
        try {
          read();
        } catch (...) {
          failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
      });
    } catch (const std::system_error&) {
      // No thread to be had: the read runs here, and cannot be stopped.
      read();
      return;
    }
    loop.exec();
    // The loop ended before the read: the program is ending.
    if (!done) stopRequest = true;
    worker.join();
  }
  if (!failure) return;
  stopRequest = true;
  std::rethrow_exception(failure);
}

}  // namespace detail

}  // namespace forms
