// What start-up sets (Form_Load): the program's folder, the disabled name
// box and save button, the name box's ".ico".
#include <QtTest>

#include "forms/app.h"
#include "mainwin/tarvel.h"

class TestStartup : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { forms::InitToolkit(); }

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
    QVERIFY(w.State().AppFolder.empty());
    w.Show();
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
    QVERIFY(path == "/" || path.back() != '/');
  }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
