#include "forms/app.h"

#include "forms/access.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "core/limits.h"
#include "forms/form.h"
#include "version.h"

namespace forms {

namespace {

std::string& PathOverride() {
  static std::string path;
  return path;
}

std::string& HelpFileSetting() {
  static std::string file;
  return file;
}

QPointer<QWidget>& MainWidgetPointer() {
  static QPointer<QWidget> widget;
  return widget;
}

}  // namespace

std::string App::Path() {
  if (!PathOverride().empty()) return PathOverride();
  QByteArray dir = QCoreApplication::applicationDirPath().toLocal8Bit();
  if (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
  return dir.toStdString();
}

void App::SetPath(const std::string& folder) { PathOverride() = folder; }

const std::string& App::HelpFile() { return HelpFileSetting(); }

void App::SetHelpFile(const std::string& file) { HelpFileSetting() = file; }

std::string App::Title() { return TARVEL_PRODUCT_NAME; }

void App::End() {
  std::fflush(nullptr);
  std::_Exit(0);
}

void InitToolkit() {
  // Ask for the families the windows were designed with; where a machine
  // lacks them, the metric-compatible free fonts stand in.
  QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"),
                             {QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝")});
  QFont::insertSubstitutions(QStringLiteral("MS Mincho"),
                             {QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝")});
  QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")});

  QImageReader::setAllocationLimit(int(core::kMaxDecodedBytes >> 20));

  static QTranslator* qtJapanese = nullptr;
  if (!qtJapanese && QCoreApplication::instance()) {
    qtJapanese = new QTranslator(QCoreApplication::instance());
    if (qtJapanese->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(qtJapanese);
  }
}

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

void SetMainForm(const Form& form) { MainWidgetPointer() = detail::WindowOf(form); }

namespace detail {
QWidget* MainWidget() { return MainWidgetPointer().data(); }
}  // namespace detail

}  // namespace forms
