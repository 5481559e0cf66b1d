// Pictures: decoding each format from its content, the errors for bad
// files, the pixel rules of picture surfaces, and the files SavePicture
// writes.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "common/jpeg_writer.h"
#include "common/picture_fixtures.h"
#include "common/testing.h"
#include "core/error.h"
#include "core/le.h"
#include "core/stop.h"
#include "picture/load.h"
#include "picture/picture.h"
#include "picture/save.h"
#include "picture/source.h"
#include "picture/surface.h"

using picture::Colour;
using picture::LoadPicture;
using picture::Picture;
using picture::SavePicture;
using picture::Surface;

namespace {

std::string Path(const QTemporaryDir& dir, const char* name) { return dir.filePath(name).toStdString(); }

Colour At(const Picture& p, int x, int y) {
  const QRgb c = p.Image().pixel(x, y);
  return qRed(c) | qGreen(c) << 8 | qBlue(c) << 16;
}

bool Near(Colour a, Colour b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs((a >> shift & 0xFF) - (b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

// A JPEG of noise, each pixel unlike its neighbours, in RGB or in the
// inverted CMYK that Adobe's programs write; flat grey from row `flatFrom`
// on; a restart every `restartRows` rows of MCUs (none when 0).
QByteArray NoiseJpeg(int width, int height, bool cmyk, bool arithmetic = false, int flatFrom = INT_MAX,
                     int restartRows = 0) {
  quint32 noise = 7;
  return testing::EncodeJpeg(
      width, height, cmyk ? 4 : 3, cmyk ? JCS_CMYK : JCS_RGB,
      [&](int y, std::vector<unsigned char>& row) {
        for (unsigned char& sample : row) {
          noise = noise * 1103515245u + 12345u;
          sample = y < flatFrom ? static_cast<unsigned char>(noise >> 24) : 128;
        }
      },
      [&](jpeg_compress_struct& info) {
        jpeg_set_quality(&info, 90, TRUE);
        info.arith_code = arithmetic ? TRUE : FALSE;
        info.restart_in_rows = restartRows;
      });
}

// A JPEG of two components, which are no colour space libjpeg converts.
QByteArray TwoComponentJpeg() {
  return testing::EncodeJpeg(16, 16, 2, JCS_UNKNOWN, [](int, std::vector<unsigned char>& row) {
    std::fill(row.begin(), row.end(), 90);
  });
}

// The file as libjpeg decodes it, with nothing of ours in between.
QImage LibjpegDecode(const QByteArray& jpeg) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
               static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&info);
  QImage image(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.scanLine(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return image;
}

// `stored` as a viewer shows it under an EXIF orientation of 1 to 8.
QImage Upright(const QImage& stored, int orientation) {
  const QImage quarter = stored.transformed(QTransform().rotate(90));
  switch (orientation) {
    case 2:
      return stored.mirrored(true, false);
    case 3:
      return stored.mirrored(true, true);
    case 4:
      return stored.mirrored(false, true);
    case 5:
      return quarter.mirrored(true, false);
    case 6:
      return quarter;
    case 7:
      return quarter.mirrored(false, true);
    case 8:
      return stored.transformed(QTransform().rotate(270));
    default:
      return stored;
  }
}

// A large picture whose rows take as long as they are let run: its Rows
// works until its thread's stop is requested (a minute at most), as a
// reader charging its work does, and says whether it was stopped.
class EndlessRows : public picture::Source {
 public:
  explicit EndlessRows(std::shared_ptr<std::atomic<bool>> stopped) : stopped_(std::move(stopped)) {}
  bool DecodesSideBySide() const override { return true; }
  QSize Size() const override { return {8000, 6000}; }
  QImage Whole() const override { return {}; }
  QImage Rows(const std::vector<int>&) const override {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         std::chrono::steady_clock::now() < end;) {
      if (core::StopRequested()) {
        *stopped_ = true;
        throw core::Stopped();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
  }

 private:
  std::shared_ptr<std::atomic<bool>> stopped_;  // shared, should the decode outlive the test
};

quint32 U32(const QByteArray& b, int at) { return core::Le32(b.constData(), std::size_t(at)); }
quint16 U16(const QByteArray& b, int at) { return core::Le16(b.constData(), std::size_t(at)); }

}  // namespace

class TestPictures : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup);
  }

  // ---- decoding -------------------------------------------------------------

  // The window's pick loads its picture twice, for the preview and for the
  // source box, each on a thread of its own: the second load takes the
  // picture the first read, and with it the rows that came with the
  // preview, without reading the file again (here it is spoilt in between).
  void secondLoadOnAnotherThreadTakesTheFirstsPicture() {
    const QString path = dir.filePath("twice.jpg");
    testing::WriteBytes(path, testing::Jpeg(2600, 1900, true));
    const std::vector<int> rows = {0, 950, 1899};
    picture::Picture first, second;
    std::thread([&] {
      first = picture::LoadPicture(path.toStdString());
      first.Prefetch(rows);
      first.Preview(QSize(167, 119));
    }).join();
    // Its bytes spoilt in place, its size and time kept: only a new read
    // of the file would see it.
    struct stat before {};
    QVERIFY(::stat(path.toLocal8Bit().constData(), &before) == 0);
    testing::WriteBytes(path, QByteArray(int(before.st_size), 'x'));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0) == 0);
    try {
      std::thread([&] { second = picture::LoadPicture(path.toStdString()); }).join();
      QCOMPARE(second.Rows(rows).Held().height(), 3);
    } catch (const core::Error& e) {
      QFAIL(e.Message().c_str());
    }
    picture::detail::ForgetLoadedPicture();
  }

  // Rows being decoded on a thread of their own for a picture let go are
  // not decoded on: the decode is asked to stop, and lets go of its source.
  void rowsOfAPictureLetGoStopBeingDecoded() {
    const auto stopped = std::make_shared<std::atomic<bool>>(false);
    auto source = std::make_shared<const EndlessRows>(stopped);
    const std::weak_ptr<const EndlessRows> held = source;
    {
      const Picture picture(std::move(source));
      picture.Prefetch({0, 3000, 5999});
      const Picture copy = picture;
      // A copy still wants the rows: the decode goes on.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      QVERIFY(!*stopped);
    }
    QTRY_VERIFY_WITH_TIMEOUT(*stopped && held.expired(), 20000);
  }

  void bitmapDecodesExactly() {
    const QImage source = testing::Pattern(37, 23);
    testing::WriteImage(dir.filePath("p.bmp"), source, "bmp");
    const Picture p = LoadPicture(Path(dir, "p.bmp"));
    QCOMPARE(p.Width(), 37);
    QCOMPARE(p.Height(), 23);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) QCOMPARE(At(p, x, y), testing::PatternColour(x, y));
  }

  void formatComesFromContentNotName() {
    // A bitmap named .jpg and a JPEG named .gif load as what they are.
    testing::WriteImage(dir.filePath("bitmap.jpg"), testing::Pattern(5, 4), "bmp");
    testing::WriteImage(dir.filePath("photo.gif"), QImage(8, 6, QImage::Format_RGB32), "jpg");
    QCOMPARE(At(LoadPicture(Path(dir, "bitmap.jpg")), 3, 2), testing::PatternColour(3, 2));
    QCOMPARE(LoadPicture(Path(dir, "photo.gif")).Width(), 8);
  }

  void gifFirstFrameAndTransparency() {
    // Two frames: the first is index 1 (red) with a transparent centre
    // pixel, the second all index 2 (blue).
    const int w = 5, h = 3;
    testing::GifFrame first{std::vector<std::uint8_t>(w * h, 1)};
    first.indexes[1 * w + 2] = 0;
    testing::GifFrame second{std::vector<std::uint8_t>(w * h, 2)};
    testing::WriteBytes(dir.filePath("anim.gif"),
                        testing::EncodeGif(w, h, {0x00FF00, 0xFF0000, 0x0000FF}, {first, second}, 0));
    const Picture p = LoadPicture(Path(dir, "anim.gif"));
    QCOMPARE(p.Width(), w);
    QCOMPARE(p.Height(), h);
    QCOMPARE(At(p, 0, 0), Colour(0x0000FF));  // red, as 0x00BBGGRR
    QCOMPARE(qAlpha(p.Image().pixel(2, 1)), 0);

    // On a box the transparent pixel shows the box's background colour.
    Surface box(1, 1, 0x336699);
    box.Draw(p, true);
    QCOMPARE(box.Point(2, 1), Colour(0x336699));
    QCOMPARE(box.Point(4, 2), Colour(0x0000FF));
  }

  void jpegTurnedUpright_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QPoint>("redAt");  // where the stored top-left corner ends up
    // The stored picture is 32 × 16: red in the top-left quarter, the rest blue.
    QTest::newRow("1 as stored") << 1 << 32 << 16 << QPoint(4, 4);
    QTest::newRow("3 upside down") << 3 << 32 << 16 << QPoint(27, 11);
    QTest::newRow("6 turned a quarter right") << 6 << 16 << 32 << QPoint(11, 4);
    QTest::newRow("8 turned a quarter left") << 8 << 16 << 32 << QPoint(4, 27);
    QTest::newRow("2 mirrored") << 2 << 32 << 16 << QPoint(27, 4);
  }
  void jpegTurnedUpright() {
    QFETCH(int, orientation);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QPoint, redAt);
    QImage stored(32, 16, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) stored.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "jpg", 95);
    testing::WriteBytes(dir.filePath("exif.jpg"), testing::WithExifOrientation(jpeg, orientation));
    const Picture p = LoadPicture(Path(dir, "exif.jpg"));
    QCOMPARE(p.Width(), width);
    QCOMPARE(p.Height(), height);
    QVERIFY(Near(At(p, redAt.x(), redAt.y()), 0x0000FF, 40));
    // The opposite corner is blue.
    QVERIFY(Near(At(p, width - 1 - redAt.x(), height - 1 - redAt.y()), 0xFF0000, 40));
  }

  // Every pixel of a turned JPEG is the pixel the same picture decodes to
  // as stored, moved to its upright place: at every size a turn walks in
  // blocks, bands and remainders differently.
  void jpegTurnsEveryPixel_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("cmyk");
    struct Size {
      const char* name;
      int width, height;
      bool cmyk;
    };
    // clang-format off
    const Size sizes[] = {
        {"37 x 150: bands of 64 rows and a last of 22, a column past the blocks", 37, 150, false},
        {"8201 x 70: rows too long for bands of 64", 8201, 70, false},
        {"3 x 5: smaller than a block", 3, 5, false},
        {"64 x 64: blocks only", 64, 64, false},
        {"37 x 150 CMYK", 37, 150, true},
    };
    // clang-format on
    for (const Size& size : sizes)
      for (int orientation = 2; orientation <= 8; ++orientation)
        QTest::addRow("%s, orientation %d", size.name, orientation)
            << orientation << size.width << size.height << size.cmyk;
  }
  void jpegTurnsEveryPixel() {
    QFETCH(int, orientation);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, cmyk);
    const QByteArray jpeg = NoiseJpeg(width, height, cmyk);
    testing::WriteBytes(dir.filePath("stored.jpg"), jpeg);
    testing::WriteBytes(dir.filePath("turned.jpg"), testing::WithExifOrientation(jpeg, orientation));
    const QImage stored = LoadPicture(Path(dir, "stored.jpg")).Image().convertToFormat(QImage::Format_RGB32);
    const QImage turned = LoadPicture(Path(dir, "turned.jpg")).Image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(stored.size(), QSize(width, height));
    QCOMPARE(turned, Upright(stored, orientation));
  }

  // An arithmetic coder leaves out the zero bytes at the end of its data,
  // which on a flat picture, or one with a flat bottom, is nearly all of it:
  // the file is whole, and reads as libjpeg reads it.
  void arithmeticJpegEndingEarlyByRuleLoads_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("flatFrom");
    QTest::addColumn<int>("restartRows");
    QTest::newRow("flat grey, 1024 x 1024") << 1024 << 1024 << 0 << 0;
    QTest::newRow("noise above, flat grey below") << 300 << 400 << 96 << 0;
    // Each interval's data ends early, and its restart marker follows.
    QTest::newRow("noise above, flat grey below, restarts") << 300 << 400 << 96 << 1;
  }
  void arithmeticJpegEndingEarlyByRuleLoads() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, flatFrom);
    QFETCH(int, restartRows);
    const QByteArray jpeg = NoiseJpeg(width, height, false, true, flatFrom, restartRows);
    // The flat rows take no data: the file is hardly larger than its noise.
    const qsizetype noise =
        flatFrom ? NoiseJpeg(width, flatFrom, false, true, INT_MAX, restartRows).size() : 0;
    QVERIFY2(jpeg.size() < noise + 1024, qPrintable(QString::number(jpeg.size())));
    testing::WriteBytes(dir.filePath("arithmetic.jpg"), jpeg);
    const QImage loaded =
        LoadPicture(Path(dir, "arithmetic.jpg")).Image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(loaded, LibjpegDecode(jpeg));
    QCOMPARE(loaded.pixel(width - 1, height - 1), qRgb(128, 128, 128));
  }

  // A preview of a picture far wider than the box even at an eighth is
  // thinned as its rows come: a few times the box's width of its columns,
  // each where it lies in the picture.
  void previewOfAHugeJpegIsThinned() {
    const QByteArray jpeg =
        testing::EncodeJpeg(16000, 1200, 1, JCS_GRAYSCALE, [](int, std::vector<unsigned char>& row) {
          std::fill(row.begin(), row.begin() + std::ptrdiff_t(row.size() / 2), 0);
          std::fill(row.begin() + std::ptrdiff_t(row.size() / 2), row.end(), 255);
        });
    testing::WriteBytes(dir.filePath("wide.jpg"), jpeg);
    const QImage preview = LoadPicture(Path(dir, "wide.jpg")).Preview(QSize(170, 115));
    // An eighth is 2000 × 150: 4 × 170 of its columns, all of its rows.
    QCOMPARE(preview.size(), QSize(680, 150));
    QCOMPARE(preview.pixel(0, 75), qRgb(0, 0, 0));
    QCOMPARE(preview.pixel(338, 0), qRgb(0, 0, 0));
    QCOMPARE(preview.pixel(341, 149), qRgb(255, 255, 255));
    QCOMPARE(preview.pixel(679, 75), qRgb(255, 255, 255));
  }

  void emptyPathOrFolderStringGivesEmptyPicture() {
    QVERIFY(LoadPicture("").IsEmpty());
    QVERIFY(LoadPicture(dir.path().toStdString() + "/").IsEmpty());
    QVERIFY(LoadPicture().IsEmpty());
  }

  void badInputIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // null: do not create the file
    QTest::addColumn<QString>("cause");     // a part of the cause's text

    QByteArray bmp, gif, jpg;
    {
      QBuffer b(&bmp);
      b.open(QIODevice::WriteOnly);
      testing::Pattern(64, 64).save(&b, "bmp");
      QBuffer j(&jpg);
      j.open(QIODevice::WriteOnly);
      testing::Pattern(64, 64).save(&j, "jpg");
      gif = testing::EncodeGif(64, 64, {0, 0xFFFFFF}, {{std::vector<std::uint8_t>(64 * 64, 1)}});
    }
    // A bitmap header that claims 60000 × 60000 pixels and holds none.
    QByteArray huge = bmp.left(54);
    for (int i = 0; i < 4; ++i) {
      huge[18 + i] = char(60000 >> (8 * i) & 0xFF);
      huge[22 + i] = char(60000 >> (8 * i) & 0xFF);
    }
    QTest::newRow("missing") << "missing.bmp" << QByteArray() << "見つかりません";
    QTest::newRow("empty") << "empty.bmp" << QByteArray("") << "空";
    QTest::newRow("text named .jpg") << "notes.jpg" << QByteArray("just some words\n") << "形式";
    QTest::newRow("truncated bitmap") << "cut.bmp" << bmp.left(bmp.size() / 2) << "";
    // A GIF cut inside its picture shows what it holds; one cut in its header has nothing to show.
    QTest::newRow("truncated gif header") << "cut.gif" << gif.left(11) << "切れて";
    QTest::newRow("truncated jpeg") << "cut.jpg" << jpg.left(jpg.size() / 2) << "";
    // Within what a pick reads, so its missing data is what is refused.
    QTest::newRow("huge bitmap header") << "huge.bmp" << huge << "切れて";
    QTest::newRow("metafile cut in its header")
        << "cut.wmf" << QByteArray("\xD7\xCD\xC6\x9A\x00\x00", 6) << "メタファイルのヘッダーが壊れています";
    // Kinds of JPEG that are not read are named, not called broken.
    const qsizetype sof = jpg.indexOf("\xFF\xC0");
    QVERIFY(sof > 0);
    QByteArray twelveBits = jpg, lossless = jpg, hierarchical = jpg;
    twelveBits[sof + 4] = 12;
    lossless[sof + 1] = char(0xC3);
    hierarchical[sof + 1] = char(0xC5);
    QTest::newRow("12-bit JPEG") << "deep.jpg" << twelveBits << "12 ビット精度の JPEG には対応していません";
    QTest::newRow("lossless JPEG") << "lossless.jpg" << lossless
                                   << "可逆圧縮の JPEG（SOF 0xC3）には対応していません";
    QTest::newRow("hierarchical JPEG") << "levels.jpg" << hierarchical << "階層型の JPEG（SOF 0xC5）";
    QTest::newRow("JPEG of two colour components")
        << "two.jpg" << TwoComponentJpeg() << "この色の形式の JPEG";
  }
  void badInputIsRefused() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cause);
    if (!bytes.isNull()) testing::WriteBytes(dir.filePath(name), bytes);
    try {
      LoadPicture(dir.filePath(name).toStdString());
      QFAIL("no error");
    } catch (const core::Error& e) {
      QCOMPARE(QString::fromStdString(e.Operation()), QStringLiteral("画像の読み込み"));
      QVERIFY(QString::fromStdString(e.File()).endsWith(name));
      QVERIFY2(QString::fromStdString(e.Cause()).contains(cause), e.Cause().c_str());
      QVERIFY2(e.Cause().ends_with("。"), e.Cause().c_str());
      QVERIFY(QString::fromStdString(e.Message()).contains(name));
    }
  }

  void readsJpegWithStrayBytesAfterItsStart_data() {
    QTest::addColumn<QByteArray>("stray");
    QTest::newRow("two zero bytes") << QByteArray(2, '\0');
    QTest::newRow("text") << QByteArray("stray bytes");
    QTest::newRow("fill bytes") << QByteArray(3, char(0xFF));
  }
  void readsJpegWithStrayBytesAfterItsStart() {
    QFETCH(QByteArray, stray);
    QByteArray jpg;
    QBuffer b(&jpg);
    b.open(QIODevice::WriteOnly);
    testing::Pattern(64, 48).save(&b, "jpg");
    testing::WriteBytes(dir.filePath("plain.jpg"), jpg);
    testing::WriteBytes(dir.filePath("stray.jpg"), jpg.left(2) + stray + jpg.mid(2));
    const Picture plain = LoadPicture(dir.filePath("plain.jpg").toStdString());
    const Picture read = LoadPicture(dir.filePath("stray.jpg").toStdString());
    QCOMPARE(read.Image(), plain.Image());
  }

  void startMarkerAloneIsABrokenJpeg() {
    testing::WriteBytes(dir.filePath("start.jpg"), QByteArray("\xFF\xD8 and nothing else", 19));
    try {
      LoadPicture(dir.filePath("start.jpg").toStdString());
      QFAIL("no error");
    } catch (const core::Error& e) {
      QVERIFY2(QString::fromStdString(e.Cause()).contains("JPEG"), e.Cause().c_str());
    }
  }

  void fileTooLargeIsRefusedUnread() {
    // A sparse file a byte over the bound: refused by its size alone.
    const QString path = dir.filePath("vast.bmp");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("BM");
    QVERIFY(f.resize((qint64(1) << 30) + 1));
    f.close();
    try {
      LoadPicture(path.toStdString());
      QFAIL("no error");
    } catch (const core::Error& e) {
      QVERIFY2(QString::fromStdString(e.Cause()).contains("大きすぎ"), e.Cause().c_str());
    }
    QFile::remove(path);
  }

  void folderPathIsRefused() { QVERIFY_THROWS_EXCEPTION(core::Error, LoadPicture(dir.path().toStdString())); }

  // Named pipes, sockets and devices are refused by what they are, before
  // they are opened: opening a pipe with no writer would hang the window,
  // and a device such as /dev/zero never ends.
  // Each row of the table on one line.
  // clang-format off
  void specialFilesAreRefusedUnopened_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("named pipe") << "fifo" << "名前付きパイプ";
    QTest::newRow("socket") << "socket" << "ソケット";
    QTest::newRow("link to /dev/zero") << "/dev/zero" << "装置ファイル";
    QTest::newRow("link to /dev/urandom") << "/dev/urandom" << "装置ファイル";
  }
  // clang-format on
  void specialFilesAreRefusedUnopened() {
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const std::string path = Path(dir, "special.jpg");
    ::unlink(path.c_str());
    int listener = -1;
    if (kind == "fifo") {
      QVERIFY(::mkfifo(path.c_str(), 0644) == 0);
    } else if (kind == "socket") {
      listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      QVERIFY(path.size() < sizeof address.sun_path);
      std::strcpy(address.sun_path, path.c_str());
      QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    } else {
      QVERIFY(::symlink(kind.toLocal8Bit().constData(), path.c_str()) == 0);
    }
    const int watch = ::inotify_init1(IN_NONBLOCK);
    QVERIFY(watch >= 0);
    if (kind == "fifo") QVERIFY(::inotify_add_watch(watch, path.c_str(), IN_OPEN) >= 0);
    try {
      LoadPicture(path);
      QFAIL("no error");
    } catch (const core::Error& e) {
      QVERIFY2(QString::fromStdString(e.Cause()).contains(cause), e.Cause().c_str());
      QVERIFY(QString::fromStdString(e.File()).endsWith("special.jpg"));
    }
    char events[256];
    QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1));  // the pipe was never opened
    ::close(watch);
    if (listener >= 0) ::close(listener);
    ::unlink(path.c_str());
  }

  // ---- pixel rules ----------------------------------------------------------

  void pointRoundsDownAndGivesMinusOneOutside_data() {
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("px");  // -1: outside
    QTest::addColumn<int>("py");
    QTest::newRow("origin") << 0.0f << 0.0f << 0 << 0;
    QTest::newRow("just below 1") << 0.999f << 1.999f << 0 << 1;
    QTest::newRow("last pixel") << 3.99f << 2.5f << 3 << 2;
    QTest::newRow("at the width") << 4.0f << 0.0f << -1 << -1;
    QTest::newRow("at the height") << 0.0f << 3.0f << -1 << -1;
    QTest::newRow("just below 0") << -0.001f << 0.0f << -1 << -1;
    QTest::newRow("not a number") << std::nanf("") << 0.0f << -1 << -1;
    QTest::newRow("huge") << 3e38f << 0.0f << -1 << -1;
  }
  void pointRoundsDownAndGivesMinusOneOutside() {
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(int, px);
    QFETCH(int, py);
    Surface s(4, 3, 0);
    s.Draw(Picture(testing::Pattern(4, 3)), false);
    QCOMPARE(s.Point(x, y), px < 0 ? -1 : testing::PatternColour(px, py));
  }

  void psetRoundsToNearestAndIgnoresOutside_data() {
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("px");  // -1: nothing changes
    QTest::addColumn<int>("py");
    QTest::newRow("exact") << 1.0f << 2.0f << 1 << 2;
    QTest::newRow("rounds down") << 1.49f << 0.2f << 1 << 0;
    QTest::newRow("rounds up") << 1.5f << 0.51f << 2 << 1;
    QTest::newRow("nearly the width rounds out") << 3.6f << 0.0f << -1 << -1;
    QTest::newRow("just below 0 rounds in") << -0.4f << 0.0f << 0 << 0;
    QTest::newRow("negative") << -0.6f << 0.0f << -1 << -1;
  }
  void psetRoundsToNearestAndIgnoresOutside() {
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(int, px);
    QFETCH(int, py);
    Surface s(4, 3, 0x111111);
    QCOMPARE(s.PSet(x, y, 0x00ABCDEF), px >= 0);
    for (int yy = 0; yy < 3; ++yy)
      for (int xx = 0; xx < 4; ++xx)
        QCOMPARE(s.Point(float(xx), float(yy)), xx == px && yy == py ? 0x00ABCDEF : 0x111111);
  }

  void emptyPictureClearsAndKeepsSize() {
    Surface s(2, 2, 0x445566);
    s.Draw(Picture(testing::Pattern(6, 5)), true);
    QCOMPARE(s.PixelWidth(), 6);
    s.PSet(1, 1, 0x010203);
    s.Draw(LoadPicture(), true);
    QCOMPARE(s.PixelWidth(), 6);
    QCOMPARE(s.PixelHeight(), 5);
    QCOMPARE(s.Point(1, 1), Colour(0x445566));
    QCOMPARE(s.Point(5, 4), Colour(0x445566));
  }

  // ---- saving ---------------------------------------------------------------

  void bitmapFileReadsBackEqual() {
    Surface canvas(29, 29, 0xC0C0C0);
    canvas.Draw(Picture(testing::Pattern(29, 29)), false);
    for (const char* name : {"icon.bmp", "name without extension", "icon.ico.txt"}) {
      SavePicture(canvas.Image(), Path(dir, name));
      const QByteArray bytes = testing::ReadBytes(dir.filePath(name));
      QCOMPARE(bytes.left(2), QByteArray("BM"));
      QCOMPARE(U16(bytes, 28), quint16(24));
      QCOMPARE(int(U32(bytes, 2)), int(bytes.size()));
      const QImage back = QImage::fromData(bytes, "bmp");
      QCOMPARE(back.size(), QSize(29, 29));
      for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 29; ++x)
          QCOMPARE(back.pixel(x, y) & 0xFFFFFF, canvas.Pixels().pixel(x, y) & 0xFFFFFF);
    }
  }

  void iconFileHasTheIconLayout_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("lower case") << "sun.ico";
    QTest::newRow("upper case") << "SUN.ICO";
    QTest::newRow("mixed case") << "Sun.Ico";
  }
  void iconFileHasTheIconLayout() {
    QFETCH(QString, name);
    Surface canvas(29, 29, 0xC0C0C0);
    canvas.Draw(Picture(testing::Pattern(29, 29)), false);
    SavePicture(canvas.Image(), dir.filePath(name).toStdString());
    const QByteArray b = testing::ReadBytes(dir.filePath(name));
    // The directory: reserved, type 1 (icon), one entry.
    QCOMPARE(U16(b, 0), quint16(0));
    QCOMPARE(U16(b, 2), quint16(1));
    QCOMPARE(U16(b, 4), quint16(1));
    // The entry: 29 × 29, no palette, one plane, 32 bits, size and offset.
    QCOMPARE(quint8(b[6]), quint8(29));
    QCOMPARE(quint8(b[7]), quint8(29));
    QCOMPARE(quint8(b[8]), quint8(0));
    QCOMPARE(U16(b, 10), quint16(1));
    QCOMPARE(U16(b, 12), quint16(32));
    const quint32 size = U32(b, 14), offset = U32(b, 18);
    QCOMPARE(offset, quint32(22));
    QCOMPARE(quint32(b.size()), offset + size);
    // The bitmap header: 40 bytes, height doubled for the mask.
    const int h = int(offset);
    QCOMPARE(U32(b, h), quint32(40));
    QCOMPARE(U32(b, h + 4), quint32(29));
    QCOMPARE(U32(b, h + 8), quint32(58));
    QCOMPARE(U16(b, h + 12), quint16(1));
    QCOMPARE(U16(b, h + 14), quint16(32));
    QCOMPARE(U32(b, h + 16), quint32(0));
    const quint32 colour = 29 * 29 * 4, maskRow = 4, mask = maskRow * 29;  // 29 bits padded to 32
    QCOMPARE(size, 40 + colour + mask);
    // Colour rows bottom up, BGRA, opaque; the mask all clear.
    for (int y = 0; y < 29; ++y)
      for (int x = 0; x < 29; ++x) {
        const int at = h + 40 + ((28 - y) * 29 + x) * 4;
        const Colour c = quint8(b[at + 2]) | quint8(b[at + 1]) << 8 | quint8(b[at]) << 16;
        QCOMPARE(c, testing::PatternColour(x, y));
        QCOMPARE(quint8(b[at + 3]), quint8(255));
      }
    QCOMPARE(b.mid(h + 40 + int(colour)), QByteArray(int(mask), '\0'));
    // And an icon reader agrees, on every pixel.
    QCOMPARE(testing::ReadIconFile(dir.filePath(name)),
             canvas.Pixels().convertToFormat(QImage::Format_RGB32));
  }

  void failedSaveLeavesNothingBehind_data() {
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("read-only folder") << true;
    QTest::newRow("read-only existing file") << false;
  }
  void failedSaveLeavesNothingBehind() {
    QFETCH(bool, readOnlyFolder);
    const QString folder = dir.filePath(readOnlyFolder ? "locked" : "lockedfile");
    QDir().mkpath(folder);
    const QString target = folder + "/kept.ico";
    testing::WriteBytes(target, "the old icon");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    QFile::setPermissions(folder, readOnlyFolder ? QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                       QFileDevice::ReadOther | QFileDevice::ExeOther
                                                 : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                       QFileDevice::WriteOther | QFileDevice::ExeOther);
    Surface canvas(29, 29, 0xC0C0C0);
    {
      testing::Unprivileged asUser;
      QVERIFY_THROWS_EXCEPTION(core::Error, SavePicture(canvas.Image(), target.toStdString()));
      if (readOnlyFolder)
        QVERIFY_THROWS_EXCEPTION(core::Error,
                                 SavePicture(canvas.Image(), (folder + "/new.bmp").toStdString()));
    }
    QCOMPARE(testing::ReadBytes(target), QByteArray("the old icon"));
    const std::vector<std::string> names = testing::FolderNames(folder);
    QCOMPARE(names, std::vector<std::string>{"kept.ico"});
  }

  void replacingKeepsNoTemporaryFile() {
    const QString target = dir.filePath("again.ico");
    Surface canvas(29, 29, 0x00FF00);
    SavePicture(canvas.Image(), target.toStdString());
    canvas.PSet(0, 0, 0x0000FF);
    SavePicture(canvas.Image(), target.toStdString());
    QCOMPARE(testing::ReadIconFile(target).pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    for (const std::string& n : testing::FolderNames(dir.path()))
      QVERIFY2(n.rfind(".again", 0) != 0, n.c_str());
  }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
