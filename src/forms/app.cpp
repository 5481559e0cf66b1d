#include "forms/app.h"

#include <QCoreApplication>
#include <QFont>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "core/limits.h"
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

}  // namespace forms
