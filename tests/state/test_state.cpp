// Program state: the folder-string rule.
#include <QtTest>

#include "state/program_state.h"

// Checks that a folder string ends in a slash, added only when absent, with the rest of the path
// unchanged; Qt Test runs folderString once per row of folderString_data.
class TestState : public QObject {
  Q_OBJECT

 private slots:
  // Each row of the table on one line.
  // clang-format off
  void folderString_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::newRow("root stays") << "/" << "/";
    QTest::newRow("separator added") << "/home/pics" << "/home/pics/";
    QTest::newRow("already a folder string") << "/home/pics/" << "/home/pics/";
    // Guards against path normalisation: inner and trailing double slashes must both survive.
    QTest::newRow("doubled separators kept") << "/home//pics//" << "/home//pics//";
    QTest::newRow("case kept") << "/Home/PICS" << "/Home/PICS/";
    // In UTF-8 this path ends in byte 0x9F, so the slash must follow the whole character.
    QTest::newRow("ends in a multi-byte character") << "/写真" << "/写真/";
  }
  // clang-format on
  void folderString() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(QString::fromStdString(state::FolderString(path.toStdString())), folder);
  }
};

QTEST_GUILESS_MAIN(TestState)
#include "test_state.moc"
