// Program state: the folder-string rule and what start-up sets.
#include <QtTest>

#include "common/testing.h"
#include "forms/app.h"
#include "mainwin/tarvel.h"
#include "state/program_state.h"

// Checks the folder-string rule on its own, then through a window whose start-up turns the
// program's path into its folder string. Qt Test runs the slots in declaration order in one
// process, so a path set on the application outlives the window that read it.
class TestState : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { forms::InitToolkit(); }

  // Each row of the table on one line.
  // clang-format off
  void folderString_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::newRow("root stays") << "/" << "/";
    QTest::newRow("separator added") << "/home/pics" << "/home/pics/";
    QTest::newRow("already a folder string") << "/home/pics/" << "/home/pics/";
    // Only the end decides: this path already ends in a separator, so none is added and the inner
    // pair is not collapsed.
    QTest::newRow("doubled separators kept") << "/home//pics//" << "/home//pics//";
    QTest::newRow("case kept") << "/Home/PICS" << "/Home/PICS/";
    // The last character takes three bytes in UTF-8, and the separator must follow all of them.
    QTest::newRow("ends in a multi-byte character") << "/写真" << "/写真/";
  }
  // clang-format on
  void folderString() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(QString::fromStdString(state::FolderString(path.toStdString())), folder);
  }

  // Each row of the table on one line.
  // clang-format off
  void startUp_data() {
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("appFolder");
    QTest::newRow("a folder") << "/usr/lib/tarvel" << "/usr/lib/tarvel/";
    QTest::newRow("the root") << "/" << "/";
  }
  // clang-format on
  void startUp() {
    QFETCH(QString, programFolder);
    QFETCH(QString, appFolder);
    forms::App::SetPath(programFolder.toStdString());
    mainwin::tarvel w;
    // Construction alone leaves the folder empty; Show fills it, so the path has to be set before
    // that call.
    QVERIFY(w.State().AppFolder.empty());
    w.Show();
    // Comes before the compares because a failing one returns from the test at once.
    forms::App::SetPath("");
    QCOMPARE(QString::fromStdString(w.State().AppFolder), appFolder);
    QVERIFY(!w.Text1.Enabled());
    QVERIFY(!w.Command3.Enabled());
    QVERIFY(w.State().ImageFolder.empty());
    QVERIFY(w.State().ImageName.empty());
    QCOMPARE(w.Text1.Text(), std::string(".ico"));
  }

  void appPathIsTheProgramsFolder() {
    const std::string path = forms::App::Path();
    QCOMPARE(QString::fromStdString(path), QCoreApplication::applicationDirPath());
    // Only the root may end in a separator.
    QVERIFY(path == "/" || path.back() != '/');
  }
};

QTEST_MAIN(TestState)
#include "test_state.moc"
