// The command line and drops: the real program run as a child process for
// what it does before any window exists, and the real main window over a
// temporary folder of real pictures for what a path given to it does.
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

#include "common/picture_fixtures.h"
#include "common/testing.h"
#include "common/window_driver.h"
#include "core/error.h"
#include "forms/access.h"
#include "forms/app.h"
#include "headless/icon.h"
#include "mainwin/tarvel.h"
#include "version.h"

namespace {

constexpr char kNoDisplay[] = "tarvel: no display: start Tarvel from a desktop session, or under xvfb-run\n";

struct Run {
  int status = -1;
  QByteArray out, err;
};

// Runs the built program with `arguments`. The child gets this process's
// environment with `unset` taken out and `set` ("NAME=value") put in.
Run RunProgram(const QStringList& arguments, const QStringList& unset, const QStringList& set = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& name : unset) environment.remove(name);
  for (const QString& pair : set) environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(TARVEL_PROGRAM), arguments);
  Run run;
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  if (process.exitStatus() == QProcess::NormalExit) run.status = process.exitCode();
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

// Everything that could name a display or a platform to the toolkit.
const QStringList kDisplayVariables = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                                       "QT_LOGGING_RULES"};

// Adds a row of text columns to the table being built.
void Row(const char* name, std::initializer_list<QString> columns) {
  QTestData& row = QTest::newRow(name);
  for (const QString& column : columns) row << column;
}

// Drags `data` over `target` and drops it there, as a file manager does.
// Returns whether the target took the drag and the drop.
bool Drop(QWidget* target, const QMimeData& data) {
  const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
  QDragEnterEvent enter(QPoint(5, 5), actions, &data, Qt::LeftButton, {});
  enter.ignore();
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(QPoint(6, 6), actions, &data, Qt::LeftButton, {});
  move.ignore();
  QApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(6, 6), actions, &data, Qt::LeftButton, {});
  drop.ignore();
  QApplication::sendEvent(target, &drop);
  return move.isAccepted() && drop.isAccepted();
}

// "Icon Conv =>", a name typed, Enter, "Icon File Save": as a user saves.
void ConvertAndSave(mainwin::tarvel& w, const char* name) {
  testing::Convert(w);
  testing::TypeName(w, QString::fromUtf8(name));
  testing::EnterName(w);
  testing::PressKey(w.Command3, Qt::Key_Return);
}

// The icon's pixels as 0x00BBGGRR, row by row.
std::vector<std::int32_t> IconPixels(const QString& path) {
  const QImage icon = testing::ReadIconFile(path);
  std::vector<std::int32_t> pixels;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) {
      const QRgb p = icon.pixel(x, y);
      pixels.push_back(std::int32_t(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16));
    }
  return pixels;
}

// What the canvas shows after converting `picture`: where no source pixel
// lands, the canvas keeps its button-face background.
std::vector<std::int32_t> ExpectedIcon(const QImage& picture) {
  std::vector<std::int32_t> pixels = testing::ExpectedCanvas(picture);
  for (std::int32_t& p : pixels)
    if (p == -2) p = 0xC0C0C0;
  return pixels;
}

// Runs the built program with no display or platform named at all, as on a
// build machine.
Run RunHeadless(const QStringList& arguments) { return RunProgram(arguments, kDisplayVariables); }

// The message the command gives for a picture that cannot be read, as the
// window's message box gives it.
QByteArray ReadingFailed(const QString& path, const char* cause) {
  return "tarvel: " + QByteArray(core::Error("画像の読み込み", path.toStdString(), cause).Message().c_str()) +
         "\n";
}

QByteArray StandsInTheWay(const QString& path) {
  return "tarvel: " +
         QByteArray(
             core::Error("画像の保存", path.toStdString(),
                         "同じ名前のファイルがすでにあります。置き換えるには --replace を付けてください。")
                 .Message()
                 .c_str()) +
         "\n";
}

}  // namespace

