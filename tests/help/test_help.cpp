// The Help menu, the End button and the version box: the calls each makes
// on the help viewer, the viewer itself on real files, the version box's
// hold on the main window, and the ways the program ends. End and the
// window system's close end the process, so those run in a child process:
// this executable started again with "--child".
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/control_driver.h"
#include "common/testing.h"
#include "forms/access.h"
#include "forms/app.h"
#include "forms/application.h"
#include "forms/helpviewer.h"
#include "help/baj.h"
#include "help/help.h"
#include "mainwin/tarvel.h"

using forms::App;

namespace {

QString Describe(const forms::Form& window, const std::string& file, int command, long data) {
  return QStringLiteral("%1|%2|%3|%4")
      .arg(QString::fromStdString(window.Name()), QString::fromStdString(file))
      .arg(command)
      .arg(data);
}

// Stands in for the help viewer while alive: lists each call as
// "window|file|command|data", and passes it on to the real viewer when asked.
class HelpRecorder {
 public:
  explicit HelpRecorder(bool forward = false) {
    previous_ = help::SetHelpViewer(
        [this, forward](forms::Form& window, const std::string& file, int command, long data) {
          calls.append(Describe(window, file, command, data));
          return forward ? forms::ShowHelp(window, file, command, data) : 1;
        });
  }
  ~HelpRecorder() { help::SetHelpViewer(previous_); }
  QStringList calls;

 private:
  help::HelpViewer previous_;
};

// The main window, shown (so its Form_Load
// has set AppFolder from the program's folder).
struct Program {
  mainwin::tarvel main;
  Program() { main.Show(); }
  QAction* Menu(const char* name) { return forms::detail::ActionOf(main.Form().Menu(name)); }
};

QString SourceFile(const char* name) { return QStringLiteral(TARVEL_SOURCE_DIR "/resources/") + name; }

void CopyHelpFile(const QString& folder) {
  QFile::remove(folder + "/tarvel.hlp");
  QVERIFY(QFile::copy(SourceFile("tarvel.hlp"), folder + "/tarvel.hlp"));
}

bool ViewerOpen() { return forms::detail::HelpWindow() && forms::detail::HelpWindow()->isVisible(); }

// Sends the window system's close request, as the title bar's close button does.
void CloseByWindowSystem(QWidget* window) {
  QCloseEvent close;
  QCoreApplication::sendEvent(window->windowHandle(), &close);
}

// Clicks a link of the viewer's document by its text.
void ClickLink(QTextBrowser* browser, const QString& text) {
  const QTextCursor found = browser->document()->find(text);
  QVERIFY2(!found.isNull(), qPrintable(text));
  QTextCursor inside(browser->document());
  inside.setPosition(found.selectionStart() + 2);
  QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(inside).center());
}

// A help page titled "Fixture": the given links, a long run of lines, then
// a part named "part2".
QByteArray PageWithPartTwo(const QByteArray& links) {
  QByteArray page = "<html><head><meta charset=\"utf-8\"><title>Fixture</title></head><body>" + links;
  for (int i = 0; i < 200; ++i) page += "<p>line</p>";
  return page + "<h2><a name=\"part2\">Part two</a></h2><p>end</p></body></html>";
}

// ---- the child process --------------------------------------------------

// Runs one scenario under the program's own Application and event loop,
// printing each help call; returns (if it returns) the loop's status.
int RunChild(int argc, char** argv) {
  const std::string scenario = argv[2];
  App::SetPath(argv[3]);
  forms::Application app(argc, argv);
  mainwin::tarvel main;
  help::SetHelpViewer([](forms::Form& window, const std::string& file, int command, long data) {
    std::printf("%s\n", qPrintable(Describe(window, file, command, data)));
    std::fflush(stdout);
    return forms::ShowHelp(window, file, command, data);
  });
  QTimer::singleShot(0, [&] {
    if (scenario == "contents-end") {
      forms::detail::ActionOf(main.Form().Menu("mokuji"))->trigger();
      std::printf("viewer %s\n", ViewerOpen() ? "open" : "closed");
    }
    if (scenario == "end" || scenario == "contents-end") {
      testing::Click(main.Command2);
      std::printf("End returned\n");
      QCoreApplication::exit(3);
    }
    if (scenario == "close-main") {
      forms::detail::ActionOf(main.Form().Menu("mokuji"))->trigger();
      forms::detail::ActionOf(main.Form().Menu("bajon"))->trigger();
      std::printf("viewer %s, box %s\n", ViewerOpen() ? "open" : "closed",
                  main.VersionBox() && main.VersionBox()->Form().Loaded() ? "shown" : "not shown");
      CloseByWindowSystem(forms::detail::WindowOf(main.Form()));
    }
  });
  const int status = app.Run(main.Form());
  std::printf("run ended %d\n", status);
  return status;
}

}  // namespace

