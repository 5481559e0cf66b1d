// The layering of src/, and of the suites of tests/ that test its lower
// layers: the tree as it is keeps to it, and each kind of breach is caught
// when added to a copy of the tree.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "layering.h"

namespace {

// Both paths come from macros that the build must define as string literals, since they are joined
// to the neighbouring literals at compile time. The fields are filled by position: src, qtHeaders,
// tests. The tests below read from this tree and plant their breaches in temporary copies of it.
const layering::Tree kTree{QStringLiteral(TARVEL_SOURCE_DIR "/src"), QStringLiteral(TARVEL_QT_HEADERS),
                           QStringLiteral(TARVEL_SOURCE_DIR "/tests")};

// Keeps each file's path relative to from, so from/files/order.h lands at to/files/order.h. The
// first failure ends the walk with false and leaves what was copied so far. Folders without files
// are not recreated.
bool CopyTree(const QString& from, const QString& to) {
  for (QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    const QString target = to + "/" + QDir(from).relativeFilePath(path);
    // QFile::copy creates no folders, so the parent has to exist first; mkpath also succeeds when
    // it is already there. QFile::copy does not overwrite, so a target that exists counts as a
    // failure.
    if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target)) return false;
  }
  return true;
}

bool AppendLine(const QString& path, const QByteArray& line) {
  QFile file(path);
  return file.open(QIODevice::Append) && file.write("\n" + line + "\n") == line.size() + 2;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. Each test that changes files works in its own
// QTemporaryDir, which is deleted when the test or row ends, so no test depends on another's
// changes.
class TestLayering : public QObject {
  Q_OBJECT

 private slots:
  // Looks up both spellings of a header, the class name and the lower-case .h file. A missing name
  // makes at() throw instead of comparing an empty string.
  void qtHeadersAreFound() {
    const auto modules = layering::QtHeaderModules(kTree.qtHeaders);
    QCOMPARE(modules.at("QWidget"), QStringLiteral("QtWidgets"));
    QCOMPARE(modules.at("qmessagebox.h"), QStringLiteral("QtWidgets"));
    QCOMPARE(modules.at("QImage"), QStringLiteral("QtGui"));
    QCOMPARE(modules.at("QString"), QStringLiteral("QtCore"));
  }

  // The breaches are joined into the failure message, so one run shows them all. breachIsCaught
  // leans on this result: it expects exactly one breach per copy, so a breach already in the tree
  // would fail its rows too.
  void treeKeepsTheLayers() {
    const QStringList breaches = layering::Check(kTree);
    QVERIFY2(breaches.isEmpty(), qPrintable("\n" + breaches.join("\n")));
  }

  // Each row is one line to append to one file and a part of the message it must cause. A row has
  // to break a single rule, because breachIsCaught accepts only one breach.
  void breachIsCaught_data() {
    QTest::addColumn<QString>("file");  // under src/
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("why");
    QTest::newRow("upward include") << "files/folder.cpp" << QByteArray("#include \"forms/form.h\"")
                                    << "forms is a layer above files";
    QTest::newRow("upward include by a relative path")
        << "state/program_state.cpp" << QByteArray("#include \"../convert/resample.h\"")
        << "convert is a layer above state";
    QTest::newRow("help includes the main window")
        << "help/baj.cpp" << QByteArray("#include \"mainwin/tarvel.h\"") << "mainwin is a layer above help";
    QTest::newRow("the command's work reaches for the forms")
        << "headless/icon.cpp" << QByteArray("#include \"forms/controls.h\"")
        << "forms is a layer above headless";
    // The sibling message names the included layer first and the including one second: picture
    // including state gives "state and picture", and files including picture gives "picture and
    // files".
    QTest::newRow("sibling include") << "picture/load.cpp" << QByteArray("#include \"state/program_state.h\"")
                                     << "state and picture are siblings";
    QTest::newRow("sibling include in a header")
        << "files/order.h" << QByteArray("#include \"picture/picture.h\"")
        << "picture and files are siblings";
    QTest::newRow("Widgets header in picture") << "picture/save.cpp" << QByteArray("#include <QWidget>")
                                               << "Qt Widgets belongs in forms/ only, not in picture";
    QTest::newRow("Widgets by module path in mainwin")
        << "mainwin/tarvel.cpp" << QByteArray("#include <QtWidgets/QMessageBox>")
        << "Qt Widgets belongs in forms/ only, not in mainwin";
    QTest::newRow("Widgets in the program") << "main.cpp" << QByteArray("#include <QApplication>")
                                            << "Qt Widgets belongs in forms/ only, not in main";
    QTest::newRow("Qt in core") << "core/strings.cpp" << QByteArray("#include <QString>")
                                << "core uses QtCore; it may use no Qt";
    QTest::newRow("Qt Gui in files") << "files/order.cpp" << QByteArray("#include <QImage>")
                                     << "files uses QtGui; it may use QtCore";
    QTest::newRow("Qt in convert") << "convert/resample.h" << QByteArray("#include <qstring.h>")
                                   << "convert uses QtCore; it may use no Qt";
    // QTimer belongs to QtCore, which files may use, so this row can only be caught by the event
    // loop rule and not by the module rule. The next row does the same for picture with a QtGui
    // header.
    QTest::newRow("timer in files") << "files/folder.cpp" << QByteArray("#include <QTimer>")
                                    << "the event loop belongs in forms/ only, not in files";
    QTest::newRow("application object in picture")
        << "picture/load.cpp" << QByteArray("#include <QtGui/qguiapplication.h>")
        << "the event loop belongs in forms/ only, not in picture";
    QTest::newRow("header the check cannot place")
        << "core/error.cpp" << QByteArray("#include \"platform/error.h\"") << "names no header under src/";
    QTest::newRow("Widgets linked outside forms")
        << "picture/CMakeLists.txt"
        << QByteArray("target_link_libraries(tarvel_picture PRIVATE Qt6::Widgets)")
        << "Qt Widgets belongs in forms/ only, not in picture";
    // Gui is allowed in help, so of the two components named here only Widgets may be reported.
    QTest::newRow("Widgets found outside forms")
        << "help/CMakeLists.txt" << QByteArray("find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)")
        << "Qt Widgets belongs in forms/ only, not in help";
    QTest::newRow("upward link") << "state/CMakeLists.txt"
                                 << QByteArray("target_link_libraries(tarvel_state PUBLIC tarvel_convert)")
                                 << "convert is a layer above state";
  }
  // The temporary folder itself plays the part of src/, so the paths in the breaches start at the
  // layer's folder, as the file column does.
  void breachIsCaught() {
    QFETCH(QString, file);
    QFETCH(QByteArray, line);
    QFETCH(QString, why);
    QTemporaryDir copy;
    QVERIFY(copy.isValid());
    QVERIFY(CopyTree(kTree.src, copy.path()));
    QVERIFY(AppendLine(copy.path() + "/" + file, line));

    // The tests field is left at its empty default.
    const QStringList breaches = layering::Check({copy.path(), kTree.qtHeaders});

    // The count is checked before breaches[0] is read; a failed QVERIFY2 returns from the test, so
    // an empty list is never indexed.
    QVERIFY2(breaches.size() == 1, qPrintable("\n" + breaches.join("\n")));
    QVERIFY2(breaches[0].startsWith(file + ":"), qPrintable(breaches[0]));
    QVERIFY2(breaches[0].contains(why), qPrintable(breaches[0]));
  }

  void suitesLinkOnlyTheLayersTheyTest() {
    const QStringList breaches = layering::CheckTests(kTree);
    QVERIFY2(breaches.isEmpty(), qPrintable("\n" + breaches.join("\n")));
  }

  // The place of the report has its own column because it can differ from the file that was
  // changed, as in the row for a helper. Some prefixes stop after the file name and leave the line
  // number open.
  void suiteBreachIsCaught_data() {
    QTest::addColumn<QString>("file");  // under tests/
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("first");  // where the first breach is reported
    QTest::addColumn<QString>("why");
    QTest::newRow("a suite of core links forms")
        << "core/CMakeLists.txt" << QByteArray("target_link_libraries(test_core PRIVATE tarvel_forms)")
        << "tests/core/CMakeLists.txt:3:"
        << "links tarvel_forms: forms is a layer above core";
    QTest::newRow("a suite of files links the window through a helper")
        << "files/CMakeLists.txt"
        << QByteArray(
               "tarvel_add_test(test_more SOURCES test_files.cpp LIBRARIES tarvel_files "
               "tarvel_window_driver)")
        << "tests/files/CMakeLists.txt:3:"
        << "links tarvel_window_driver, which brings tarvel_mainwin: mainwin is a layer above files";
    QTest::newRow("a suite of picture links a sibling")
        << "pictures/CMakeLists.txt" << QByteArray("target_link_libraries(test_gif PRIVATE tarvel_state)")
        << "tests/pictures/CMakeLists.txt:"
        << "state and picture are siblings";
    QTest::newRow("a suite of convert links Qt Widgets")
        << "convert/CMakeLists.txt" << QByteArray("target_link_libraries(test_convert PRIVATE Qt6::Widgets)")
        << "tests/convert/CMakeLists.txt:3:"
        << "links Qt6::Widgets: Qt Widgets belongs in the tests of forms/ and above, not in a test of "
           "convert";
    QTest::newRow("a helper for all gains forms")
        << "common/CMakeLists.txt" << QByteArray("target_link_libraries(tarvel_testing PUBLIC tarvel_forms)")
        << "tests/convert/CMakeLists.txt:1:"
        << "which brings tarvel_forms: forms is a layer above";
    QTest::newRow("a suite of state includes the window")
        << "state/test_state.cpp" << QByteArray("#include \"mainwin/tarvel.h\"")
        << "tests/state/test_state.cpp:"
        << "#include \"mainwin/tarvel.h\": mainwin is a layer above state";
    QTest::newRow("a suite of files includes picture through a helper")
        << "files/test_files.cpp" << QByteArray("#include \"common/testing.h\"")
        << "tests/files/test_files.cpp:"
        << "#include \"common/testing.h\", which includes \"picture/picture.h\": picture and files are "
           "siblings";
    QTest::newRow("a suite of convert includes forms through two helpers")
        << "convert/test_convert.cpp" << QByteArray("#include \"common/window_driver.h\"")
        << "tests/convert/test_convert.cpp:"
        << "#include \"common/window_driver.h\", which includes \"common/control_driver.h\", which includes "
           "\"forms/controls.h\": forms is a layer above convert";
    QTest::newRow("a suite of picture includes Qt Widgets")
        << "pictures/test_gif.cpp" << QByteArray("#include <QPushButton>") << "tests/pictures/test_gif.cpp:"
        << "Qt Widgets belongs in the tests of forms/ and above, not in a test of picture";
    // The breach concerns the folder as a whole, so the expected prefix has no file or line.
    QTest::newRow("a suite of no layer")
        << "tools/CMakeLists.txt" << QByteArray("add_executable(tool tool.cpp)") << "tests/tools:"
        << "is a suite of no layer";
  }
  // src and tests are copied side by side under one folder, which makes the reported paths begin
  // with "tests/". One planted line may cause several breaches when it sits in common/, so each of
  // them must contain the expected text.
  void suiteBreachIsCaught() {
    QFETCH(QString, file);
    QFETCH(QByteArray, line);
    QFETCH(QString, first);
    QFETCH(QString, why);
    QTemporaryDir copy;
    QVERIFY(copy.isValid());
    QVERIFY(CopyTree(kTree.src, copy.path() + "/src"));
    QVERIFY(CopyTree(kTree.tests, copy.path() + "/tests"));
    // AppendLine cannot create folders, and a row may name one that the copied tree does not have.
    QVERIFY(QDir().mkpath(QFileInfo(copy.path() + "/tests/" + file).path()));
    QVERIFY(AppendLine(copy.path() + "/tests/" + file, line));

    const QStringList breaches =
        layering::CheckTests({copy.path() + "/src", kTree.qtHeaders, copy.path() + "/tests"});

    QVERIFY2(!breaches.isEmpty(), "no breach found");
    QVERIFY2(breaches[0].startsWith(first), qPrintable(breaches[0]));
    for (const QString& breach : breaches) QVERIFY2(breach.contains(why), qPrintable(breach));
    // A breach planted in a suite's own files is that suite's alone.
    if (!file.startsWith("common/")) QVERIFY2(breaches.size() == 1, qPrintable("\n" + breaches.join("\n")));
  }

  void noUnitsIncludeEachOther() {
    // The folders are listed by hand, so a new layer is covered by this test only once it is added
    // here.
    const QStringList folders = {"core",     "files", "picture", "state",  "convert",
                                 "headless", "forms", "help",    "mainwin"};
    const QStringList pairs = layering::UnitsIncludingEachOther(kTree, folders);
    QVERIFY2(pairs.isEmpty(), qPrintable("\n" + pairs.join("\n")));
  }

  // Two pairs are planted: one inside files, and one across files and state that is written partly
  // with a relative path.
  void unitsIncludingEachOtherAreCaught() {
    QTemporaryDir copy;
    QVERIFY(CopyTree(kTree.src, copy.path()));
    // The header's include and the source's: both count for their unit.
    QVERIFY(AppendLine(copy.path() + "/files/order.h", "#include \"files/pattern.h\""));
    QVERIFY(AppendLine(copy.path() + "/files/pattern.cpp", "#include \"files/order.h\""));
    QVERIFY(AppendLine(copy.path() + "/state/program_state.cpp", "#include \"../files/volumes.h\""));
    QVERIFY(AppendLine(copy.path() + "/files/volumes.cpp", "#include \"state/program_state.h\""));
    // The comparison is exact, so each pair must appear once, with no others. The names within a
    // pair are expected in alphabetical order: files/volumes comes first although the include in
    // state/program_state was planted before its counterpart.
    QCOMPARE(layering::UnitsIncludingEachOther({copy.path(), kTree.qtHeaders}, {"files", "state"}),
             QStringList({"files/order and files/pattern include each other",
                          "files/volumes and state/program_state include each other"}));
  }

  // The stray header is left empty, so the breach can come only from where it lies. The expected
  // message therefore has a path but no line number.
  void folderOutsideTheLayersIsCaught() {
    QTemporaryDir copy;
    QVERIFY(CopyTree(kTree.src, copy.path()));
    QVERIFY(QDir(copy.path()).mkdir("platform"));
    QFile stray(copy.path() + "/platform/strings.h");
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    QCOMPARE(layering::Check({copy.path(), kTree.qtHeaders}),
             QStringList{"platform/strings.h: is in a folder that is no layer"});
  }
};

// This main creates a QCoreApplication, so the tests run without a display. The .moc include after
// it is needed because a Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestLayering)
#include "test_layering.moc"
