// The window answers while a large picture is read: it repaints; closing it,
// "End" or another pick stops the read at once and takes effect after the
// pick's handler has returned, which leaves nothing picked; other input waits
// until the read is over and is then delivered in its order; and a read that
// fails still says why.
#include <QAbstractItemView>
#include <QtTest>

#include <cstdio>

#include "common/jpeg_writer.h"
#include "common/window_driver.h"
#include "forms/access.h"
#include "forms/app.h"
#include "hostile_metafiles.h"
#include "mainwin/tarvel.h"
#include "wmf_writer.h"

namespace {

// 12,000 × 12,000 pixels: its pick reads for well over the moment a
// zero-time timer takes to fire in the waiting window.
constexpr int kBigSide = 12000;

QByteArray BigJpeg() {
  return testing::EncodeJpeg(
      kBigSide, kBigSide, 3, JCS_RGB,
      [](int y, std::vector<unsigned char>& row) {
        for (int x = 0; x < kBigSide; ++x) {
          row[std::size_t(x) * 3] = std::uint8_t(x / 47);
          row[std::size_t(x) * 3 + 1] = std::uint8_t(y / 47);
          row[std::size_t(x) * 3 + 2] = std::uint8_t((x + y) / 94);
        }
      },
      [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 75, TRUE); });
}

// A metafile that is slow to draw, yet within what the player allows: 1,500
// fonts of faces no system has, each asking the system's font matching
// (about half a millisecond each), so its drawing lasts most of a second.
QByteArray SlowMetafile() { return hostile::ManyFonts(1500); }

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

QWidget* WindowWidget(mainwin::tarvel& w) { return forms::detail::WindowOf(w.Form()); }

// Runs `during` in the pick of `name`, from the event loop that waits for
// its read, `after` milliseconds into it; true when it ran then. A window
// that does not answer during the pick never runs it.
bool PickWith(mainwin::tarvel& w, const std::string& name, const std::function<void()>& during,
              int after = 0) {
  bool ran = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ran = true;
    during();
  });
  timer.start(after);
  return testing::PickPicture(w, name) && ran;
}

// Counts the paint events a widget gets while `counting` is set.
class PaintCounter : public QObject {
 public:
  bool counting = true;
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (counting && event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The child process for End: picks the big picture, clicks End during the
// read, says what the pick left, then runs the event loop, where End ends
// the program with status 0.
int EndDuringPick(const char* folder) {
  int argc = 1;
  char name[] = "test_longpick";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  mainwin::tarvel w;
  w.Show();
  w.Dir1.SetPath(folder);
  const bool during = PickWith(w, "a-big.jpg", [&] { testing::Click(w.Command2); });
  std::printf("during=%d picked=[%s] shown=%d\n", int(during), w.State().ImageName.c_str(),
              int(!w.Image1.Shown().IsEmpty()));
  std::fflush(stdout);
  QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });
  QCoreApplication::exec();
  std::printf("still running\n");
  return 3;
}

// The main window shown on a folder, and the errors it reports.
struct Shown {
  testing::ErrorRecorder errors;
  mainwin::tarvel w;
  explicit Shown(const QString& folder) {
    w.Show();
    w.Dir1.SetPath(folder.toStdString());
  }
};

}  // namespace

