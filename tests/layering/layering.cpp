#include "layering.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <set>

namespace layering {

namespace {

// What each target may use. A row's rank says which targets lie below it;
// targets of the same rank know nothing of each other.
struct Layer {
  int rank;
  QStringList qt;  // the Qt modules it may use; "*" for any
};

const std::map<QString, Layer>& Layers() {
  static const std::map<QString, Layer> layers = {
      {"core", {0, {}}},
      {"files", {1, {"QtCore"}}},
      {"picture", {1, {"QtCore", "QtGui"}}},
      {"state", {1, {"QtCore"}}},
      {"convert", {2, {}}},
      {"headless", {3, {"QtCore", "QtGui"}}},
      {"forms", {4, {"*"}}},
      {"help", {5, {"QtCore", "QtGui"}}},
      {"mainwin", {6, {"QtCore", "QtGui"}}},
      {"main", {7, {"QtCore", "QtGui"}}},
  };
  return layers;
}

// Headers made by the build, not found under src/, that any target may use.
const QStringList kGenerated = {"version.h"};

// The target a file under src/ belongs to: its first folder, or "main" for
// a file directly in src/. Empty for a folder that is no known target.
QString TargetOf(const QString& relative) {
  const qsizetype slash = relative.indexOf('/');
  const QString first = slash < 0 ? QStringLiteral("main") : relative.left(slash);
  return Layers().count(first) ? first : QString();
}

bool MayUseQt(const QString& target, const QString& module) {
  const QStringList& allowed = Layers().at(target).qt;
  return allowed.contains("*") || allowed.contains(module);
}

// Why `from` may not depend on `to`, or empty when it may.
QString Forbidden(const QString& from, const QString& to) {
  if (from == to) return {};
  const int a = Layers().at(from).rank, b = Layers().at(to).rank;
  if (b > a) return QStringLiteral("%1 is a layer above %2").arg(to, from);
  if (b == a) return QStringLiteral("%1 and %2 are siblings and know nothing of each other").arg(to, from);
  return {};
}

QString QtForbidden(const QString& target, const QString& module) {
  if (MayUseQt(target, module)) return {};
  if (module.endsWith("Widgets"))
    return QStringLiteral("Qt Widgets belongs in forms/ only, not in %1").arg(target);
  const QStringList& allowed = Layers().at(target).qt;
  return QStringLiteral("%1 uses %2; it may use %3")
      .arg(target, module, allowed.isEmpty() ? QStringLiteral("no Qt") : allowed.join(" and "));
}

// The module of an angle include ("QWidget", "QtWidgets/QWidget", "QtWidgets"),
// or empty when it is no Qt header.
QString ModuleOf(const QString& name, const std::map<QString, QString>& qt) {
  const qsizetype slash = name.indexOf('/');
  const auto found = qt.find(slash < 0 ? name : name.mid(slash + 1));
  if (found == qt.end()) return {};
  return slash < 0 ? found->second : name.left(slash);
}

const QRegularExpression& IncludeLine() {
  static const QRegularExpression include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  return include;
}

// The header of the program an include names, relative to src/: beside the
// includer (a quoted include only), or under src/. Empty for any other.
QString ProgramHeader(const QDir& src, const QString& folder, const QString& name, bool quoted) {
  QString header;
  if (quoted && QFileInfo::exists(src.filePath(folder + "/" + name)))
    header = QDir::cleanPath(folder + "/" + name);
  else if (QFileInfo::exists(src.filePath(name)) && !QFileInfo(src.filePath(name)).isDir())
    header = QDir::cleanPath(name);
  return header.startsWith("../") ? QString() : header;
}

// Where a Qt header belongs to the event loop, which nothing below forms/
// knows: what lasts for the rest of an event is dropped by the dispatch.
bool IsEventLoopHeader(const QString& name) {
  static const QStringList kEventLoop = {"QCoreApplication", "QGuiApplication", "QTimer",
                                         "QEventLoop",       "QBasicTimer",     "QAbstractEventDispatcher"};
  const QString base = name.mid(name.lastIndexOf('/') + 1);
  for (const QString& header : kEventLoop)
    if (base == header || base == header.toLower() + ".h") return true;
  return false;
}

void CheckSource(const QDir& src, const QString& relative, const std::map<QString, QString>& qt,
                 QStringList& breaches) {
  const QRegularExpression& include = IncludeLine();
  const QString target = TargetOf(relative);
  QFile file(src.filePath(relative));
  if (!file.open(QIODevice::ReadOnly)) {
    breaches << relative + ": cannot be read";
    return;
  }
  QTextStream in(&file);
  const QString folder = QFileInfo(relative).path();
  for (int line = 1; !in.atEnd(); ++line) {
    const QRegularExpressionMatch m = include.match(in.readLine());
    if (!m.hasMatch()) continue;
    const QString where = QStringLiteral("%1:%2: #include %3%4%5")
                              .arg(relative)
                              .arg(line)
                              .arg(m.captured(1), m.captured(2), m.captured(1) == "<" ? ">" : "\"");
    const QString name = m.captured(2);
    const QString header = ProgramHeader(src, folder, name, m.captured(1) == "\"");
    if (!header.isEmpty()) {
      const QString to = TargetOf(header);
      const QString why =
          to.isEmpty() ? QStringLiteral("%1 is in no layer").arg(header) : Forbidden(target, to);
      if (!why.isEmpty()) breaches << where + ": " + why;
      continue;
    }
    if (m.captured(1) == "\"") {
      if (!kGenerated.contains(name)) breaches << where + ": names no header under src/";
      continue;
    }
    const QString module = ModuleOf(name, qt);
    if (module.isEmpty()) continue;  // the C++ library or the system
    const QString why = QtForbidden(target, module);
    if (!why.isEmpty()) breaches << where + ": " + why;
    if (why.isEmpty() && Layers().at(target).rank < Layers().at("forms").rank && IsEventLoopHeader(name))
      breaches << where + ": the event loop belongs in forms/ only, not in " + target;
  }
}

// A target's CMakeLists.txt: the program's targets it links and the Qt
// modules it names must keep to the same rule as its includes.
void CheckCMake(const QDir& src, const QString& relative, const QString& target, QStringList& breaches) {
  QFile file(src.filePath(relative));
  if (!file.open(QIODevice::ReadOnly)) return;
  static const QRegularExpression comment(R"(#[^\n]*)");
  static const QRegularExpression qtTarget(R"(\bQt6?::(\w+))");
  static const QRegularExpression component(R"(find_package\s*\(\s*Qt6?\b([^)]*)\))");
  static const QRegularExpression link(R"(target_link_libraries\s*\(\s*(\S+)([^)]*)\))");
  static const QRegularExpression programTarget(R"(\btarvel_(\w+)\b)");
  const QString text = QString::fromUtf8(file.readAll()).remove(comment);
  auto lineOf = [&text](qsizetype at) { return text.left(at).count('\n') + 1; };
  auto report = [&](qsizetype at, const QString& what, const QString& why) {
    if (!why.isEmpty())
      breaches << QStringLiteral("%1:%2: %3: %4").arg(relative).arg(lineOf(at)).arg(what, why);
  };
  for (auto it = qtTarget.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    report(m.capturedStart(), m.captured(0), QtForbidden(target, "Qt" + m.captured(1)));
  }
  for (auto it = component.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    for (const QString& word : m.captured(1).split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts))
      if (word != "COMPONENTS" && word != "REQUIRED" && word[0].isUpper())
        report(m.capturedStart(), "find_package(Qt6 " + word + ")", QtForbidden(target, "Qt" + word));
  }
  for (auto it = link.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    for (auto names = programTarget.globalMatch(m.captured(2)); names.hasNext();) {
      const QString to = names.next().captured(1);
      if (Layers().count(to)) report(m.capturedStart(), "links tarvel_" + to, Forbidden(target, to));
    }
  }
}

// The layer each suite of tests/ tests. The suites of the windows and of
// the program as a whole, which may use anything, are listed apart.
const std::map<QString, QString>& SuiteLayers() {
  static const std::map<QString, QString> suites = {
      {"core", "core"},   {"files", "files"},     {"pictures", "picture"}, {"metafile", "picture"},
      {"state", "state"}, {"convert", "convert"}, {"forms", "forms"},
  };
  return suites;
}
const QStringList kWholeProgramSuites = {"cli", "help", "install", "layering", "lists", "longuse", "mainwin"};

// One library a target links, as a CMakeLists.txt names it.
struct Link {
  QString target;
  QString library;  // tarvel_... or Qt6::...
  QString file;     // the CMakeLists.txt, as it is reported
  qsizetype line;
};

// The libraries each target_link_libraries and each suite's tarvel_add_test
// (its LIBRARIES) of a CMakeLists.txt names, with their lines.
std::vector<Link> LinksIn(const QString& path, const QString& reported) {
  std::vector<Link> links;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return links;
  static const QRegularExpression comment(R"(#[^\n]*)");
  static const QRegularExpression call(R"(\b(target_link_libraries|tarvel_add_test)\s*\(\s*(\S+)([^)]*)\))");
  static const QRegularExpression library(R"(\b(tarvel_\w+|Qt6?::\w+)\b)");
  const QString text = QString::fromUtf8(file.readAll()).remove(comment);
  for (auto it = call.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    QString args = m.captured(3);
    qsizetype at = m.capturedStart(3);
    if (m.captured(1) == "tarvel_add_test") {
      const qsizetype libraries = args.indexOf(QRegularExpression(R"(\bLIBRARIES\b)"));
      if (libraries < 0) continue;
      at += libraries;
      args = args.mid(libraries);
    }
    for (auto names = library.globalMatch(args); names.hasNext();) {
      const QRegularExpressionMatch n = names.next();
      links.push_back(
          {m.captured(2), n.captured(1), reported, text.left(at + n.capturedStart()).count('\n') + 1});
    }
  }
  return links;
}

// The layer of a program library ("tarvel_forms" -> "forms"), or empty.
QString LayerOfLibrary(const QString& library) {
  if (!library.startsWith("tarvel_")) return {};
  const QString layer = library.mid(7);
  return Layers().count(layer) ? layer : QString();
}

bool IsWidgets(const QString& library) { return library.endsWith("::Widgets"); }

// Everything `library` brings with it, itself included, through the links
// the CMakeLists.txt files name.
QStringList Brought(const std::map<QString, QStringList>& graph, const QString& library) {
  QStringList found{library};
  for (qsizetype i = 0; i < found.size(); ++i) {
    const auto next = graph.find(found[i]);
    if (next == graph.end()) continue;
    for (const QString& more : next->second)
      if (!found.contains(more)) found << more;
  }
  return found;
}

// Why a test of `layer` may not have `library` (which `via` brings), with
// the reason; empty when it may.
QString LibraryBreach(const QString& layer, const QString& via, const QStringList& brought) {
  QString worst, why;
  for (const QString& library : brought) {
    const QString other = LayerOfLibrary(library);
    if (other.isEmpty() || Forbidden(layer, other).isEmpty()) continue;
    if (worst.isEmpty() || Layers().at(other).rank > Layers().at(LayerOfLibrary(worst)).rank) {
      worst = library;
      why = Forbidden(layer, other);
    }
  }
  if (worst.isEmpty() && Layers().at(layer).rank < Layers().at("forms").rank)
    for (const QString& library : brought)
      if (IsWidgets(library)) {
        worst = library;
        why = QStringLiteral("Qt Widgets belongs in the tests of forms/ and above, not in a test of %1")
                  .arg(layer);
        break;
      }
  if (worst.isEmpty()) return {};
  return QStringLiteral("links %1%2: %3").arg(via, worst == via ? QString() : ", which brings " + worst, why);
}

// Why a file of a suite of `layer`, in the folder `from`, may not include
// `name`: ": why" for a header of a layer it may not see or of Qt Widgets,
// ", which includes ...: why" for a helper's header that includes one;
// empty when it may. `seen` holds the helpers' headers already read.
QString IncludeBreach(const Tree& tree, const std::map<QString, QString>& qt, const QString& layer,
                      const QString& from, const QString& name, bool quoted, QStringList& seen) {
  if (!quoted) {
    const QString module = ModuleOf(name, qt);
    if (module.endsWith("Widgets") && Layers().at(layer).rank < Layers().at("forms").rank)
      return QStringLiteral(": Qt Widgets belongs in the tests of forms/ and above, not in a test of %1")
          .arg(layer);
    return {};
  }
  QString helper;
  for (const QString& folder : {from, tree.tests})
    if (helper.isEmpty() && QFileInfo(folder + "/" + name).isFile())
      helper = QFileInfo(folder + "/" + name).canonicalFilePath();
  if (helper.isEmpty()) {
    const QString header = ProgramHeader(QDir(tree.src), QString(), name, false);
    const QString to = header.isEmpty() ? QString() : TargetOf(header);
    const QString why = to.isEmpty() ? QString() : Forbidden(layer, to);
    return why.isEmpty() ? QString() : ": " + why;
  }
  if (seen.contains(helper)) return {};
  seen << helper;
  QFile file(helper);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QRegularExpressionMatch m = IncludeLine().match(in.readLine());
    if (!m.hasMatch()) continue;
    const bool q = m.captured(1) == "\"";
    const QString inner = IncludeBreach(tree, qt, layer, QFileInfo(helper).path(), m.captured(2), q, seen);
    if (!inner.isEmpty())
      return QStringLiteral(", which includes %1%2%3").arg(m.captured(1), m.captured(2), q ? "\"" : ">") +
             inner;
  }
  return {};
}