class TestCommandLine : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::ScratchFolder> scratch;
  QString root;
  QImage inner, photo;

  std::string At(const QString& relative) const { return (root + "/" + relative).toStdString(); }

 private slots:
  void initTestCase() { forms::InitToolkit(); }

  void init() {
    scratch = std::make_unique<testing::ScratchFolder>();
    root = scratch->Path();
    photo = testing::Pattern(64, 48);
    inner = testing::Pattern(58, 58);
    testing::WriteImage(root + "/photo.bmp", photo, "bmp");
    QDir(root).mkdir("sub");
    testing::WriteImage(root + "/sub/inner.bmp", inner, "bmp");
    testing::WriteImage(root + "/sub/写真 1.bmp", inner, "bmp");
    testing::WriteImage(root + "/sub/other.jpeg", inner, "jpg");
    testing::WriteImage(root + "/sub/.hidden.bmp", inner, "bmp");
    QFile::link(root + "/sub/inner.bmp", root + "/link.bmp");
  }

  void cleanup() { scratch.reset(); }

  // ---- the program, before any window --------------------------------------

  // Help and version need no display: they are answered before the toolkit
  // starts.
  void helpAndVersion_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output");
    const QByteArray version = QByteArray(TARVEL_PRODUCT_NAME " ") + TARVEL_VERSION + "\n";
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
    QTest::newRow("--version after a path") << QStringList{"photo.bmp", "--version"} << version;
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray("Usage: tarvel [PICTURE | FOLDER]\n");
    QTest::newRow("-h") << QStringList{"-h"} << QByteArray("Usage: tarvel [PICTURE | FOLDER]\n");
    QTest::newRow("--help wins over --version")
        << QStringList{"--version", "--help"} << QByteArray("Usage: tarvel [PICTURE | FOLDER]\n");
  }
  void helpAndVersion() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    const Run run = RunProgram(arguments, kDisplayVariables);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    if (output.startsWith("Usage:")) {
      QVERIFY2(run.out.startsWith(output), run.out.constData());
      for (const char* option : {"--help", "--version", "\n  --  "})
        QVERIFY2(run.out.contains(option), option);
    } else {
      QCOMPARE(run.out, output);
    }
  }

  void versionIsTheProjects() { QCOMPARE(QByteArray(TARVEL_VERSION), QByteArray("1.00")); }

  // A wrong command line is one line on stderr and status 2, before any
  // display is needed.
  void usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("short") << QStringList{"-x"}
                           << QByteArray("tarvel: unknown option '-x' (try 'tarvel --help')\n");
    QTest::newRow("long") << QStringList{"--bogus"}
                          << QByteArray("tarvel: unknown option '--bogus' (try 'tarvel --help')\n");
    QTest::newRow("with a value") << QStringList{"--help=all"}
                                  << QByteArray(
                                         "tarvel: unknown option '--help=all' (try 'tarvel --help')\n");
    QTest::newRow("toolkit's own") << QStringList{"-platform", "offscreen"}
                                   << QByteArray(
                                          "tarvel: unknown option '-platform' (try 'tarvel --help')\n");
    QTest::newRow("control characters")
        << QStringList{QString::fromLatin1("-\x1b[2J\n")}
        << QByteArray("tarvel: unknown option '-\\x1B[2J\\x0A' (try 'tarvel --help')\n");
    QTest::newRow("two paths") << QStringList{"a.bmp", "b.bmp"}
                               << QByteArray(
                                      "tarvel: give one PICTURE or FOLDER, not 2 (try 'tarvel --help')\n");
  }
  void usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const Run run = RunProgram(arguments, kDisplayVariables);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, message);
    QCOMPARE(run.out, QByteArray());
  }

  // No display: the program's one line and status 1, never the toolkit's
  // abort. A DISPLAY that names no server counts, whatever the logging rules.
  void noDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("set");
    QTest::newRow("nothing set") << QStringList{} << QStringList{};
    QTest::newRow("with a picture") << QStringList{"photo.bmp"} << QStringList{};
    QTest::newRow("a path after --") << QStringList{"--", "-x"} << QStringList{};
    QTest::newRow("empty DISPLAY") << QStringList{} << QStringList{"DISPLAY="};
    QTest::newRow("X asked for, no DISPLAY") << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb"};
    QTest::newRow("DISPLAY names no server") << QStringList{} << QStringList{"DISPLAY=no-such-display"};
    QTest::newRow("... with the toolkit's warnings off")
        << QStringList{} << QStringList{"DISPLAY=no-such-display", "QT_LOGGING_RULES=qt.qpa.*=false"};
  }
  void noDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, set);
    const Run run = RunProgram(arguments, kDisplayVariables, set);
    QCOMPARE(run.err, QByteArray(kNoDisplay));
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
  }

  // ---- started with a picture or a folder ----------------------------------

  // ---- icons without a window ----------------------------------------------

  // The command writes what the window saves for the same picture, byte for
  // byte, for each format and size class: pictures decoded whole when
  // opened and those decoded row by row or band by band, transparent pixels
  // (the source box's white), an EXIF turn, and a name that gets a bitmap.
  void iconIsTheWindows_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("name");  // the picture's
    QTest::addColumn<QString>("icon");  // the name saved
    QTest::newRow("JPEG 640 × 480") << testing::Jpeg(640, 480) << "p.jpg"
                                    << "p.ico";
    QTest::newRow("JPEG 640 × 480, turned a quarter")
        << testing::WithExifOrientation(testing::Jpeg(640, 480), 6) << "p.jpg"
        << "p.ico";
    QTest::newRow("JPEG 2600 × 1900, row by row") << testing::Jpeg(2600, 1900) << "p.jpg"
                                                  << "p.ico";
    QTest::newRow("JPEG progressive 2600 × 1900") << testing::Jpeg(2600, 1900, true) << "p.jpg"
                                                  << "p.ico";
    QTest::newRow("JPEG 3 × 4000") << testing::Jpeg(3, 4000) << "p.jpg"
                                   << "p.ico";
    QTest::newRow("bitmap 24-bit 640 × 480") << testing::Bmp24(640, 480) << "p.bmp"
                                             << "p.ico";
    QTest::newRow("bitmap 24-bit 2600 × 1900") << testing::Bmp24(2600, 1900) << "p.bmp"
                                               << "p.ico";
    QTest::newRow("run-length bitmap 300 × 200") << testing::Bitmap8(300, 200, true, false) << "p.bmp"
                                                 << "p.ico";
    QTest::newRow("bitmap 8-bit top-down 2600 × 1900") << testing::Bitmap8(2600, 1900, false, true) << "p.bmp"
                                                       << "p.ico";
    QTest::newRow("GIF 300 × 200") << testing::Gif(300, 200) << "p.gif"
                                   << "p.ico";
    QTest::newRow("GIF 2600 × 1900 on a larger screen, transparent")
        << testing::Gif(2600, 1900, false, QSize(3000, 2200), QPoint(200, 150), 7) << "p.gif"
        << "p.ico";
    QTest::newRow("metafile 300 × 200") << testing::Metafile(QSize(300, 200)) << "p.wmf"
                                        << "p.ico";
    QTest::newRow("metafile window 5000 × 3000, band by band")
        << testing::Metafile(QSize(5000, 3000)) << "p.wmf"
        << "p.ico";
    QTest::newRow("placeable metafile 3200 × 2400") << testing::Metafile(QSize(12000, 9000), 360) << "p.wmf"
                                                    << "p.ico";
    QTest::newRow("a bitmap for a name without .ico") << testing::Jpeg(640, 480) << "p.jpg"
                                                      << "p.bmp";
    QTest::newRow(".ICO in capitals") << testing::Gif(300, 200) << "p.gif"
                                      << "P.ICO";
  }
  void iconIsTheWindows() {
    QFETCH(QByteArray, file);
    QFETCH(QString, name);
    QFETCH(QString, icon);
    QDir(root).mkdir("window");
    testing::WriteBytes(root + "/" + name, file);
    {
      mainwin::tarvel w;
      w.Show();
      w.Dir1.SetPath(root.toStdString());
      QVERIFY(testing::PickPicture(w, name.toStdString()));
      testing::Convert(w);
      // The command's boxes are the window's.
      QCOMPARE(w.Picture1.BackColor(), headless::kSourceBackground);
      QCOMPARE(w.Picture3.ScaleWidth(), float(headless::kCanvasSide));
      QCOMPARE(w.Picture3.ScaleHeight(), float(headless::kCanvasSide));
      QCOMPARE(w.Picture3.BackColor(), headless::kCanvasBackground);
      w.Dir1.SetPath(At("window"));
      w.Text1.SetText(icon.toStdString());
      testing::Save(w);
    }
    const QByteArray saved = testing::ReadBytes(root + "/window/" + icon);
    QVERIFY(!saved.isEmpty());

    const Run run = RunHeadless({"--icon", root + "/" + icon, root + "/" + name});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QVERIFY(testing::ReadBytes(root + "/" + icon) == saved);
  }

  // Many pictures side by side: every icon is the one the picture gives on
  // its own (metafile text drawn on many threads at once included), a
  // picture that cannot be read is reported among the good ones, in the
  // order given, and the others are written.
  void manyPicturesSideBySide() {
    const QByteArray files[] = {testing::Jpeg(300, 200), testing::Bitmap8(300, 200, true, false),
                                testing::Gif(300, 200), testing::Metafile(QSize(300, 200))};
    const char* endings[] = {"jpg", "bmp", "gif", "wmf"};
    QStringList arguments = {"--icons", root + "/icons"};
    QByteArray expectedErrors;
    QDir(root).mkdir("icons");
    QDir(root).mkdir("alone");
    for (int i = 0; i < 48; ++i) {
      const QString name = QStringLiteral("%1/p%2.%3").arg(root).arg(i).arg(endings[i % 4]);
      if (i % 11 == 5) {
        testing::WriteBytes(name, "not a picture");
        expectedErrors +=
            ReadingFailed(name, "Windows ビットマップ、メタファイル、GIF、JPEG のどの形式でもありません。");
      } else {
        testing::WriteBytes(name, files[i % 4]);
      }
      arguments << name;
    }
    const QString missing = root + "/missing.jpg";
    arguments.insert(10, missing);
    expectedErrors = expectedErrors.insert(expectedErrors.indexOf("tarvel: ", 1),
                                           ReadingFailed(missing, "ファイルが見つかりません。"));
    const Run run = RunHeadless(arguments);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, expectedErrors);
    QCOMPARE(run.out, QByteArray());
    for (int i = 0; i < 4; ++i) {
      const QString picture = QStringLiteral("%1/p%2.%3").arg(root).arg(i).arg(endings[i]);
      QCOMPARE(RunHeadless({"--icon", root + "/alone/p.ico", "--replace", picture}).status, 0);
      const QByteArray alone = testing::ReadBytes(root + "/alone/p.ico");
      for (int j = i; j < 48; j += 4) {
        const QString icon = QStringLiteral("%1/icons/p%2.ico").arg(root).arg(j);
        QCOMPARE(QFileInfo::exists(icon), j % 11 != 5);
        if (j % 11 != 5) QVERIFY2(testing::ReadBytes(icon) == alone, qPrintable(icon));
      }
    }
  }

  // A file already there is kept unless --replace is given; the command
  // names it and goes on. Two pictures of one stem write one file: the
  // first given, or with --replace the last.
  void existingFileIsKeptUnlessReplaced() {
    testing::WriteBytes(root + "/old.ico", "the icon before");
    testing::WriteBytes(root + "/a.bmp", testing::Bmp24(40, 30));
    testing::WriteBytes(root + "/a.gif", testing::Gif(50, 20));
    testing::WriteBytes(root + "/b.gif", testing::Gif(50, 20));
    Run run = RunHeadless({"--icon", root + "/old.ico", root + "/a.bmp"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, StandsInTheWay(root + "/old.ico"));
    QCOMPARE(testing::ReadBytes(root + "/old.ico"), QByteArray("the icon before"));

    QCOMPARE(RunHeadless({"--icon", root + "/old.ico", root + "/a.bmp", "--replace"}).status, 0);
    QCOMPARE(testing::ReadIconFile(root + "/old.ico").size(), QSize(29, 29));

    QDir(root).mkdir("out");
    run = RunHeadless({"--icons", root + "/out", root + "/a.bmp", root + "/b.gif", root + "/a.gif"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, StandsInTheWay(root + "/out/a.ico"));
    QVERIFY(testing::ReadBytes(root + "/out/a.ico") == testing::ReadBytes(root + "/old.ico"));
    QVERIFY(QFileInfo::exists(root + "/out/b.ico"));

    run = RunHeadless({"--replace", "--icons", root + "/out", root + "/a.bmp", root + "/a.gif"});
    QCOMPARE(run.status, 0);
    QVERIFY(testing::ReadBytes(root + "/out/a.ico") == testing::ReadBytes(root + "/out/b.ico"));
  }

  // On a terminal a counter rewrites one line as pictures are done and
  // makes way for a message, and is gone at the end; --quiet leaves only
  // the messages.
  void progressOnATerminal_data() {
    QTest::addColumn<bool>("quiet");
    QTest::newRow("a counter") << false;
    QTest::newRow("--quiet") << true;
  }
  void progressOnATerminal() {
    QFETCH(bool, quiet);
    int terminal = -1, side = -1;
    QVERIFY(::openpty(&terminal, &side, nullptr, nullptr, nullptr) == 0);
    QStringList arguments = {"--icons", root + "/sub", root + "/photo.bmp", root + "/missing.bmp",
                             root + "/link.bmp"};
    if (quiet) arguments.prepend("--quiet");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : kDisplayVariables) environment.remove(name);
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([side] { ::dup2(side, STDERR_FILENO); });
    process.start(QStringLiteral(TARVEL_PROGRAM), arguments);
    QVERIFY(process.waitForFinished(120000));
    ::close(side);
    QByteArray shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    ::close(terminal);
    QCOMPARE(process.exitCode(), 1);
    // The terminal ends each line with a carriage return too.
    const QByteArray message =
        ReadingFailed(root + "/missing.bmp", "ファイルが見つかりません。").replace("\n", "\r\n");
    if (quiet) {
      QCOMPARE(shown, message);
      return;
    }
    QVERIFY2(shown.contains("\r\033[K" + message), shown.constData());
    QVERIFY2(shown.endsWith("\r\033[Ktarvel: 3 / 3\r\033[K"), shown.constData());
    // The counter only goes up.
    int last = 0;
    for (qsizetype at = 0; (at = shown.indexOf("\r\033[Ktarvel: ", at)) >= 0; ++at) {
      const QByteArray rest = shown.mid(at + 12, 1);
      if (rest == "\xE7") continue;  // the message's first line, not the counter
      const int count = rest.toInt();
      QVERIFY2(count >= last && count >= 1, shown.constData());
      last = count;
    }
    QCOMPARE(last, 3);
  }

  // The exit status: 0 when every icon was written, 1 when one was not, 2
  // for a command line that is wrong (nothing written then). Nothing on
  // standard error when all went well and it is no terminal, and no display
  // is ever looked for, even when one is named that does not exist.
  void exitStatuses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("set");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("one icon") << QStringList{"--icon", "@/new.ico", "@/photo.bmp"} << QStringList{} << 0
                              << QByteArray();
    QTest::newRow("many, --quiet") << QStringList{"--quiet", "--icons", "@/sub", "@/photo.bmp",
                                                  "@/sub/other.jpeg"}
                                   << QStringList{} << 0 << QByteArray();
    QTest::newRow("a DISPLAY that names no server")
        << QStringList{"--icon", "@/new.ico", "@/photo.bmp"} << QStringList{"DISPLAY=no-such-display"} << 0
        << QByteArray();
    QTest::newRow("another platform asked for") << QStringList{"--icon", "@/new.ico", "@/photo.bmp"}
                                                << QStringList{"QT_QPA_PLATFORM=xcb"} << 0 << QByteArray();
    QTest::newRow("a path after --") << QStringList{"--icons", "@", "--", "-x.bmp"} << QStringList{} << 1
                                     << ReadingFailed("@/-x.bmp", "ファイルが見つかりません。");
    QTest::newRow("no such folder")
        << QStringList{"--icons", "@/nowhere", "@/photo.bmp"} << QStringList{} << 1
        << QByteArray("tarvel: ") +
               core::Error("画像の保存", "@/nowhere", "保存先のフォルダーがありません。").Message().c_str() +
               "\n";
    QTest::newRow("a folder as the picture")
        << QStringList{"--icon", "@/new.ico", "@/sub/"} << QStringList{} << 1
        << ReadingFailed("@/sub/", "画像ファイルの名前ではありません。");
    QTest::newRow("a folder as the icon")
        << QStringList{"--icon", "@/sub/", "@/photo.bmp"} << QStringList{} << 1
        << QByteArray("tarvel: ") +
               core::Error("画像の保存", "@/sub/", "ファイルの名前ではなく、フォルダーの名前です。")
                   .Message()
                   .c_str() +
               "\n";
    QTest::newRow("--icon without a picture")
        << QStringList{"--icon", "@/new.ico"} << QStringList{} << 2
        << QByteArray("tarvel: --icon takes OUT and one PICTURE, not 1 paths (try 'tarvel --help')\n");
    QTest::newRow("--icon with two pictures")
        << QStringList{"--icon", "@/new.ico", "@/photo.bmp", "@/photo.bmp"} << QStringList{} << 2
        << QByteArray("tarvel: --icon takes OUT and one PICTURE, not 3 paths (try 'tarvel --help')\n");
    QTest::newRow("--icons without a picture")
        << QStringList{"--icons", "@"} << QStringList{} << 2
        << QByteArray("tarvel: --icons takes a FOLDER and at least one PICTURE (try 'tarvel --help')\n");
    QTest::newRow("both") << QStringList{"--icon", "--icons", "@/new.ico", "@/photo.bmp"} << QStringList{}
                          << 2
                          << QByteArray("tarvel: give --icon or --icons, not both (try 'tarvel --help')\n");
    QTest::newRow("--replace for the window")
        << QStringList{"--replace", "@/photo.bmp"} << QStringList{} << 2
        << QByteArray("tarvel: --replace is for --icon and --icons (try 'tarvel --help')\n");
    QTest::newRow("--quiet for the window")
        << QStringList{"--quiet"} << QStringList{} << 2
        << QByteArray("tarvel: --quiet is for --icon and --icons (try 'tarvel --help')\n");
  }
  void exitStatuses() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, set);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    for (QString& argument : arguments) argument.replace("@", root);
    message.replace("@", root.toUtf8());
    const Run run = RunProgram(arguments, kDisplayVariables, set);
    QCOMPARE(run.err, message);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QFileInfo::exists(root + "/new.ico"), status == 0 && arguments.contains(root + "/new.ico"));
  }

  // A picture's folder is shown and the picture picked as a click picks it:
  // converting and saving gives the picture's icon, in its folder. A folder
  // is shown with nothing picked.
  void startsWith_data() {
    QTest::addColumn<QString>("path");  // "@" stands for the temporary folder
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");  // the picture picked, or empty
    Row("absolute", {"@/sub/inner.bmp", "@/sub", "inner.bmp"});
    Row("relative", {"sub/inner.bmp", "@/sub", "inner.bmp"});
    Row("dots", {"./sub/../sub/inner.bmp", "@/sub", "inner.bmp"});
    Row("space and Japanese", {"@/sub/写真 1.bmp", "@/sub", "写真 1.bmp"});
    Row("in the folder shown", {"photo.bmp", "@", "photo.bmp"});
    Row("a link, in its own folder", {"@/link.bmp", "@", "link.bmp"});
    Row("a folder", {"@/sub", "@/sub", ""});
    Row("a folder, relative, trailing slash", {"sub/", "@/sub", ""});
    Row("the folder shown", {".", "@", ""});
    // Handed over by name, a picture is picked whatever the list's pattern.
    Row("JPEG named .jpeg", {"@/more/photo.jpeg", "@/more", "photo.jpeg"});
    Row("JPEG named .JPE", {"more/PHOTO.JPE", "@/more", "PHOTO.JPE"});
    Row("bitmap named .dib", {"@/more/photo.dib", "@/more", "photo.dib"});
    Row("a file:// address", {"file://@/more/photo.jpg", "@/more", "photo.jpg"});
    Row("a file:// address, escaped", {"file://@/sub/%E5%86%99%E7%9C%9F%201.bmp", "@/sub", "写真 1.bmp"});
    Row("a file:// address of localhost", {"file://localhost@/sub/inner.bmp", "@/sub", "inner.bmp"});
  }
  void startsWith() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    path.replace('@', root);
    folder.replace('@', root);
    QDir(root).mkdir("more");
    for (const char* jpeg : {"photo.jpeg", "PHOTO.JPE", "photo.jpg"})
      testing::WriteImage(root + "/more/" + jpeg, inner, "jpg", 100);
    testing::WriteImage(root + "/more/photo.dib", inner, "bmp");
    mainwin::tarvel w;
    w.Show();
    testing::ErrorRecorder errors;
    w.OpenPath(path.toStdString());
    QVERIFY2(errors.Errors().empty(), errors.Errors().empty() ? "" : errors.Errors()[0].Message().c_str());
    QCOMPARE(QString::fromStdString(w.Dir1.Path()), folder);
    QCOMPARE(QDir(QString::fromStdString(w.File1.Path())).canonicalPath(), folder);
    QCOMPARE(QString::fromStdString(w.File1.FileName()), name);
    QCOMPARE(QString::fromStdString(w.State().ImageName), name);
    QVERIFY(!w.Text1.Enabled() && !w.Command3.Enabled());
    if (name.isEmpty()) {
      QCOMPARE(w.File1.ListIndex(), -1);
      QVERIFY(w.Image1.Shown().IsEmpty());
      if (folder.endsWith("/sub")) {
        QCOMPARE(w.File1.ListCount(), 2);
        QCOMPARE(w.File1.List(0) + " " + w.File1.List(1), std::string("inner.bmp 写真 1.bmp"));
      }
      return;
    }
    const QImage& picture = name == "photo.bmp" ? photo : inner;
    QCOMPARE(w.Picture1.ScaleWidth(), float(picture.width()));
    if (name.contains(QLatin1String(".jp"), Qt::CaseInsensitive)) return;  // not exactly the pattern's pixels
    QVERIFY(!w.Image1.Shown().IsEmpty());
    QVERIFY(w.File1.HasFocus());

    ConvertAndSave(w, "start.ico");
    QVERIFY(errors.Errors().empty());
    QCOMPARE(IconPixels(folder + "/start.ico"), ExpectedIcon(picture));
    QCOMPARE(w.File2.ListCount(), 1);
    QCOMPARE(w.File2.List(0), std::string("start.ico"));
  }

  // The picture already picked is picked again, as a click on its row
  // does: the conversion shown is let go.
  void samePictureAgain() {
    mainwin::tarvel w;
    w.Show();
    testing::ErrorRecorder errors;
    w.OpenPath(At("sub/inner.bmp"));
    testing::Convert(w);
    QVERIFY(w.Text1.Enabled());
    w.OpenPath(At("sub/inner.bmp"));
    QVERIFY(errors.Errors().empty());
    QVERIFY(!w.Text1.Enabled() && !w.Command3.Enabled());
    QCOMPARE(w.Picture3.Point(14, 14), 0xC0C0C0);
    QCOMPARE(w.State().ImageName, std::string("inner.bmp"));
  }

  // What cannot be opened is reported with the file and the cause. A path
  // not there or not readable leaves the window on its usual folder; a file
  // the picture list does not show is reported once its folder is open.
  void refused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("folder");  // where the window is afterwards
    QTest::addColumn<QString>("named");   // what the message names, when not the path
    Row("missing", {"@/sub/nothing.bmp", "ファイルが見つかりません。", "@", ""});
    Row("missing folder", {"@/nowhere/inner.bmp", "ファイルが見つかりません。", "@", ""});
    Row("through a file", {"@/photo.bmp/inner.bmp", "パスの途中がフォルダーではありません。", "@", ""});
    Row("picture not readable", {"@/sub/locked.bmp", "ファイルを読む権限がありません。", "@", ""});
    Row("folder not readable", {"@/closed", "フォルダーを読む権限がありません。", "@", ""});
    Row("picture in a folder not readable",
        {"@/closed/inner.bmp", "フォルダーを読む権限がありません。", "@", "@/closed"});
    Row("neither file nor folder",
        {"@/sub/pipe.bmp", "画像のファイルでもフォルダーでもありません。", "@", ""});
    Row("empty", {"", "開くファイルかフォルダーの名前が空です。", "@", "（空の名前）"});
    Row("a dot file",
        {"@/sub/.hidden.bmp", "名前が「.」で始まるファイルは画像の一覧に出ません（隠しファイルです）。",
         "@/sub", ""});
  }
  void refused() {
    QFETCH(QString, path);
    QFETCH(QString, cause);
    QFETCH(QString, folder);
    QFETCH(QString, named);
    path.replace('@', root);
    folder.replace('@', root);
    named = named.isEmpty() ? path : named.replace('@', root);
    testing::WriteImage(root + "/sub/locked.bmp", inner, "bmp");
    ::chmod(QFile::encodeName(root + "/sub/locked.bmp").constData(), 0);
    QDir(root).mkdir("closed");
    testing::WriteImage(root + "/closed/inner.bmp", inner, "bmp");
    ::chmod(QFile::encodeName(root + "/closed").constData(), 0311);  // may be entered, not read
    QCOMPARE(::mkfifo(QFile::encodeName(root + "/sub/pipe.bmp").constData(), 0644), 0);

    {
      mainwin::tarvel w;
      w.Show();
      testing::ErrorRecorder errors;
      testing::Unprivileged asUser;
      w.OpenPath(path.toStdString());
      QCOMPARE(errors.Errors().size(), std::size_t(1));
      const core::Error& error = errors.Errors().front();
      QCOMPARE(QString::fromStdString(error.Cause()), cause);
      QCOMPARE(error.File(),
               named.startsWith("（") ? named.toStdString() : core::DisplayName(named.toStdString()));
      QCOMPARE(QString::fromStdString(w.Dir1.Path()), folder);
      QCOMPARE(w.File1.ListIndex(), -1);
      QVERIFY(w.State().ImageName.empty());
      QVERIFY(w.Image1.Shown().IsEmpty());
    }
    ::chmod(QFile::encodeName(root + "/closed").constData(), 0755);
  }

  // A file of a kind Tarvel does not read, handed over by name, is picked
  // and then reported as what it is, with its name.
  void handedOverButNotReadable_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << "shot.png";
    QTest::newRow("icon") << "old.ico";
  }
  void handedOverButNotReadable() {
    QFETCH(QString, name);
    testing::WriteImage(root + "/sub/" + name, testing::Pattern(16, 16),
                        name.endsWith(".png") ? "png" : "ico");
    mainwin::tarvel w;
    w.Show();
    testing::ErrorRecorder errors;
    w.OpenPath(At("sub/" + name));
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    const core::Error& error = errors.Errors().front();
    QCOMPARE(QString::fromStdString(error.File()), root + "/sub/" + name);
    QVERIFY2(!error.Cause().empty(), error.Message().c_str());
    QCOMPARE(QString::fromStdString(w.Dir1.Path()), root + "/sub");
    QVERIFY(w.State().ImageName.empty());
    QVERIFY(w.Image1.Shown().IsEmpty());
  }

  // The report is the program's usual message box.
  void missingPathShowsTheMessageBox() {
    mainwin::tarvel w;
    w.Show();
    QString text;
    QStringList buttons;
    testing::CloseNextMessageBox(&text, &buttons);
    w.OpenPath(At("nothing.bmp"));
    QVERIFY2(text.contains(root + "/nothing.bmp"), qPrintable(text));
    QVERIFY2(text.contains("ファイルが見つかりません。"), qPrintable(text));
    QCOMPARE(buttons, QStringList{"OK"});
    QCOMPARE(QString::fromStdString(w.Dir1.Path()), root);
  }

  // ---- dropped from a file manager -----------------------------------------

  void drops_data() {
    QTest::addColumn<QStringList>("urls");  // encoded; "@" stands for the temporary folder
    QTest::addColumn<bool>("onNameBox");
    QTest::addColumn<QString>("folder");  // empty: the drop is refused
    QTest::addColumn<QString>("name");
    QTest::newRow("a picture") << QStringList{"file://@/sub/inner.bmp"} << false << "@/sub"
                               << "inner.bmp";
    QTest::newRow("several: the first local file")
        << QStringList{"https://example.invalid/a.bmp", "file://@/sub/inner.bmp", "file://@/photo.bmp"}
        << false << "@/sub"
        << "inner.bmp";
    QTest::newRow("escaped name") << QStringList{"file://@/sub/%E5%86%99%E7%9C%9F%201.bmp"} << false
                                  << "@/sub"
                                  << "写真 1.bmp";
    QTest::newRow("localhost") << QStringList{"file://localhost@/photo.bmp"} << false << "@"
                               << "photo.bmp";
    QTest::newRow("a folder") << QStringList{"file://@/sub"} << false << "@/sub"
                              << "";
    QTest::newRow("on the name box") << QStringList{"file://@/sub/inner.bmp"} << true << "@/sub"
                                     << "inner.bmp";
    QTest::newRow("no local file") << QStringList{"https://example.invalid/a.bmp"} << false << ""
                                   << "";
    QTest::newRow("another machine's file")
        << QStringList{"file://elsewhere.invalid@/photo.bmp"} << false << ""
        << "";
  }
  void drops() {
    QFETCH(QStringList, urls);
    QFETCH(bool, onNameBox);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    folder.replace('@', root);
    QList<QUrl> addresses;
    for (QString url : urls) addresses.push_back(QUrl::fromEncoded(url.replace('@', root).toUtf8()));
    QMimeData data;
    data.setUrls(addresses);

    mainwin::tarvel w;
    w.Show();
    testing::ErrorRecorder errors;
    QCOMPARE(Drop(onNameBox ? forms::detail::WidgetOf(w.Text1) : forms::detail::WindowOf(w.Form()), data),
             !folder.isEmpty());
    // The pick waits until the drop is over.
    QVERIFY(w.State().ImageName.empty());
    QCOMPARE(QString::fromStdString(w.Dir1.Path()), root);
    if (folder.isEmpty()) {
      QCoreApplication::processEvents();
      QCOMPARE(QString::fromStdString(w.Dir1.Path()), root);
      return;
    }
    QTRY_VERIFY(QString::fromStdString(w.Dir1.Path()) == folder &&
                QString::fromStdString(w.State().ImageName) == name &&
                (w.File1.ListIndex() >= 0) == !name.isEmpty());
    QCOMPARE(QString::fromStdString(w.File1.FileName()), name);
    QVERIFY(errors.Errors().empty());
    if (onNameBox) QCOMPARE(w.Text1.Text(), std::string(".ico"));
  }

  // A name that is not UTF-8 arrives as the file system's bytes.
  void dropOfANameThatIsNotUtf8() {
    const std::string path = At("sub/") + "\xff\xfe.bmp";
    const QByteArray bytes = testing::ReadBytes(root + "/sub/inner.bmp");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    QVERIFY(file);
    QCOMPARE(std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file), std::size_t(bytes.size()));
    std::fclose(file);
    QMimeData data;
    data.setUrls({QUrl::fromEncoded("file://" + QUrl::toPercentEncoding(root, "/") + "/sub/%FF%FE.bmp")});
    {
      mainwin::tarvel w;
      w.Show();
      testing::ErrorRecorder errors;
      QVERIFY(Drop(forms::detail::WindowOf(w.Form()), data));
      QTRY_COMPARE(w.State().ImageName, std::string("\xff\xfe.bmp"));
      QVERIFY(errors.Errors().empty());
      QCOMPARE(w.Picture1.ScaleWidth(), float(inner.width()));
    }
    ::unlink(path.c_str());  // the temporary folder's clean-up reads names as UTF-8
  }
};

QTEST_MAIN(TestCommandLine)
#include "test_cli.moc"