class TestLongPick : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString root_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    root_ = dir_.path();
    const QByteArray big = BigJpeg();
    Write(root_ + "/a-big.jpg", big);
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(qRgb(200, 30, 60));
    testing::WriteImage(root_ + "/b-small.bmp", small, "bmp");
    Write(root_ + "/c-cut.jpg", big.left(big.size() / 2));
    Write(root_ + "/d-junk.jpg", QByteArray(100000, 'x'));
    Write(root_ + "/e-slow.wmf", SlowMetafile());
    Write(root_ + "/f-big.jpg", big);
  }

  // The window system closes the window during the read, or the run is
  // told to end (as SIGTERM tells it): the pick stops and leaves nothing
  // picked, then the run ends, with status 0.
  void endOfRunDuringPick_data() {
    QTest::addColumn<bool>("close");
    QTest::newRow("the window closed") << true;
    QTest::newRow("the event loop ended") << false;
  }
  void endOfRunDuringPick() {
    QFETCH(bool, close);
    Shown opened(root_);
    mainwin::tarvel& w = opened.w;
    const testing::ErrorRecorder& errors = opened.errors;
    bool during = false, returned = false;
    std::string picked = "?";
    bool shown = true;
    QTimer::singleShot(0, [&] {
      during = PickWith(w, "a-big.jpg", [&] {
        if (close)
          WindowWidget(w)->windowHandle()->close();
        else
          QCoreApplication::exit(0);
      });
      returned = true;
      picked = w.State().ImageName;
      shown = !w.Image1.Shown().IsEmpty();
    });
    QTimer giveUp;
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(60000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(during);
    QVERIFY(returned);
    QCOMPARE(picked, std::string());
    QVERIFY(!shown);
    QCOMPARE(WindowWidget(w)->isVisible(), !close);
    QVERIFY(errors.Errors().empty());
  }

  // End during the read ends the program once the pick has left nothing
  // picked. End ends the process itself, so it is clicked in a child.
  void endDuringPick() {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--end-during-pick", root_});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.readAllStandardOutput(), QByteArray("during=1 picked=[] shown=0\n"));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
  }

  // Another pick during the read, by the mouse or by a key in the list:
  // the first pick leaves nothing, without a message, then the second
  // picture is picked. The metafile's pick is stopped in its drawing, past
  // the reading of its file. A double-click's second press, delivered during the second
  // pick's read, does not stop that one.
  void anotherPickDuringPick_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("after");
    QTest::newRow("a click on its row") << "a-big.jpg"
                                        << "click"
                                        << "b-small.bmp" << 0;
    QTest::newRow("the down arrow") << "a-big.jpg"
                                    << "down"
                                    << "b-small.bmp" << 0;
    QTest::newRow("a click, in a metafile's drawing") << "e-slow.wmf"
                                                      << "click"
                                                      << "b-small.bmp" << 100;
    QTest::newRow("a double-click on a large picture") << "a-big.jpg"
                                                       << "double"
                                                       << "f-big.jpg" << 0;
  }
  void anotherPickDuringPick() {
    QFETCH(QString, first);
    QFETCH(QString, how);
    QFETCH(QString, second);
    QFETCH(int, after);
    Shown opened(root_);
    mainwin::tarvel& w = opened.w;
    const testing::ErrorRecorder& errors = opened.errors;
    const bool during = PickWith(
        w, first.toStdString(),
        [&] {
          const int row = testing::RowOf(w.File1, second.toStdString());
          if (how == "down") {
            testing::PressKey(w.File1, Qt::Key_Down);
          } else if (how == "click") {
            testing::ClickRow(w.File1, row);
          } else {
            QWidget* rows = testing::ListView(w.File1)->viewport();
            const QPoint at = testing::RowRect(w.File1, row).center();
            QTest::mousePress(rows, Qt::LeftButton, {}, at);
            QTest::mouseRelease(rows, Qt::LeftButton, {}, at);
            QTest::mouseDClick(rows, Qt::LeftButton, {}, at);
            QTest::mouseRelease(rows, Qt::LeftButton, {}, at);
          }
        },
        after);
    QVERIFY(during);
    QCOMPARE(w.State().ImageName, std::string());
    QVERIFY(w.Image1.Shown().IsEmpty());
    QTRY_COMPARE(w.State().ImageName, second.toStdString());
    QVERIFY(!w.Image1.Shown().IsEmpty());
    if (second == "b-small.bmp") {
      QCOMPARE(w.Picture1.ScaleWidth(), 40.0f);
      QCOMPARE(w.Picture1.Point(3, 3), 0x3C1EC8);
    }
    QVERIFY(errors.Errors().empty());
  }

  // Nothing stops the read: the window paints while it reads, a click on
  // "Icon Conv =>" waits until the pick is over, and then converts it.
  void paintsAndHoldsInputDuringPick() {
    Shown opened(root_);
    mainwin::tarvel& w = opened.w;
    const testing::ErrorRecorder& errors = opened.errors;
    PaintCounter counter;
    WindowWidget(w)->installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;
    const bool during = PickWith(w, "a-big.jpg", [&] {
      WindowWidget(w)->update();
      testing::Convert(w);
    });
    counter.counting = false;
    QVERIFY(during);
    QVERIFY(counter.paints > 0);
    QCOMPARE(w.State().ImageName, std::string("a-big.jpg"));
    QCOMPARE(w.Picture1.ScaleWidth(), float(kBigSide));
    QVERIFY(!w.Image1.Shown().IsEmpty());
    QVERIFY(!w.Text1.Enabled());
    QTRY_VERIFY(w.Text1.Enabled());
    QVERIFY(!testing::Canvas(w).isNull());
    QVERIFY(errors.Errors().empty());
  }

  // A read that fails beside the window is reported as before, naming the
  // file and the cause, and leaves nothing picked.
  void failedReadIsReported_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cause");
    QTest::newRow("cut in half") << "c-cut.jpg"
                                 << "途中で切れています";
    QTest::newRow("not a picture") << "d-junk.jpg"
                                   << "どの形式でもありません";
  }
  void failedReadIsReported() {
    QFETCH(QString, name);
    QFETCH(QString, cause);
    Shown opened(root_);
    mainwin::tarvel& w = opened.w;
    const testing::ErrorRecorder& errors = opened.errors;
    QVERIFY(testing::PickPicture(w, name.toStdString()));
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    const QString message = QString::fromStdString(errors.Errors()[0].Message());
    QVERIFY2(message.contains(name) && message.contains(cause), qPrintable(message));
    QCOMPARE(w.State().ImageName, std::string());
    QVERIFY(w.Image1.Shown().IsEmpty());
  }
};

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--end-during-pick") == 0) return EndDuringPick(argv[2]);
  QApplication app(argc, argv);
  TestLongPick test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_longpick.moc"
