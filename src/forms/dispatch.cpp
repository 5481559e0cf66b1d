#include "forms/dispatch.h"

#include "forms/access.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <new>

#include "forms/app.h"

namespace forms {

using core::Cancelled;
using core::Error;

namespace {

ErrorReporter& Reporter() {
  static ErrorReporter reporter = ShowErrorBox;
  return reporter;
}

int depth = 0;

struct DepthGuard {
  DepthGuard() { ++depth; }
  ~DepthGuard() { --depth; }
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
  box.exec();
}

void Raise(const std::function<void()>& handler) {
  if (!handler) return;
  if (depth > 0) {
    // Inside another handler: let the error leave that one too.
    DepthGuard guard;
    handler();
    return;
  }
  try {
    DepthGuard guard;
    handler();
  } catch (const Error& error) {
    Reporter()(error);
  } catch (const Cancelled&) {
  } catch (const std::bad_alloc&) {
    Reporter()(Error("処理", "", core::kMemoryShort));
  }
}

}  // namespace forms
