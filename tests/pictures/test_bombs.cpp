// Decompression bombs: small files that claim huge pictures, in every
// format. Each is refused before its picture is allocated, or costs memory
// for what it holds rather than for what it claims. Memory is read as the
// process's peak resident size, reset before each load. Small files that ask
// for far more work than their pictures need are refused by the readers'
// budgets, and files of a normal picture's work load.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "common/jpeg_writer.h"
#include "common/picture_fixtures.h"
#include "common/testing.h"
#include "core/error.h"
#include "fuzz/costly.h"
#include "hostile_jpegs.h"
#include "metafile/wmf_writer.h"
#include "picture/load.h"
#include "picture/picture.h"

using testing::PutLittleEndian;

namespace {

constexpr int kClaimed = 16384;  // 16384² 32-bit pixels are 1 GiB, the limit itself

// A small JPEG (48 × 48, three components, 4:2:0) coded as asked.
QByteArray SmallJpeg(bool arithmetic, bool progressive, bool scanPerComponent) {
  return testing::EncodeJpeg(
      48, 48, 3, JCS_RGB,
      [](int y, std::vector<unsigned char>& row) {
        for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<unsigned char>(int(x) * 5 + y * 3);
      },
      [&](jpeg_compress_struct& info) {
        info.arith_code = arithmetic ? TRUE : FALSE;
        if (progressive) jpeg_simple_progression(&info);
        static jpeg_scan_info scans[3];
        if (scanPerComponent) {
          for (int c = 0; c < 3; ++c) {
            scans[c] = jpeg_scan_info{};
            scans[c].comps_in_scan = 1;
            scans[c].component_index[0] = c;
            scans[c].Se = 63;
          }
          info.scan_info = scans;
          info.num_scans = 3;
        }
      });
}

// The same file with `count` APP1 segments of 64 KiB after its start marker,
// the first an EXIF one.
QByteArray WithSegments(const QByteArray& jpeg, int count) {
  QByteArray segment("\xFF\xE1\xFF\xFF", 4);
  segment += QByteArray("Exif\0\0MM\0\x2A\0\0\0\x08\0\0", 16);
  segment += QByteArray(0xFFFF - 2 - 16, 'x');
  QByteArray file = jpeg.left(2);
  file.reserve(jpeg.size() + qsizetype(count) * segment.size());
  for (int i = 0; i < count; ++i) file += segment;
  return file + jpeg.mid(2);
}

// The bytes this process has read so far (/proc/self/io's rchar), or -1
// where the system does not count them.
qint64 BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string field;
  qint64 value = -1;
  while (io >> field >> value)
    if (field == "rchar:") return value;
  return -1;
}

// The same file claiming width × height in its frame header.
QByteArray Claiming(QByteArray jpeg, int width, int height) {
  for (qsizetype at = 2; at + 9 < jpeg.size(); ++at) {
    const int marker = quint8(jpeg[at + 1]);
    if (quint8(jpeg[at]) == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
        marker != 0xCC) {
      jpeg[at + 5] = char(height >> 8);
      jpeg[at + 6] = char(height & 0xFF);
      jpeg[at + 7] = char(width >> 8);
      jpeg[at + 8] = char(width & 0xFF);
      return jpeg;
    }
  }
  qFatal("no frame header");
}

// An 8-bit run-length bitmap of width × height holding only the end of
// bitmap.
QByteArray EmptyRunLengthBitmap(int width, int height) {
  QByteArray b("BM");
  PutLittleEndian(b, 14 + 40 + 8 + 2, 4);
  PutLittleEndian(b, 0, 4);
  PutLittleEndian(b, 14 + 40 + 8, 4);
  for (std::uint32_t v : {40u, std::uint32_t(width), std::uint32_t(height)}) PutLittleEndian(b, v, 4);
  PutLittleEndian(b, 1, 2);
  PutLittleEndian(b, 8, 2);
  for (std::uint32_t v : {1u, 2u, 0u, 0u, 2u, 0u}) PutLittleEndian(b, v, 4);
  PutLittleEndian(b, 0x000000, 4);
  PutLittleEndian(b, 0xFFFFFF, 4);
  b.append("\x00\x01", 2);
  return b;
}

