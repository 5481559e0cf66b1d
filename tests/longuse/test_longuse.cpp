// Long use of the real main window: a seeded random sequence of thousands of
// user events over folders of good and broken pictures. After every event it
// checks what the window promises: the name box and the save button are
// enabled together, and only after a conversion since the last pick, save or
// clear; no file changes except by a save of an accepted name, and a save
// writes exactly the canvas; while the version box is shown the main window
// takes no input; and over the run the resident memory does not grow.
// TARVEL_SEED and TARVEL_EVENTS choose another run; a failure names its seed
// and event.
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <map>
#include <random>

#include "common/testing.h"
#include "common/window_driver.h"
#include "core/strings.h"
#include "forms/access.h"
#include "forms/app.h"
#include "help/baj.h"
#include "mainwin/tarvel.h"

namespace {

// AddressSanitizer keeps freed memory aside for a while to catch late uses,
// so resident memory says nothing about growth under it; its leak check at
// exit takes the place of the bound then.
#ifdef TARVEL_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Every file under a folder: its path and a digest of its bytes.
std::map<QString, QByteArray> Snapshot(const QString& root) {
  std::map<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[path] = QCryptographicHash::hash(testing::ReadBytes(path), QCryptographicHash::Md5);
  }
  return files;
}

QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

}  // namespace

