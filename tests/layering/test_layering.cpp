// The layering of src/: the tree as it is keeps to it, and each kind of
// breach is caught when added to a copy of the tree.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "layering.h"

namespace {

const layering::Tree kTree{QStringLiteral(TARVEL_SOURCE_DIR "/src"), QStringLiteral(TARVEL_QT_HEADERS)};

bool CopyTree(const QString& from, const QString& to) {
  for (QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    const QString path = it.next();
    const QString target = to + "/" + QDir(from).relativeFilePath(path);
    if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target)) return false;
  }
  return true;
}

bool AppendLine(const QString& path, const QByteArray& line) {
  QFile file(path);
  return file.open(QIODevice::Append) && file.write("\n" + line + "\n") == line.size() + 2;
}

}  // namespace

class TestLayering : public QObject {
  Q_OBJECT

 private slots:
  void qtHeadersAreFound() {
    const auto modules = layering::QtHeaderModules(kTree.qtHeaders);
    QCOMPARE(modules.at("QWidget"), QStringLiteral("QtWidgets"));
    QCOMPARE(modules.at("qmessagebox.h"), QStringLiteral("QtWidgets"));
    QCOMPARE(modules.at("QImage"), QStringLiteral("QtGui"));
    QCOMPARE(modules.at("QString"), QStringLiteral("QtCore"));
  }

  void treeKeepsTheLayers() {
    const QStringList breaches = layering::Check(kTree);
    QVERIFY2(breaches.isEmpty(), qPrintable("\n" + breaches.join("\n")));
  }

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
    QTest::newRow("Widgets found outside forms")
        << "help/CMakeLists.txt" << QByteArray("find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)")
        << "Qt Widgets belongs in forms/ only, not in help";
    QTest::newRow("upward link") << "state/CMakeLists.txt"
                                 << QByteArray("target_link_libraries(tarvel_state PUBLIC tarvel_convert)")
                                 << "convert is a layer above state";
  }
  void breachIsCaught() {
    QFETCH(QString, file);
    QFETCH(QByteArray, line);
    QFETCH(QString, why);
    QTemporaryDir copy;
    QVERIFY(copy.isValid());
    QVERIFY(CopyTree(kTree.src, copy.path()));
    QVERIFY(AppendLine(copy.path() + "/" + file, line));

    const QStringList breaches = layering::Check({copy.path(), kTree.qtHeaders});

    QVERIFY2(breaches.size() == 1, qPrintable("\n" + breaches.join("\n")));
    QVERIFY2(breaches[0].startsWith(file + ":"), qPrintable(breaches[0]));
    QVERIFY2(breaches[0].contains(why), qPrintable(breaches[0]));
  }

  void noUnitsIncludeEachOther() {
    const QStringList folders = {"core",     "files", "picture", "state",  "convert",
                                 "headless", "forms", "help",    "mainwin"};
    const QStringList pairs = layering::UnitsIncludingEachOther(kTree, folders);
    QVERIFY2(pairs.isEmpty(), qPrintable("\n" + pairs.join("\n")));
  }

  void unitsIncludingEachOtherAreCaught() {
    QTemporaryDir copy;
    QVERIFY(CopyTree(kTree.src, copy.path()));
    // The header's include and the source's: both count for their unit.
    QVERIFY(AppendLine(copy.path() + "/files/order.h", "#include \"files/pattern.h\""));
    QVERIFY(AppendLine(copy.path() + "/files/pattern.cpp", "#include \"files/order.h\""));
    QVERIFY(AppendLine(copy.path() + "/state/program_state.cpp", "#include \"../files/volumes.h\""));
    QVERIFY(AppendLine(copy.path() + "/files/volumes.cpp", "#include \"state/program_state.h\""));
    QCOMPARE(layering::UnitsIncludingEachOther({copy.path(), kTree.qtHeaders}, {"files", "state"}),
             QStringList({"files/order and files/pattern include each other",
                          "files/volumes and state/program_state include each other"}));
  }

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

QTEST_GUILESS_MAIN(TestLayering)
#include "test_layering.moc"
