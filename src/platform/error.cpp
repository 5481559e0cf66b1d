/*
 * Builds the text of an Error and decides where a failure ends up. Raise counts nested handlers:
 * inner ones let exceptions pass, while the outermost hands an Error or a lack of memory to the
 * current reporter and drops Cancelled silently.
 */
#include "platform/error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <new>

#include "platform/app.h"

namespace platform {

// The base is initialised first, so its text is joined from the three strings before they are
// moved away.
Error::Error(std::string operation, std::string file, std::string cause)
    : std::runtime_error(operation + ": " + file + ": " + cause),
      operation_(std::move(operation)),
      file_(std::move(file)),
      cause_(std::move(cause)) {}

std::string Error::Message() const {
  std::string text = operation_ + "に失敗しました。";
  if (!file_.empty()) text += "\n\n対象: " + file_;
  text += "\n原因: " + cause_;
  return text;
}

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
  // An empty reporter restores the message box, so Raise is not left with an empty function to
  // call.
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
    // The guard is gone by now and depth is 0 again, so an event raised while the message box is
    // open counts as outermost and reports its own errors.
    Reporter()(error);
  } catch (const Cancelled&) {
  } catch (const std::bad_alloc&) {
    Reporter()(Error("処理", "", "メモリが足りません。"));
  }
}

}  // namespace platform
