#include "forms/application.h"

#include <QApplication>
#include <QCoreApplication>

#include "forms/app.h"
#include "forms/form.h"
#include "version.h"

namespace forms {

struct Application::Impl {
  QApplication app;
  Impl(int& argc, char** argv) : app(argc, argv) {}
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