class TestHelp : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;

  QString Folder() const { return dir->path(); }
  std::string HelpPath() const { return (dir->path() + "/tarvel.hlp").toStdString(); }

  // Runs a scenario in a child process; gives its exit code and output lines.
  QStringList RunInChild(const QString& scenario, int& exitCode) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--child", scenario, Folder()});
    if (!child.waitForFinished(120000)) {
      child.kill();
      child.waitForFinished();
      exitCode = -1;
      return {"the child did not end"};
    }
    exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
    return QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    App::SetPath(Folder().toStdString());
    App::SetHelpFile("");
  }

  void cleanup() {
    if (QWidget* viewer = forms::detail::HelpWindow()) viewer->close();
    App::SetPath("");
    App::SetHelpFile("");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dir.reset();
  }

  // ---- the calls each command makes ------------------------------------

  // Each row of the table on one line.
  // clang-format off
  void contentsShowsHelpFileBesideProgram_data() {
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("helpFile");
    QTest::newRow("program folder") << QString() << QString();
    QTest::newRow("file system root") << "/"
                                      << "/tarvel.hlp";
  }
  // clang-format on
  void contentsShowsHelpFileBesideProgram() {
    QFETCH(QString, programFolder);
    QFETCH(QString, helpFile);
    if (programFolder.isEmpty()) {
      programFolder = Folder();
      helpFile = Folder() + "/tarvel.hlp";
    }
    App::SetPath(programFolder.toStdString());
    Program p;
    HelpRecorder viewer;
    p.Menu("mokuji")->trigger();
    QCOMPARE(viewer.calls, QStringList{"tarvel|" + helpFile + "|3|0"});
    QCOMPARE(QString::fromStdString(App::HelpFile()), helpFile);
  }

  void keywordSearchPassesLastHelpFile() {
    Program p;
    HelpRecorder viewer;
    p.Menu("kiwado")->trigger();
    QCOMPARE(viewer.calls, QStringList{"tarvel||4|0"});
    p.Menu("mokuji")->trigger();
    p.Menu("kiwado")->trigger();
    const QString file = Folder() + "/tarvel.hlp";
    QCOMPARE(viewer.calls,
             (QStringList{"tarvel||4|0", "tarvel|" + file + "|3|0", "tarvel|" + file + "|4|0"}));
  }

  void endQuitsHelpAndEndsProgram_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("expected");  // "FILE" stands for the help file's path
    QTest::newRow("no help shown") << "end" << QStringList{"tarvel||2|0"};
    QTest::newRow("after contents") << "contents-end"
                                    << QStringList{"tarvel|FILE|3|0", "viewer open", "tarvel|FILE|2|0"};
  }
  void endQuitsHelpAndEndsProgram() {
    QFETCH(QString, scenario);
    QFETCH(QStringList, expected);
    CopyHelpFile(Folder());
    expected.replaceInStrings("FILE", Folder() + "/tarvel.hlp");
    int exitCode = 0;
    const QStringList output = RunInChild(scenario, exitCode);
    QCOMPARE(output, expected);  // nothing after End: no "End returned", no "run ended"
    QCOMPARE(exitCode, 0);
  }

  // Closing the main window through the window system ends the run with
  // status 0 at once, though the viewer and the version box are still open.
  void closingMainWindowEndsRun() {
    CopyHelpFile(Folder());
    int exitCode = 0;
    const QStringList output = RunInChild("close-main", exitCode);
    QCOMPARE(output, (QStringList{"tarvel|" + Folder() + "/tarvel.hlp|3|0", "viewer open, box shown",
                                  "run ended 0"}));
    QCOMPARE(exitCode, 0);
  }

  // ---- the viewer itself -------------------------------------------------

  void viewerShowsHelpFileAndItsOwnPage() {
    CopyHelpFile(Folder());
    Program p;
    HelpRecorder viewer(true);
    p.Menu("kiwado")->trigger();  // before Contents: no help file yet, the viewer's page all the same
    QVERIFY(ViewerOpen());
    QTextBrowser* browser = forms::detail::HelpBrowser();
    QCOMPARE(browser->documentTitle(), QStringLiteral("ヘルプの使い方"));
    const QPointer<QWidget> window = forms::detail::HelpWindow();  // goes when it closes
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvel ヘルプ"));
    // A screen reader hears a window of its own (a frame), by its title.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window.data());
    QCOMPARE(accessible->role(), QAccessible::Window);
    QCOMPARE(accessible->text(QAccessible::Name), window->windowTitle());

    p.Menu("mokuji")->trigger();
    QCOMPARE(forms::detail::HelpWindow(), window.data());  // one viewer for the program
    browser = forms::detail::HelpBrowser();
    QCOMPARE(browser->documentTitle(), QStringLiteral("Tarvel ヘルプ"));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("このプログラムについて")));
    QCOMPARE(browser->source(), QUrl::fromLocalFile(Folder() + "/tarvel.hlp"));

    help::WinHelp(p.main.Form(), App::HelpFile(), help::HELP_QUIT, 0);
    QVERIFY(!ViewerOpen());
    QVERIFY(!window || !window->isVisible());
    help::WinHelp(p.main.Form(), App::HelpFile(), help::HELP_QUIT, 0);  // closed already: nothing
  }

  void escapeClosesViewer() {
    CopyHelpFile(Folder());
    Program p;
    HelpRecorder viewer(true);
    p.Menu("mokuji")->trigger();
    const QPointer<QWidget> window = forms::detail::HelpWindow();  // goes when it closes
    QVERIFY(window && window->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QVERIFY(!window || !window->isVisible());
    QVERIFY(!forms::detail::HelpWindow());
    QVERIFY(QTest::qWaitForWindowActive(
        forms::detail::WindowOf(p.main.Form())));  // the keyboard is back with the program
  }

  // Back and Forward over the places seen, by keys and by the buttons.
  void viewerGoesBackAndForward() {
    testing::WriteBytes(Folder() + "/tarvel.hlp",
                        PageWithPartTwo("<p><a href=\"#part2\">to part two</a></p>"));
    Program p;
    HelpRecorder viewer(true);
    p.Menu("mokuji")->trigger();
    QWidget* window = forms::detail::HelpWindow();
    QTextBrowser* browser = forms::detail::HelpBrowser();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* back = window->findChild<QToolButton*>("helpBack");
    auto* forward = window->findChild<QToolButton*>("helpForward");
    QVERIFY(back && forward);
    QVERIFY(!back->isEnabled() && !forward->isEnabled());
    ClickLink(browser, "to part two");
    QCOMPARE(browser->source().fragment(), QStringLiteral("part2"));
    QVERIFY(back->isEnabled());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(browser->source().fragment(), QString());
    QCOMPARE(browser->verticalScrollBar()->value(), 0);
    QVERIFY(forward->isEnabled() && !back->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(browser->source().fragment(), QStringLiteral("part2"));
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(browser->source().fragment(), QString());
    QTest::mouseClick(forward, Qt::LeftButton);
    QCOMPARE(browser->source().fragment(), QStringLiteral("part2"));
  }

  // Back and Forward return to the exact place they left, page and position,
  // in the program's own help file, whether the link was followed by a click
  // or by the keyboard.
  void viewerReturnsToPlaceLeft_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("link clicked") << false;
    QTest::newRow("link chosen with the keyboard") << true;
  }
  void viewerReturnsToPlaceLeft() {
    QFETCH(bool, byKeyboard);
    CopyHelpFile(Folder());
    Program p;
    HelpRecorder viewer(true);
    p.Menu("mokuji")->trigger();
    QWidget* window = forms::detail::HelpWindow();
    QTextBrowser* browser = forms::detail::HelpBrowser();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* forward = window->findChild<QToolButton*>("helpForward");
    const QString keys = QStringLiteral("キーボードでの操作");
    if (byKeyboard) {
      for (int i = 0; i < 40 && !browser->textCursor().selectedText().contains(keys); ++i)
        QTest::keyClick(browser, Qt::Key_Tab);
      QVERIFY(browser->textCursor().selectedText().contains(keys));
      QTest::keyClick(browser, Qt::Key_Return);
    } else {
      ClickLink(browser, keys);
    }
    QCOMPARE(browser->source().fragment(), QStringLiteral("keys"));
    const int there = browser->verticalScrollBar()->value();
    QVERIFY(there > 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(browser->source().fragment(), QString());
    QCOMPARE(browser->verticalScrollBar()->value(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(browser->source().fragment(), QStringLiteral("keys"));
    QCOMPARE(browser->verticalScrollBar()->value(), there);
    QVERIFY(!forward->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(browser->verticalScrollBar()->value(), 0);
    QVERIFY(forward->isEnabled());
  }

  // Ctrl+F opens the find bar; every match is marked and Enter goes from
  // one to the next, round from the end; Escape closes the bar, then the
  // viewer.
  void viewerFindsWords() {
    QByteArray page = "<html><head><meta charset=\"utf-8\"><title>Fixture</title></head><body>";
    for (int i = 0; i < 3; ++i) page += "<p>一つの画像</p><p>other</p>";
    page += "</body></html>";
    testing::WriteBytes(Folder() + "/tarvel.hlp", page);
    Program p;
    HelpRecorder viewer(true);
    p.Menu("mokuji")->trigger();
    const QPointer<QWidget> window = forms::detail::HelpWindow();
    QTextBrowser* browser = forms::detail::HelpBrowser();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* find = window->findChild<QLineEdit*>("helpFind");
    auto* matches = window->findChild<QLabel*>("helpMatches");
    QVERIFY(find && matches);
    QVERIFY(!find->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(find->isVisible() && find->hasFocus());
    find->insert(QStringLiteral("画像"));  // as an input method commits it
    QCOMPARE(browser->extraSelections().size(), 3);
    for (const QTextEdit::ExtraSelection& mark : browser->extraSelections())
      QCOMPARE(mark.cursor.selectedText(), QStringLiteral("画像"));
    QCOMPARE(matches->text(), QStringLiteral("3 件"));
    std::vector<int> at;
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(find, Qt::Key_Return);
      QCOMPARE(browser->textCursor().selectedText(), QStringLiteral("画像"));
      at.push_back(browser->textCursor().selectionStart());
    }
    QVERIFY(at[0] < at[1] && at[1] < at[2]);
    QCOMPARE(at[3], at[0]);  // round again from the start
    find->setText(QStringLiteral("nowhere"));
    QCOMPARE(matches->text(), QStringLiteral("見つかりません"));
    QVERIFY(browser->extraSelections().isEmpty());

    QTest::keyClick(find, Qt::Key_Escape);
    QVERIFY(window && window->isVisible());
    QVERIFY(!find->isVisible());
    QVERIFY(browser->extraSelections().isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!window || !window->isVisible());
  }

  // Each row of the table on one line.
  // clang-format off
  void viewerFollowsLinksWithinFileOnly_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("fragment");  // where the viewer is after the click
    QTest::newRow("within the file") << "to part two"
                                     << "part2";
    QTest::newRow("another file") << "to another file"
                                  << "";
    QTest::newRow("another file by address") << "to another file by its address"
                                             << "";
    QTest::newRow("the network") << "to the network"
                                 << "";
  }
  // clang-format on
  void viewerFollowsLinksWithinFileOnly() {
    QFETCH(QString, link);
    QFETCH(QString, fragment);
    const QString other = Folder() + "/other.html";
    testing::WriteBytes(other, "<html><head><title>Other</title></head><body>other</body></html>");
    testing::WriteBytes(
        Folder() + "/tarvel.hlp",
        PageWithPartTwo("<p><a href=\"#part2\">to part two</a></p>"
                        "<p><a href=\"other.html\">to another file</a></p>"
                        "<p><a href=\"" +
                        QUrl::fromLocalFile(other).toEncoded() +
                        "\">to another file by its address</a></p>"
                        "<p><a href=\"https://example.com/page.html\">to the network</a></p>"));

    Program p;
    HelpRecorder viewer(true);
    p.Menu("mokuji")->trigger();
    QTextBrowser* browser = forms::detail::HelpBrowser();
    QVERIFY(QTest::qWaitForWindowExposed(forms::detail::HelpWindow()));
    ClickLink(browser, link);
    QCOMPARE(browser->documentTitle(), QStringLiteral("Fixture"));
    QCOMPARE(browser->source().adjusted(QUrl::RemoveFragment), QUrl::fromLocalFile(Folder() + "/tarvel.hlp"));
    QCOMPARE(browser->source().fragment(), fragment);
    QCOMPARE(browser->verticalScrollBar()->value() > 0, !fragment.isEmpty());
  }

  void viewerLoadsNoPictures() {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    testing::WriteImage(Folder() + "/pic.png", picture, "png");
    testing::WriteBytes(Folder() + "/tarvel.hlp",
                        "<html><body><p>text</p><img src=\"pic.png\"></body></html>");
    Program p;
    HelpRecorder viewer(true);
    p.Menu("mokuji")->trigger();
    QTextBrowser* browser = forms::detail::HelpBrowser();
    QVERIFY(browser->toPlainText().contains("text"));
    const QVariant loaded = browser->document()->resource(QTextDocument::ImageResource, QUrl("pic.png"));
    QVERIFY(loaded.value<QImage>().isNull());
    QVERIFY(loaded.toByteArray().isEmpty());
  }

  void unusableHelpFileIsReported_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing") << "missing" << QStringLiteral("ファイルが見つかりません");
    QTest::newRow("a folder") << "folder" << QStringLiteral("フォルダーです");
    QTest::newRow("unreadable") << "unreadable" << QStringLiteral("権限がありません");
    // Refused by what it is, before it is opened.
    QTest::newRow("a named pipe") << "fifo" << QStringLiteral("名前付きパイプです");
  }
  void unusableHelpFileIsReported() {
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QString file = Folder() + "/tarvel.hlp";
    QVERIFY(::chmod(QFile::encodeName(Folder()).constData(), 0755) == 0);  // an ordinary user may look in
    if (kind == "folder") QVERIFY(QDir(Folder()).mkdir("tarvel.hlp"));
    if (kind == "unreadable") {
      CopyHelpFile(Folder());
      QVERIFY(::chmod(QFile::encodeName(file).constData(), 0) == 0);
    }
    const int watch = ::inotify_init1(IN_NONBLOCK);
    QVERIFY(watch >= 0);
    if (kind == "fifo") {
      QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0644) == 0);
      QVERIFY(::inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN) >= 0);
    }
    Program p;
    HelpRecorder viewer(true);
    testing::ErrorRecorder errors;
    {
      testing::Unprivileged user;
      p.Menu("mokuji")->trigger();
    }
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    const core::Error& e = errors.Errors().front();
    QCOMPARE(QString::fromStdString(e.File()), file);
    QVERIFY2(QString::fromStdString(e.Cause()).contains(cause), e.Cause().c_str());
    QVERIFY(QString::fromStdString(e.Message()).startsWith(QStringLiteral("ヘルプの表示に失敗しました。")));
    QVERIFY(!ViewerOpen());
    QCOMPARE(viewer.calls, QStringList{"tarvel|" + file + "|3|0"});
    inotify_event events[4];
    QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1));  // nothing opened it
    ::close(watch);
  }

  // ---- the version box ---------------------------------------------------

  void versionBoxHoldsMainWindowUntilOk() {
    Program p;
    for (int showing = 0; showing < 2; ++showing) {  // its Form_Load runs on every showing
      p.Menu("bajon")->trigger();
      help::baj* box = p.main.VersionBox();
      QVERIFY(box && box->Form().Loaded());
      QVERIFY(forms::detail::WindowOf(box->Form())->isVisible());
      QCOMPARE(QString::fromStdString(box->Form().Caption()), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
      QVERIFY(!box->Image1.Shown().IsEmpty());
      QVERIFY(!p.main.Form().Enabled());
      QVERIFY(!p.main.Form().Menu("mokuji").Enabled());

      testing::Click(box->Command1);
      QVERIFY(p.main.Form().Enabled());
      QVERIFY(p.main.Form().Menu("mokuji").Enabled());
      QVERIFY(!box->Form().Loaded());
      QVERIFY(!forms::detail::WindowOf(box->Form()));  // unloaded, not hidden
    }
  }

  // The window system's close and Esc close the box without its OK.
  void closingVersionBoxEnablesMainWindow_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("the window system's close") << false;
    QTest::newRow("Esc") << true;
  }
  void closingVersionBoxEnablesMainWindow() {
    QFETCH(bool, escape);
    Program p;
    p.Menu("bajon")->trigger();
    help::baj* box = p.main.VersionBox();
    QVERIFY(!p.main.Form().Enabled());
    int okRuns = 0;
    box->Command1.Click = [&] { ++okRuns; };
    QWidget* shown = forms::detail::WindowOf(box->Form());
    if (escape) {
      QVERIFY(QTest::qWaitForWindowActive(shown));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
      CloseByWindowSystem(shown);
    }
    QCOMPARE(okRuns, 0);
    QVERIFY(!box->Form().Loaded());
    QVERIFY(p.main.Form().Enabled());
    QVERIFY(p.main.Form().Menu("bajon").Enabled());
  }

  // ---- the menu's shortcuts ---------------------------------------------

  void shortcuts_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("item");
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << "mokuji";
    QTest::newRow("F1, the desktop's key for help") << int(Qt::Key_F1) << int(Qt::NoModifier) << "mokuji";
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl << "kiwado";
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << "bajon";
  }

  // The menu's shortcut wins over the name box's own use of the keys.
  void menuShortcutsWinOverNameBox_data() { shortcuts_data(); }
  void menuShortcutsWinOverNameBox() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, item);
    Program p;
    HelpRecorder viewer;
    QVERIFY(QTest::qWaitForWindowActive(forms::detail::WindowOf(p.main.Form())));
    p.main.Text1.SetEnabled(true);
    p.main.Text1.SetText("sun.ico");
    p.main.Text1.SetFocus();
    QVERIFY(p.main.Text1.HasFocus());
    QSignalSpy triggered(p.Menu(qPrintable(item)), &QAction::triggered);
    testing::PressShortcut(p.main.Form(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.size(), 1);
    auto* edit = static_cast<QLineEdit*>(forms::detail::WidgetOf(p.main.Text1));
    QVERIFY(!edit->hasSelectedText());
    QCOMPARE(edit->text(), QStringLiteral("sun.ico"));
  }

  // While the box is shown, the main window takes no key, even when the
  // window system makes it the active window.
  void shortcutsIgnoredWhileVersionBoxShown_data() { shortcuts_data(); }
  void shortcutsIgnoredWhileVersionBoxShown() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, item);
    Program p;
    HelpRecorder viewer;
    p.Menu("bajon")->trigger();
    help::baj* box = p.main.VersionBox();
    forms::detail::WindowOf(p.main.Form())->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(forms::detail::WindowOf(p.main.Form())));
    QSignalSpy triggered(p.Menu(qPrintable(item)), &QAction::triggered);
    testing::PressShortcut(p.main.Form(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.size(), 0);
    QVERIFY(viewer.calls.isEmpty());
    QCOMPARE(p.main.VersionBox(), box);
    QVERIFY(box->Form().Loaded());
    QVERIFY(!p.main.Form().Enabled());
  }
};

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) return RunChild(argc, argv);
  QApplication app(argc, argv);
  forms::InitToolkit();
  QApplication::setQuitOnLastWindowClosed(false);  // as the program's Application has it
  TestHelp test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_help.moc"