// An uncompressed 24-bit bitmap of width × height, all grey.
QByteArray Bitmap24(int width, int height) {
  const std::uint32_t row = std::uint32_t(width * 3 + 3) / 4 * 4;
  QByteArray b("BM");
  PutLittleEndian(b, 54 + row * std::uint32_t(height), 4);
  PutLittleEndian(b, 0, 4);
  PutLittleEndian(b, 54, 4);
  for (std::uint32_t v : {40u, std::uint32_t(width), std::uint32_t(height)}) PutLittleEndian(b, v, 4);
  PutLittleEndian(b, 1, 2);
  PutLittleEndian(b, 24, 2);
  for (std::uint32_t v : {0u, 0u, 0u, 0u, 0u, 0u}) PutLittleEndian(b, v, 4);
  b.append(QByteArray(qsizetype(row) * height, char(0x80)));
  return b;
}

// A GIF whose screen is width × height, with one 1 × 1 picture on it.
QByteArray TinyPictureOnScreen(int width, int height) {
  QByteArray g("GIF89a");
  PutLittleEndian(g, std::uint32_t(width), 2);
  PutLittleEndian(g, std::uint32_t(height), 2);
  g.append("\x80\x00\x00", 3);
  g.append("\xFF\x00\x00\x00\x00\xFF", 6);
  g.append("\x2C", 1);
  PutLittleEndian(g, 0, 4);
  PutLittleEndian(g, 1, 2);
  PutLittleEndian(g, 1, 2);
  g.append("\x00\x02\x02\x4C\x01\x00\x3B", 7);  // code size 2: clear, 1, end
  return g;
}

// A progressive grey JPEG of size² whose second scan (one band of AC
// coefficients, all zero) comes again `repeats` times after the last, each a
// few bytes that the decoder decodes over the whole picture.
QByteArray RepeatedScan(int size, int repeats) {
  const QByteArray jpeg = testing::EncodeJpeg(
      size, size, 1, JCS_GRAYSCALE,
      [](int, std::vector<unsigned char>& row) { std::fill(row.begin(), row.end(), 128); },
      [](jpeg_compress_struct& info) { jpeg_simple_progression(&info); });
  // Where each scan starts: its SOS marker, past the headers' segments.
  std::vector<qsizetype> starts;
  for (qsizetype at = 2; at + 1 < jpeg.size(); ++at)
    if (quint8(jpeg[at]) == 0xFF && quint8(jpeg[at + 1]) == 0xDA) starts.push_back(at);
  if (starts.size() < 3) qFatal("fewer than three scans");
  const QByteArray scan = jpeg.mid(starts[1], starts[2] - starts[1]);
  const qsizetype end = jpeg.size() - 2;  // the EOI marker
  return jpeg.left(end) + scan.repeated(repeats) + jpeg.mid(end);
}

// A metafile of size² pixels in `font`-pixel Liberation Sans and then `records`.
test::WmfWriter TextCanvas(int size, int font) {
  test::WmfWriter w;
  w.WindowExt(size, size).Font(-font, "Liberation Sans").Select(0).BkMode(1);
  return w;
}

// The process's peak resident size in KiB since the last reset, or -1.
qint64 PeakKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}
bool ResetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return bool(refs);
}

}  // namespace