void CheckSuiteSources(const Tree& tree, const std::map<QString, QString>& qt, const QString& suite,
                       const QString& layer, QStringList& breaches) {
  const QDir tests(tree.tests);
  QStringList files;
  for (QDirIterator it(tests.filePath(suite), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();)
    files << tests.relativeFilePath(it.next());
  files.sort();
  for (const QString& relative : files) {
    QFile file(tests.filePath(relative));
    if (!file.open(QIODevice::ReadOnly)) continue;
    QTextStream in(&file);
    for (int line = 1; !in.atEnd(); ++line) {
      const QRegularExpressionMatch m = IncludeLine().match(in.readLine());
      if (!m.hasMatch()) continue;
      const bool quoted = m.captured(1) == "\"";
      QStringList seen;
      const QString why = IncludeBreach(tree, qt, layer, QFileInfo(tests.filePath(relative)).path(),
                                        m.captured(2), quoted, seen);
      if (!why.isEmpty())
        breaches << QStringLiteral("tests/%1:%2: #include %3%4%5")
                            .arg(relative)
                            .arg(line)
                            .arg(m.captured(1), m.captured(2), quoted ? "\"" : ">") +
                        why;
    }
  }
}

}  // namespace

std::map<QString, QString> QtHeaderModules(const QString& qtHeaders) {
  std::map<QString, QString> modules;
  for (const QFileInfo& dir : QDir(qtHeaders).entryInfoList({"Qt*"}, QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QString& header : QDir(dir.filePath()).entryList(QDir::Files))
      modules.emplace(header, dir.fileName());
  return modules;
}

QStringList Check(const Tree& tree) {
  const QDir src(tree.src);
  const std::map<QString, QString> qt = QtHeaderModules(tree.qtHeaders);
  QStringList breaches;
  if (qt.count("QWidget") == 0) breaches << tree.qtHeaders + ": holds no Qt Widgets headers to check against";
  QStringList files;
  for (QDirIterator it(tree.src, {"*.h", "*.cpp", "*.h.in"}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();)
    files << src.relativeFilePath(it.next());
  files.sort();
  for (const QString& relative : files) {
    if (TargetOf(relative).isEmpty()) {
      breaches << relative + ": is in a folder that is no layer";
      continue;
    }
    CheckSource(src, relative, qt, breaches);
  }
  QStringList lists;
  for (QDirIterator it(tree.src, {"CMakeLists.txt"}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();)
    lists << src.relativeFilePath(it.next());
  lists.sort();
  for (const QString& relative : lists)
    if (!TargetOf(relative).isEmpty()) CheckCMake(src, relative, TargetOf(relative), breaches);
  return breaches;
}

QStringList UnitsIncludingEachOther(const Tree& tree, const QStringList& folders) {
  const QDir src(tree.src);
  // What each unit (a file's path without its .h or .cpp) includes of the
  // other units.
  std::map<QString, std::set<QString>> includes;
  for (const QString& folder : folders) {
    for (QDirIterator it(src.filePath(folder), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
      const QString relative = src.relativeFilePath(it.next());
      const QString unit = relative.left(relative.lastIndexOf('.'));
      QFile file(src.filePath(relative));
      if (!file.open(QIODevice::ReadOnly)) continue;
      QTextStream in(&file);
      while (!in.atEnd()) {
        const QRegularExpressionMatch m = IncludeLine().match(in.readLine());
        if (!m.hasMatch()) continue;
        const QString header =
            ProgramHeader(src, QFileInfo(relative).path(), m.captured(2), m.captured(1) == "\"");
        const QString other = header.left(header.lastIndexOf('.'));
        if (!header.isEmpty() && other != unit) includes[unit].insert(other);
      }
    }
  }
  QStringList pairs;
  for (const auto& [unit, others] : includes)
    for (const QString& other : others)
      if (unit < other && includes.count(other) && includes.at(other).count(unit))
        pairs << QStringLiteral("%1 and %2 include each other").arg(unit, other);
  return pairs;
}

QStringList CheckTests(const Tree& tree) {
  const QDir tests(tree.tests);
  const std::map<QString, QString> qt = QtHeaderModules(tree.qtHeaders);
  // What every target links, from every CMakeLists.txt of src/ and tests/.
  std::map<QString, QStringList> graph;
  for (const QString& root : {tree.src, tree.tests})
    for (QDirIterator it(root, {"CMakeLists.txt"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
      for (const Link& link : LinksIn(it.next(), {})) graph[link.target] << link.library;
  QStringList breaches;
  for (const QString& suite : tests.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    if (suite == "common" || !QFileInfo::exists(tests.filePath(suite + "/CMakeLists.txt"))) continue;
    const auto found = SuiteLayers().find(suite);
    if (found == SuiteLayers().end()) {
      if (!kWholeProgramSuites.contains(suite)) breaches << "tests/" + suite + ": is a suite of no layer";
      continue;
    }
    const QString& layer = found->second;
    const QString lists = "tests/" + suite + "/CMakeLists.txt";
    for (const Link& link : LinksIn(tests.filePath(suite + "/CMakeLists.txt"), lists)) {
      const QString why = LibraryBreach(layer, link.library, Brought(graph, link.library));
      if (!why.isEmpty()) breaches << QStringLiteral("%1:%2: %3").arg(link.file).arg(link.line).arg(why);
    }
    CheckSuiteSources(tree, qt, suite, layer, breaches);
  }
  return breaches;
}

}  // namespace layering
