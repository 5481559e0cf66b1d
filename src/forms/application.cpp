#include "forms/application.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "forms/app.h"
#include "forms/form.h"
#include "version.h"

namespace forms {

namespace {

// SIGTERM (a desktop ending the session), SIGINT and SIGHUP end the run as
// closing the main window does: the handler only writes a byte to a pipe,
// and the event loop, which watches the pipe, ends itself once the event
// running (a save, say) has finished. The program then ends with status 0.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
int endingPipe[2] = {-1, -1};

void NoteEndingSignal(int /*signal*/) {
  const int saved = errno;
  const char byte = 0;
  (void)!::write(endingPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

struct Application::Impl {
  QApplication app;
  std::unique_ptr<QSocketNotifier> ending;
  struct sigaction before[std::size(kEndingSignals)]{};

  Impl(int& argc, char** argv) : app(argc, argv) {
    if (::pipe2(endingPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    ending = std::make_unique<QSocketNotifier>(endingPipe[0], QSocketNotifier::Read);
    QObject::connect(ending.get(), &QSocketNotifier::activated, [] {
      char bytes[16];
      while (::read(endingPipe[0], bytes, sizeof bytes) > 0) {
      }
      QCoreApplication::exit(0);
    });
    struct sigaction note {};
    note.sa_handler = NoteEndingSignal;
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
      ::sigaction(kEndingSignals[i], &note, &before[i]);
  }
  ~Impl() {
    if (!ending) return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
      ::sigaction(kEndingSignals[i], &before[i], nullptr);
    ending.reset();
    for (int& end : endingPipe) {
      ::close(end);
      end = -1;
    }
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {
  QCoreApplication::setApplicationName(QStringLiteral(TARVEL_INTERNAL_NAME));
  QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));
  // The desktop entry's name (tarvel.desktop), by which docks and task bars
  // find the entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(TARVEL_INTERNAL_NAME));
  // Closing the main window ends the run even while the version box or the
  // help viewer is open; the forms see to it themselves.
  QApplication::setQuitOnLastWindowClosed(false);
  InitToolkit();
}

Application::~Application() = default;

int Application::Run(Form& startup) {
  startup.Show();
  return QApplication::exec();
}

}  // namespace forms