class TestBombs : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

 private slots:
  void initTestCase() { QVERIFY(dir.isValid()); }

  // A picture written over after it was picked, by a smaller one, while its
  // rows are still to be decoded (a thread of their own may decode them
  // later): the rows asked of the picked size are refused, never read past
  // the smaller picture's lines, upright or turned a quarter.
  void rowsOfAPictureWrittenOverSmaller_data() {
    QTest::addColumn<int>("orientation");
    QTest::newRow("upright") << 1;
    QTest::newRow("turned a quarter") << 6;
  }
  void rowsOfAPictureWrittenOverSmaller() {
    QFETCH(int, orientation);
    const QString path = dir.filePath("over.jpg");
    testing::WriteBytes(path, testing::WithExifOrientation(testing::Jpeg(1600, 1200), orientation));
    const picture::Picture picked = picture::LoadPicture(path.toStdString());
    picture::detail::ForgetLoadedPicture();
    QVERIFY(picked.Height() > 1000);
    {
      // Written over in place: the same file, a smaller picture.
      const QByteArray smaller = testing::WithExifOrientation(testing::Jpeg(40, 30), orientation);
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
      QCOMPARE(file.write(smaller), smaller.size());
    }
    try {
      (void)picked.Rows({0, picked.Height() / 2, picked.Height() - 1});
      QFAIL("the rows of a picture written over were given");
    } catch (const core::Error& e) {
      QVERIFY2(e.Message().find("書き換え") != std::string::npos, e.Message().c_str());
    }
  }

  void boundedWhateverTheyClaim_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("cause");  // empty: the file loads
    QTest::addColumn<int>("mostMiB");    // the most its load may add to the peak

    // Arithmetic-coded data may leave out the zero bytes at its end, so data
    // that stops short of its picture is read on as zeros: a picture within
    // the limit costs its pixels. A file that ends early is a cut file.
    const QByteArray arithmetic = SmallJpeg(true, false, false);
    QTest::newRow("arithmetic JPEG, one scan, data short of 4096²")
        << Claiming(arithmetic, 4096, 4096) << "" << 72;
    QTest::newRow("arithmetic JPEG, one scan, whole") << arithmetic << "" << 8;
    QTest::newRow("arithmetic JPEG, one scan, cut")
        << Claiming(arithmetic, kClaimed, kClaimed).left(arithmetic.size() - 40) << "切れて" << 64;
    // Huffman-coded data that stops short, at the end marker or the file's end.
    const QByteArray baseline = Claiming(SmallJpeg(false, false, false), kClaimed, kClaimed);
    QTest::newRow("baseline JPEG, data short of its picture") << baseline << "切れて" << 64;
    QTest::newRow("baseline JPEG cut early") << baseline.left(baseline.size() - 40) << "切れて" << 64;
    // A pick of a file of several scans holds each block's DC coefficient
    // and which of the others are not zero, ten bytes a block, and the block
    // rows of the rows it keeps, where all their coefficients would be
    // 768 MiB: these are read, and found cut as soon as their data ends.
    QTest::newRow("progressive JPEG")
        << Claiming(SmallJpeg(false, true, false), kClaimed, kClaimed) << "切れて" << 80;
    QTest::newRow("progressive arithmetic JPEG")
        << Claiming(SmallJpeg(true, true, false), kClaimed, kClaimed) << "切れて" << 80;
    QTest::newRow("JPEG of a scan per component")
        << Claiming(SmallJpeg(false, false, true), kClaimed, kClaimed) << "切れて" << 80;
    // The picture is never allocated (its pixels would be 256 MiB).
    QTest::newRow("progressive JPEG under the limit, cut")
        << Claiming(SmallJpeg(false, true, false), 8192, 8192) << "切れて" << 24;
    // Whole files of several scans still load.
    QTest::newRow("progressive JPEG, whole") << SmallJpeg(false, true, false) << "" << 16;
    QTest::newRow("JPEG of a scan per component, whole") << SmallJpeg(true, false, true) << "" << 16;
    // Of its APP1 segments only the EXIF orientation is read: 64 MiB of
    // them cost nothing.
    QTest::newRow("JPEG with 64 MiB of APP1 segments")
        << WithSegments(SmallJpeg(false, false, false), 1024) << "" << 8;
    // Arithmetic-coded files of no data at all, read as zeros (fuzz/hostile_jpegs.h).
    // An eighth of 32,000² is 64 MiB: the preview is thinned as its rows come.
    QTest::newRow("arithmetic JPEG of no data, 32000², shown")
        << hostile::ArithmeticNoData(32000, {0x11}) << "" << 40;
    // 65,500² would take seconds of reading zeros: refused before it starts.
    QTest::newRow("arithmetic JPEG of no data, 65500²")
        << hostile::ArithmeticNoData(65500, {0x11}) << "時間がかかりすぎ" << 8;
    // Every restart marker is missing: the data ended before the first.
    QTest::newRow("arithmetic JPEG of no data, 65500², CMYK, restarts, turned")
        << hostile::ArithmeticNoData(65500, {0x11, 0x11, 0x11, 0x11}, 1, 6) << "切れて" << 8;
    QTest::newRow("arithmetic JPEG of no data, 65500², 4:2:0, a restart every MCU")
        << hostile::ArithmeticNoData(65500, {0x22, 0x11, 0x11}, 1) << "切れて" << 8;
    QTest::newRow("progressive arithmetic JPEG of no data, 512 scans, a restart every block")
        << hostile::ProgressiveNoData(4096, {0x11}, 511, 1) << "切れて" << 8;
    // Each arithmetic-coded block is priced at what reading zeros costs:
    // 64 scans of 4096² are the whole budget, and the 65th is refused as it starts.
    QTest::newRow("progressive arithmetic JPEG of no data, 4096², 65 scans")
        << hostile::ProgressiveNoData(4096, {0x11}, 64) << "時間がかかりすぎ" << 16;
    QTest::newRow("progressive arithmetic JPEG of no data, 4096², 48 scans")
        << hostile::ProgressiveNoData(4096, {0x11}, 47) << "" << 16;
    QTest::newRow("progressive arithmetic JPEG of no data, 10300²")
        << hostile::ProgressiveNoData(10300, {0x11, 0x11, 0x11}, 1) << "" << 80;
    QTest::newRow("progressive arithmetic JPEG of no data, 9450², CMYK")
        << hostile::ProgressiveNoData(9450, {0x11, 0x11, 0x11, 0x11}, 1) << "" << 90;
    // An uncompressed bitmap is read in blocks: its picture (64 MiB) is all it costs.
    QTest::newRow("24-bit bitmap, 4096²") << Bitmap24(4096, 4096) << "" << 70;
    QTest::newRow("run-length bitmap of nothing") << EmptyRunLengthBitmap(kClaimed, kClaimed) << "" << 64;
    // Past what a whole decode holds, and read as a pick reads it: a few
    // rows and a preview, whatever the height.
    QTest::newRow("run-length bitmap of nothing, 65535²") << EmptyRunLengthBitmap(65535, 65535) << "" << 64;
    QTest::newRow("run-length bitmap past what is read")
        << EmptyRunLengthBitmap(65536, 65536) << "大きすぎ" << 16;
    QTest::newRow("GIF screen of one pixel's picture") << TinyPictureOnScreen(kClaimed, kClaimed) << "" << 64;
    QTest::newRow("GIF screen of 65535², one pixel's picture")
        << TinyPictureOnScreen(65535, 65535) << "" << 64;
    // The largest pictures of the longest LZW strings and runs: a pick
    // writes only the rows it keeps, whatever the file's data covers.
    QTest::newRow("GIF 65535², the longest LZW strings")
        << QByteArray::fromStdString(fuzz::LongestStringsGif(65535, 65535)) << "" << 64;
    QTest::newRow("run-length 8-bit bitmap 65535², the longest runs")
        << QByteArray::fromStdString(fuzz::LongestRunsBitmap(8, 65535, 65535)) << "" << 64;
    QTest::newRow("run-length 4-bit bitmap 65535², the longest runs")
        << QByteArray::fromStdString(fuzz::LongestRunsBitmap(4, 65535, 65535)) << "" << 64;
  }
  void boundedWhateverTheyClaim() {
    QFETCH(QByteArray, file);
    QFETCH(QString, cause);
    QFETCH(int, mostMiB);
    testing::WriteBytes(dir.filePath("bomb"), file);
    QCoreApplication::processEvents();
    const bool measured = ResetPeak();
    const qint64 before = PeakKiB();
    try {
      // What a pick asks of the picture: the preview, and the rows the
      // conversion reads (the first and the middle one among them).
      const picture::Picture p = picture::LoadPicture(dir.filePath("bomb").toStdString());
      p.Preview(QSize(170, 115));
      const picture::Picture rows = p.Rows({0, p.Height() / 2});
      QVERIFY2(cause.isEmpty(), "no error");
      // Loaded: what a bitmap or GIF did not hold is transparent.
      if (p.Width() == kClaimed) {
        QCOMPARE(rows.Held().pixel(kClaimed - 1, 0), 0u);
        QCOMPARE(rows.Held().pixel(kClaimed / 2, 1), 0u);
      }
    } catch (const core::Error& e) {
      QVERIFY2(!cause.isEmpty() && QString::fromStdString(e.Cause()).contains(cause), e.Cause().c_str());
    }
    QCoreApplication::processEvents();
    if (!measured || before < 0) QSKIP("this system does not let a process reset its peak memory");
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow of a large allocation counts as resident");
#endif
    const qint64 added = (PeakKiB() - before) / 1024;
    qInfo("peak +%lld MiB", added);
    QVERIFY2(added <= mostMiB, qPrintable(QString("%1 MiB").arg(added)));
  }

  // A JPEG's segments are passed over unread, but for the headers and what
  // of an EXIF segment the orientation is read from: a pick of a file of
  // 64 MiB of them, which reads it twice (its size, then its picture), reads
  // a fraction of it, not 128 MiB.
  void segmentsPassedOverUnread() {
    const QByteArray file = WithSegments(SmallJpeg(false, false, false), 1024);
    testing::WriteBytes(dir.filePath("segments.jpg"), file);
    const qint64 before = BytesRead();
    if (before < 0) QSKIP("this system does not count a process's reads (/proc/self/io)");
    const picture::Picture p = picture::LoadPicture(dir.filePath("segments.jpg").toStdString());
    p.Preview(QSize(170, 115));
    (void)p.Rows({0, p.Height() / 2});
    const qint64 read = BytesRead() - before;
    qInfo("%lld KiB read of %lld KiB", read >> 10, qint64(file.size()) >> 10);
    QVERIFY2(read < file.size() / 2, qPrintable(QString("%1 bytes read").arg(read)));
  }

  void refusedForTheirWork_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("cause");  // empty: the file loads
    // Every glyph of a string whose spacing is all zeros is drawn at the same
    // place, 4096 pixels high: 2000 of them would take seconds.
    const QByteArray ws(2000, 'W');
    QTest::newRow("metafile glyphs over each other")
        << TextCanvas(4096, 4096).ExtTextOut(0, 0, 0, {}, ws, std::vector<int>(ws.size(), 0)).Bytes()
        << "時間がかかりすぎ";
    // 768 strings of 1024 characters, each placed by the spacing array and
    // drawn on its own.
    const QByteArray as(1024, 'A');
    test::WmfWriter pieces = TextCanvas(1000, 12);
    for (int i = 0; i < 768; ++i) pieces.ExtTextOut(0, i % 1000, 0, {}, as, std::vector<int>(as.size(), 1));
    QTest::newRow("metafile characters one by one") << pieces.Bytes() << "時間がかかりすぎ";
    // A dense page: 2000 lines, and 100,000 characters placed one by one.
    test::WmfWriter page = TextCanvas(1000, 12);
    for (int i = 0; i < 2000; ++i) page.TextOut(0, i % 1000, "The quick brown fox jumps over the lazy dog");
    for (int i = 0; i < 100; ++i) page.ExtTextOut(0, i * 10, 0, {}, as.left(1000), std::vector<int>(1000, 1));
    QTest::newRow("metafile page of text") << page.Bytes() << "";
    QTest::newRow("metafile large title")
        << TextCanvas(4096, 1024).TextOut(0, 0, "Title in big type").Bytes() << "";
    // 3000 repeats of a 20-byte scan over 8192² pixels would take over ten seconds.
    QTest::newRow("JPEG scan repeated over a large picture") << RepeatedScan(8192, 3000) << "大きすぎ";
    // Simple progression codes a grey picture in 6 scans.
    QTest::newRow("JPEG of more scans than any encoder writes") << RepeatedScan(64, 995) << "壊れて";
    QTest::newRow("JPEG of 1000 scans") << RepeatedScan(64, 994) << "";
  }
  void refusedForTheirWork() {
    QFETCH(QByteArray, file);
    QFETCH(QString, cause);
    testing::WriteBytes(dir.filePath("busy"), file);
    QElapsedTimer timer;
    timer.start();
    try {
      // What a pick asks of the picture, as above.
      const picture::Picture p = picture::LoadPicture(dir.filePath("busy").toStdString());
      p.Preview(QSize(170, 115));
      p.Rows({0, p.Height() / 2});
      QVERIFY2(cause.isEmpty(), "no error");
    } catch (const core::Error& e) {
      QVERIFY2(!cause.isEmpty() && QString::fromStdString(e.Cause()).contains(cause), e.Cause().c_str());
    }
    // Shown, not checked: the budgets are what bound the time.
    qInfo("%lld ms", timer.elapsed());
  }
};

QTEST_MAIN(TestBombs)
#include "test_bombs.moc"
