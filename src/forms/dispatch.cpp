#include "forms/dispatch.h"

#include "forms/access.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <new>

#include "core/stop.h"
#include "files/folder.h"
#include "forms/app.h"
#include "forms/focus.h"
#include "picture/load.h"

namespace forms {

using core::Cancelled;
using core::Error;

namespace {

ErrorReporter& Reporter() {
  static ErrorReporter reporter = ShowErrorBox;
  return reporter;
}

int depth = 0;

// What the lower layers keep for the rest of an event: the last folder read
// (the lists of a window share it) and the picture a pick reads twice.
void ForgetWhatEventsKeep() {
  files::ForgetKeptReading();
  picture::detail::ForgetLoadedPicture();
}

// An event sees nothing kept from before it (the window's building, say),
// and what it kept goes when it ends, however it ends.
struct DepthGuard {
  DepthGuard() {
    if (depth++ == 0) ForgetWhatEventsKeep();
  }
  ~DepthGuard() {
    if (--depth == 0) ForgetWhatEventsKeep();
  }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
  ErrorReporter previous = std::move(Reporter());
  Reporter() = reporter ? std::move(reporter) : ErrorReporter(ShowErrorBox);
  return previous;
}

void ShowErrorBox(const Error& error) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(App::Title()),
                  QString::fromStdString(error.Message()), QMessageBox::Ok, detail::MainWidget());
  box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  detail::AskWithBox(box);
}

namespace {

bool Run(const std::function<void()>& handler, bool report) {
  if (!handler) return true;
  if (depth > 0) {
    // Inside another handler: let the error leave that one too.
    DepthGuard guard;
    handler();
    return true;
  }
  try {
    DepthGuard guard;
    handler();
    return true;
  } catch (const Error& error) {
    if (report) Reporter()(error);
  } catch (const Cancelled&) {
  } catch (const core::Stopped&) {
  } catch (const std::bad_alloc&) {
    if (report) Reporter()(Error("処理", "", core::kMemoryShort));
  }
  return false;
}

}  // namespace

bool Raise(const std::function<void()>& handler) { return Run(handler, true); }
bool Handling() { return depth > 0; }
bool RaiseUnreported(const std::function<void()>& handler) { return Run(handler, false); }

}  // namespace forms