class TestLongUse : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString root;
  std::mt19937 rng;
  unsigned seed = 20261220;
  int events = 3000;

  int Random(int n) { return int(rng() % unsigned(n)); }

  void MakeFolders() {
    root = QDir(dir.path()).canonicalPath();
    QDir(root).mkpath("good/nested");
    QDir(root).mkpath("bad");
    QDir(root).mkpath("empty");
    const QString good = root + "/good", bad = root + "/bad";
    testing::WriteImage(good + "/photo.jpg", testing::Pattern(800, 600), "jpg");
    testing::WriteImage(good + "/tall.bmp", testing::Pattern(7, 300), "bmp");
    testing::WriteImage(good + "/dot.bmp", testing::Pattern(1, 1), "bmp");
    testing::WriteImage(good + "/CAMERA.JPG", testing::Pattern(120, 90), "jpg");
    std::vector<std::uint8_t> frame(16 * 16, 1);
    for (int i = 0; i < 16; ++i) frame[std::size_t(i * 16 + i)] = 0;
    testing::WriteBytes(good + "/clear.gif",
                        testing::EncodeGif(16, 16, {0, 0x3366FF, 0xFF0000},
                                           {{frame}, {std::vector<std::uint8_t>(256, 2)}}, 0));
    testing::WriteImage(good + "/nested/inner.bmp", testing::Pattern(58, 29), "bmp");
    for (const char* wmf : {"shapes.wmf", "text.wmf", "bitmaps.wmf"})
      QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/fuzz/corpus/metafile/") + wmf, good + "/" + wmf);
    const QByteArray jpeg = Encoded(testing::Pattern(64, 64), "jpg");
    const QByteArray bmp = Encoded(testing::Pattern(64, 64), "bmp");
    testing::WriteBytes(bad + "/cut.jpg", jpeg.left(jpeg.size() / 2));
    testing::WriteBytes(bad + "/cut.bmp", bmp.left(bmp.size() / 2));
    testing::WriteBytes(bad + "/words.gif", "not a picture at all");
    testing::WriteBytes(bad + "/empty.bmp", "");
    QByteArray huge = bmp.left(54);
    huge[19] = huge[23] = char(0x7F);
    testing::WriteBytes(bad + "/huge.bmp", huge);
    testing::WriteBytes(bad + "/fake.wmf", QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\xFF'));
    testing::WriteImage(bad + "/fine.jpg", testing::Pattern(33, 33), "jpg");
  }

  // The folders a user may wander into: the sandbox and below.
  std::vector<std::string> Reachable(mainwin::tarvel& w) {
    std::vector<std::string> inside;
    for (const std::string& e : w.Dir1.Entries())
      if (QString::fromStdString(e).startsWith(root)) inside.push_back(e);
    return inside;
  }

 private slots:
  void initTestCase() {
    forms::InitToolkit();
    if (qEnvironmentVariableIsSet("TARVEL_SEED")) seed = qEnvironmentVariable("TARVEL_SEED").toUInt();
    if (qEnvironmentVariableIsSet("TARVEL_EVENTS")) events = qEnvironmentVariableIntValue("TARVEL_EVENTS");
    rng.seed(seed);
    QVERIFY(dir.isValid());
    MakeFolders();
  }

  void longUse() {
    QVERIFY(QDir::setCurrent(root + "/good"));
    forms::App::SetPath(TARVEL_BINARY_DIR);  // where the help file is
    mainwin::tarvel w;
    w.Show();
    auto boxShown = [&] { return w.VersionBox() && w.VersionBox()->Form().Loaded(); };
    testing::ErrorRecorder errors;
    bool pending = false;  // a converted icon waits to be saved
    long earlyResident = 0;
    int saves = 0;
    const char* const names[] = {
        "a.ico", "sun.ico",      "  spaced.ico", ".ICO", "x",         "toolong12345.ico", ".ico", "",
        "   ",   "abcdefgh.ico", "../out.ico",   "..",   "photo.jpg", "写真.ico",         "b.ico"};
    const char* const kinds[] = {"pick",         "key",         "convert",          "type",  "enter",
                                 "save",         "clear",       "folder",           "drive", "help contents",
                                 "help on help", "version box", "version box shown"};
    const int weights[] = {20, 12, 18, 12, 8, 14, 6, 8, 2, 2, 2, 2, 0};
    std::discrete_distribution<int> pickKind(std::begin(weights), std::end(weights));

    for (int event = 0; event < events; ++event) {
      // While the version box is shown the user can only close it, or try
      // the main window in vain.
      const int kind = boxShown() ? 12 : pickKind(rng);
      const QString where = QStringLiteral("seed %1, event %2 (%3)").arg(seed).arg(event).arg(kinds[kind]);
      const auto before = Snapshot(root);
      const QImage canvas = testing::Canvas(w);
      QString written;  // the file this event may write
      bool writes = false;

      switch (kind) {
        case 0:  // a click on a picture
          if (w.File1.ListCount() > 0) {
            // A click picks the file again even when its row is selected.
            pending = false;
            testing::ClickRow(w.File1, Random(w.File1.ListCount()));
          }
          break;
        case 1: {  // a key in the picture list
          const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up,    Qt::Key_Home,
                                  Qt::Key_End,  Qt::Key_Space, Qt::Key_C};
          const int row = w.File1.ListIndex();
          testing::PressKey(w.File1, keys[Random(6)]);
          if (w.File1.ListIndex() != row) pending = false;
          break;
        }
        case 2:  // "Icon Conv =>"
          if (!w.State().ImageName.empty()) pending = true;
          testing::Convert(w);
          break;
        case 3:  // a name typed
          if (w.Text1.Enabled())
            testing::TypeName(w, QString::fromUtf8(names[Random(int(std::size(names)))]));
          break;
        case 4:  // Enter in the name box
          if (w.Text1.Enabled()) testing::EnterName(w);
          break;
        case 5: {  // "Icon File Save"
          // The file's name leaves out spaces at either end of the text.
          const std::string name = core::Trim(w.Text1.Text());
          const bool accepted = pending && !name.empty() && name != ".ico" &&
                                name.find('/') == std::string::npos && name != "." && name != "..";
          const QString target =
              QDir(QDir::currentPath())
                  .filePath(QString::fromStdString(
                      w.State().ImageFolder.empty() ? name : w.State().ImageFolder + name));
          if (accepted) {
            writes = true;
            if (QFile::exists(target)) {
              writes = Random(2) == 0;
              testing::AnswerNextMessageBox(writes);
            }
            if (writes) written = QFileInfo(target).absoluteFilePath();
          }
          const std::size_t errorsBefore = errors.Errors().size();
          testing::Save(w);
          if (writes) {
            QVERIFY2(errors.Errors().size() == errorsBefore, qPrintable(where + " " + target));
            pending = false;
            ++saves;
          }
          break;
        }
        case 6:  // "Image Clear"
          pending = false;
          testing::Clear(w);
          break;
        case 7: {  // another folder of the sandbox
          const std::vector<std::string> inside = Reachable(w);
          if (!inside.empty()) testing::OpenFolder(w, inside[std::size_t(Random(int(inside.size())))]);
          break;
        }
        case 8:  // the drive list, then back down into the sandbox
          QVERIFY2(testing::OpenPath(w, root + "/good"), qPrintable(where));
          break;
        case 9:  // the Help menu: Contents, then Keyword search, by their shortcuts
        case 10:
          testing::PressShortcut(w.Form(), kind == 9 ? Qt::Key_C : Qt::Key_S);
          break;
        case 11:
          testing::PressShortcut(w.Form(), Qt::Key_A);
          QVERIFY2(boxShown() && !w.Form().Enabled(), qPrintable(where));
          break;
        case 12: {
          help::baj& box = *w.VersionBox();
          switch (Random(4)) {
            case 0:
              testing::Click(box.Command1);
              break;
            case 1:
              forms::detail::WindowOf(box.Form())->close();
              break;
            case 2:
              testing::Convert(w);
              break;
            default:
              testing::PressShortcut(w.Form(), Random(2) ? Qt::Key_C : Qt::Key_A);
              break;
          }
          QVERIFY2(boxShown() != w.Form().Enabled(), qPrintable(where));
          break;
        }
      }

      // The two controls move together, and only a conversion enables them.
      QVERIFY2(w.Text1.Enabled() == w.Command3.Enabled(), qPrintable(where));
      QVERIFY2(w.Command3.Enabled() == pending, qPrintable(where));
      // No file changes but the one a save of an accepted name writes.
      auto after = Snapshot(root);
      if (writes) {
        QVERIFY2(after.count(written), qPrintable(where + " did not write " + written));
        const QByteArray bytes = testing::ReadBytes(written);
        const bool icon = written.endsWith(".ico", Qt::CaseInsensitive);
        QCOMPARE(icon ? testing::ReadIconFile(written)
                      : QImage::fromData(bytes, "bmp").convertToFormat(QImage::Format_RGB32),
                 canvas);
        after.erase(written);
        auto kept = before;
        kept.erase(written);
        QVERIFY2(after == kept, qPrintable(where));
      } else {
        QVERIFY2(after == before, qPrintable(where));
      }
      if (event == events / 5) earlyResident = ResidentKiB();
    }

    const long lateResident = ResidentKiB();
    qInfo(
        "seed %u, %d events, %d files saved, %zu errors reported; resident memory %ld KiB after %d events, "
        "%ld KiB at the end",
        seed, events, saves, errors.Errors().size(), earlyResident, events / 5, lateResident);
    if (kSanitized) return;
    QVERIFY2(lateResident <= earlyResident + earlyResident / 10 + 16 * 1024,
             qPrintable(QStringLiteral("seed %1: resident memory grew from %2 KiB to %3 KiB")
                            .arg(seed)
                            .arg(earlyResident)
                            .arg(lateResident)));
  }
};

QTEST_MAIN(TestLongUse)
#include "test_longuse.moc"
