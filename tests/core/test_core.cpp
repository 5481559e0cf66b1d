// The lowest layer on its own: what a UTF-8 character is, the path rules,
// the safe opening of a file the user named, and its buffered reading.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "core/error.h"
#include "core/input.h"
#include "core/openfile.h"
#include "core/paths.h"
#include "core/strings.h"

namespace {

using testing::InFolder;

std::string Std(const QByteArray& bytes) { return bytes.toStdString(); }

// Gives the name as the bytes the file system uses, for the POSIX calls and for core, which take
// no QString.
std::string Path(const QTemporaryDir& dir, const char* name) {
  return Std(QFile::encodeName(dir.filePath(name)));
}

}  // namespace

// Each slot with a `_data` partner runs once for each row the partner adds. Slots that need files
// make them in a temporary folder of their own, so any slot can be run alone.
class TestCore : public QObject {
  Q_OBJECT

 private slots:
  // ---- UTF-8 ---------------------------------------------------------------

  void utf8Characters_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("first");         // Utf8Length at the first byte
    QTest::addColumn<int>("characters");    // Len
    QTest::addColumn<QByteArray>("valid");  // ValidUtf8
    // U+FFFD, the replacement character, in UTF-8. The rows below expect one for each byte that is
    // not part of a valid character, not one for each broken sequence.
    const QByteArray bad = "\xEF\xBF\xBD";
    // clang-format off
    QTest::newRow("ASCII")                      << QByteArray("a")                    << 1 << 1 << QByteArray("a");
    QTest::newRow("U+0080, the first of two")   << QByteArray("\xC2\x80")             << 2 << 1 << QByteArray("\xC2\x80");
    QTest::newRow("U+07FF, the last of two")    << QByteArray("\xDF\xBF")             << 2 << 1 << QByteArray("\xDF\xBF");
    QTest::newRow("U+0800, the first of three") << QByteArray("\xE0\xA0\x80")         << 3 << 1 << QByteArray("\xE0\xA0\x80");
    QTest::newRow("U+3042 (あ)")                 << QByteArray("\xE3\x81\x82")         << 3 << 1 << QByteArray("\xE3\x81\x82");
    QTest::newRow("U+D7FF, before surrogates")  << QByteArray("\xED\x9F\xBF")         << 3 << 1 << QByteArray("\xED\x9F\xBF");
    QTest::newRow("U+E000, after surrogates")   << QByteArray("\xEE\x80\x80")         << 3 << 1 << QByteArray("\xEE\x80\x80");
    QTest::newRow("U+FFFF, the last of three")  << QByteArray("\xEF\xBF\xBF")         << 3 << 1 << QByteArray("\xEF\xBF\xBF");
    QTest::newRow("U+10000, the first of four") << QByteArray("\xF0\x90\x80\x80")     << 4 << 1 << QByteArray("\xF0\x90\x80\x80");
    QTest::newRow("U+10FFFF, the last")         << QByteArray("\xF4\x8F\xBF\xBF")     << 4 << 1 << QByteArray("\xF4\x8F\xBF\xBF");
    // Decoded carelessly this would be 0x2F, a slash, which in a path would pass for a separator.
    // Both bytes are refused one by one, hence two characters.
    QTest::newRow("overlong C0 AF")             << QByteArray("\xC0\xAF")             << 0 << 2 << bad + bad;
    QTest::newRow("overlong C1 BF")             << QByteArray("\xC1\xBF")             << 0 << 2 << bad + bad;
    QTest::newRow("overlong E0 80 AF")          << QByteArray("\xE0\x80\xAF")         << 0 << 3 << bad + bad + bad;
    // The bits would give U+07FF, which fits in two bytes; E0 A0 80 above is the smallest valid
    // sequence of three.
    QTest::newRow("overlong E0 9F BF")          << QByteArray("\xE0\x9F\xBF")         << 0 << 3 << bad + bad + bad;
    QTest::newRow("overlong F0 8F BF BF")       << QByteArray("\xF0\x8F\xBF\xBF")     << 0 << 4 << bad + bad + bad + bad;
    // Would be U+D800, the first surrogate; the next row is U+DFFF, the last. UTF-8 excludes the
    // whole range, while its neighbours U+D7FF and U+E000 are valid above.
    QTest::newRow("surrogate ED A0 80")         << QByteArray("\xED\xA0\x80")         << 0 << 3 << bad + bad + bad;
    QTest::newRow("surrogate ED BF BF")         << QByteArray("\xED\xBF\xBF")         << 0 << 3 << bad + bad + bad;
    // 4 << 18 plus 0x10 << 12 is 0x110000, one past the last code point. The lead F4 is valid in
    // itself, so the second byte has to be examined too.
    QTest::newRow("U+110000, past the last")    << QByteArray("\xF4\x90\x80\x80")     << 0 << 4 << bad + bad + bad + bad;
    QTest::newRow("lead F5")                    << QByteArray("\xF5\x80\x80\x80")     << 0 << 4 << bad + bad + bad + bad;
    QTest::newRow("byte FF")                    << QByteArray("\xFF")                 << 0 << 1 << bad;
    QTest::newRow("cut by the end, three")      << QByteArray("\xE3\x81")             << 0 << 2 << bad + bad;
    QTest::newRow("cut by the end, four")       << QByteArray("\xF0\x9F\x98")         << 0 << 3 << bad + bad + bad;
    // The literal is split because a hex escape takes every hex digit that follows, and would
    // swallow the A. The letter itself must survive the broken character before it.
    QTest::newRow("cut by a letter")            << QByteArray("\xC3" "A")             << 0 << 2 << bad + "A";
    // The first two bytes begin a character that the second E3 cuts short. Reading must start
    // afresh at that E3, so that the complete character after it is kept.
    QTest::newRow("cut by a lead byte")         << QByteArray("\xE3\x81\xE3\x81\x82") << 0 << 3 << bad + bad + "\xE3\x81\x82";
    QTest::newRow("stray continuation")         << QByteArray("\x80")                 << 0 << 1 << bad;
    QTest::newRow("continuations after one")    << QByteArray("\xC3\x80\x80\x80")     << 2 << 3 << QByteArray("\xC3\x80") + bad + bad;
    // clang-format on
  }
  void utf8Characters() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, first);
    QFETCH(int, characters);
    QFETCH(QByteArray, valid);
    const std::string s = Std(bytes);
    QCOMPARE(int(core::Utf8Length(s, 0)), first);
    // There is a code point to compare only when the first byte starts a valid character; encoding
    // it again must give back the same bytes.
    if (first > 0) {
      const char32_t code = core::CodePoint(s, 0, std::size_t(first));
      QCOMPARE(QString::fromUcs4(&code, 1).toUtf8(), bytes.left(first));
    }
    // An invalid byte still counts as a step of one, so a walk over broken text moves on and comes
    // to an end.
    QCOMPARE(core::NextCharacter(s, 0), std::size_t(first == 0 ? 1 : first));
    QCOMPARE(int(core::Len(s)), characters);
    QCOMPARE(QByteArray::fromStdString(core::ValidUtf8(s)), valid);
    // The slash in front makes the name absolute, so no working folder is added and the repair of
    // invalid bytes is what shows.
    QCOMPARE(QByteArray::fromStdString(core::DisplayName("/" + s)), "/" + valid);
  }

  void leftAndRightCountTheSameCharacters_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    // "\xC3\x80\x80z": À, a stray byte, z.
    // clang-format off
    QTest::newRow("none")        << 0 << QByteArray("")             << QByteArray("");
    QTest::newRow("one")         << 1 << QByteArray("\xC3\x80")     << QByteArray("z");
    // The stray byte counts as one character from either end, so it is in both halves here: two of
    // the three characters overlap in the middle one.
    QTest::newRow("two")         << 2 << QByteArray("\xC3\x80\x80") << QByteArray("\x80z");
    QTest::newRow("all")         << 3 << QByteArray("\xC3\x80\x80z") << QByteArray("\xC3\x80\x80z");
    // A count beyond the length gives the whole string, not an error.
    QTest::newRow("more than all") << 9 << QByteArray("\xC3\x80\x80z") << QByteArray("\xC3\x80\x80z");
    // clang-format on
  }
  void leftAndRightCountTheSameCharacters() {
    QFETCH(int, count);
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    const std::string s = "\xC3\x80\x80z";
    QCOMPARE(QByteArray::fromStdString(core::Left(s, std::size_t(count))), left);
    QCOMPARE(QByteArray::fromStdString(core::Right(s, std::size_t(count))), right);
  }

  void foldAsciiFoldsLettersOnly() {
    // @ [ ` { are the ASCII neighbours of A, Z, a and z, so a range one too wide shows. C1 and E1
    // differ by 0x20 just as a capital and its small letter do, so a fold that flips that bit
    // without a range check would show as well.
    std::string s = "AZaz@[`{\xC1\xE1";
    for (char& c : s) c = core::FoldAscii(c);
    QCOMPARE(s, std::string("azaz@[`{\xC1\xE1"));
  }

  // ---- paths ---------------------------------------------------------------

  void splitPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // In each row folder and name joined give the path back: the folder keeps its closing slash,
    // and is empty for a bare name.
    QTest::newRow("bare name") << "a.bmp"
                               << ""
                               << "a.bmp";
    QTest::newRow("in the root") << "/a.bmp"
                                 << "/"
                                 << "a.bmp";
    QTest::newRow("deeper") << "/x/y/a.bmp"
                            << "/x/y/"
                            << "a.bmp";
    QTest::newRow("relative") << "x/a.bmp"
                              << "x/"
                              << "a.bmp";
    QTest::newRow("folder only") << "/x/"
                                 << "/x/"
                                 << "";
  }
  void splitPath() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    const auto [f, n] = core::SplitPath(path.toStdString());
    QCOMPARE(QString::fromStdString(f), folder);
    QCOMPARE(QString::fromStdString(n), name);
  }

  void absoluteTakesTheWorkingFolder() {
    QTemporaryDir dir;
    // The working folder is reported with symbolic links resolved, and the temporary folder may
    // lie behind one, so the expected path is resolved too.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    {
      InFolder in(folder);
      QCOMPARE(QString::fromStdString(core::WorkingFolder()), folder);
      QCOMPARE(QString::fromStdString(core::Absolute("a.bmp")), folder + "/a.bmp");
      // The ".." stays in the path. If x were a symbolic link, striking out "x/.." as text could
      // name a different file.
      QCOMPARE(QString::fromStdString(core::Absolute("x/../a.bmp")), folder + "/x/../a.bmp");
      QCOMPARE(core::Absolute("/b/c.bmp"), std::string("/b/c.bmp"));
      QCOMPARE(QString::fromStdString(core::DisplayName("a.bmp")), folder + "/a.bmp");
      // An empty name stays empty and does not become the working folder.
      QCOMPARE(core::DisplayName(""), std::string());
    }
    InFolder root("/");
    // The root already ends in a slash, so joining must not give "//a.bmp".
    QCOMPARE(core::Absolute("a.bmp"), std::string("/a.bmp"));
    QCOMPARE(core::DisplayName("a.bmp"), std::string("/a.bmp"));
  }

  // A working folder removed from under the process keeps its path: a bare
  // name is still taken to be there, by the messages as by a save.
  void removedWorkingFolderKeepsItsPath() {
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath() + "/gone";
    QVERIFY(QDir().mkdir(folder));
    // The folder is entered while it still exists and removed afterwards; the other way round
    // there would be nothing to enter. On Linux getcwd fails once the folder is gone, so the path
    // has to be known by other means.
    InFolder in(folder);
    QVERIFY(QDir().rmdir(folder));
    QCOMPARE(QString::fromStdString(core::WorkingFolder()), folder);
    QCOMPARE(QString::fromStdString(core::Absolute("a.bmp")), folder + "/a.bmp");
    QCOMPARE(QString::fromStdString(core::DisplayName("a.bmp")), folder + "/a.bmp");
  }

  void isFolder() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    testing::WriteBytes(dir.filePath("file"), "x");
    // A relative target is resolved from the link's own folder, so "sub" is the folder made above.
    // The link to a folder counts as a folder, the dangling one below does not.
    QVERIFY(::symlink("sub", Path(dir, "to-sub").c_str()) == 0);
    QVERIFY(::symlink("nothing", Path(dir, "to-nothing").c_str()) == 0);
    QVERIFY(core::IsFolder(Path(dir, "sub")));
    QVERIFY(core::IsFolder(Path(dir, "to-sub")));
    QVERIFY(core::IsFolder("/"));
    QVERIFY(!core::IsFolder(Path(dir, "file")));
    QVERIFY(!core::IsFolder(Path(dir, "to-nothing")));
    QVERIFY(!core::IsFolder(Path(dir, "missing")));
  }

  // ---- opening a file ------------------------------------------------------

  void regularFileOpensForBlockingReads() {
    QTemporaryDir dir;
    testing::WriteBytes(dir.filePath("a.bmp"), "content");
    const core::OpenFile file = core::OpenRegularFile("読み込み", Path(dir, "a.bmp"), "画像ファイル");
    QVERIFY(file.Fd() >= 0);
    // The reads that follow expect a blocking descriptor, so the flag must be off whatever the
    // open itself used.
    QCOMPARE(::fcntl(file.Fd(), F_GETFL) & O_NONBLOCK, 0);
    QVERIFY(::fcntl(file.Fd(), F_GETFD) & FD_CLOEXEC);
    QCOMPARE(file.Status().st_size, off_t(7));
    // Room for 16 zeroed bytes: the read shows that no more than the file's 7 come, and the zeros
    // after them end the string.
    char bytes[16] = {};
    QCOMPARE(::read(file.Fd(), bytes, sizeof bytes), ssize_t(7));
    QCOMPARE(std::string(bytes), std::string("content"));
  }

  // Anything but a regular file is refused by what it is, before it is
  // opened: a named pipe with no writer would block, a device may never end.
  void otherThingsAreRefusedUnopened_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("folder") << "folder" << QStringLiteral("フォルダーです。画像ファイルではありません。");
    QTest::newRow("named pipe") << "fifo"
                                << QStringLiteral("名前付きパイプです。画像ファイルではありません。");
    QTest::newRow("socket") << "socket" << QStringLiteral("ソケットです。画像ファイルではありません。");
    QTest::newRow("link to a device")
        << "device" << QStringLiteral("装置ファイルです。画像ファイルではありません。");
    QTest::newRow("missing") << "missing" << QStringLiteral("ファイルが見つかりません。");
    QTest::newRow("unreadable") << "unreadable" << QStringLiteral("ファイルを読む権限がありません。");
  }
  void otherThingsAreRefusedUnopened() {
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);  // an ordinary user may look in
    const std::string path = Path(dir, "thing");
    int listener = -1;
    if (kind == "folder") QVERIFY(::mkdir(path.c_str(), 0755) == 0);
    if (kind == "fifo") QVERIFY(::mkfifo(path.c_str(), 0644) == 0);
    // A link to a device needs no root rights, unlike making a device node. The expected cause
    // speaks of a device, so the link has to be followed before the kind is judged.
    if (kind == "device") QVERIFY(::symlink("/dev/zero", path.c_str()) == 0);
    if (kind == "unreadable") {
      testing::WriteBytes(dir.filePath("thing"), "x");
      QVERIFY(::chmod(path.c_str(), 0) == 0);
    }
    if (kind == "socket") {
      listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The strict comparison leaves room for the closing zero that strcpy writes.
      QVERIFY(path.size() < sizeof address.sun_path);
      std::strcpy(address.sun_path, path.c_str());
      // Binding alone creates the socket's file; nothing has to listen on it.
      QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    }
    // Non-blocking, so that with no event queued the read further down returns -1 at once instead
    // of waiting.
    const int watch = ::inotify_init1(IN_NONBLOCK);
    QVERIFY(watch >= 0);
    // Added once the pipe exists and before the attempt, so an open made by the attempt would be
    // recorded. The pipe is the one kind watched.
    if (kind == "fifo") QVERIFY(::inotify_add_watch(watch, path.c_str(), IN_OPEN) >= 0);
    try {
      // Root can read a file whatever its mode, so the unreadable row depends on this object being
      // alive during the call.
      testing::Unprivileged user;
      core::OpenRegularFile("読み込み", path, "画像ファイル");
      QFAIL("opened");
    } catch (const core::Error& e) {
      QCOMPARE(QString::fromStdString(e.Cause()), cause);
      QCOMPARE(e.Operation(), std::string("読み込み"));
      QCOMPARE(e.File(), path);
    }
    // An event for a watched file carries no name and so fits this buffer easily; -1 therefore
    // means that no event came, not that one was too large to deliver.
    inotify_event events[4];
    QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1));  // nothing opened it
    ::close(watch);
    if (listener >= 0) ::close(listener);
  }

  // What is opened must be what was examined: a file put in the place of
  // the one looked at, or the same file grown since, is refused.
  void fileChangedSinceExaminedIsRefused_data() {
    QTest::addColumn<bool>("swapped");
    QTest::newRow("another file in its place") << true;
    QTest::newRow("the same file grown") << false;
  }
  void fileChangedSinceExaminedIsRefused() {
    QFETCH(bool, swapped);
    QTemporaryDir dir;
    const std::string path = Path(dir, "a.bmp");
    testing::WriteBytes(dir.filePath("a.bmp"), "first");
    const struct stat examined = core::ExamineRegularFile("読み込み", path, "画像ファイル");
    if (swapped) {
      // "other" is as long as "first", so the size cannot give the swap away; the file's identity
      // or times must.
      testing::WriteBytes(dir.filePath("b.bmp"), "other");
      QVERIFY(::rename(Path(dir, "b.bmp").c_str(), path.c_str()) == 0);
    } else {
      // Here the name stays and the size goes from 5 to 14 bytes.
      testing::WriteBytes(dir.filePath("a.bmp"), "first and more");
    }
    try {
      core::OpenExamined("読み込み", path, examined);
      QFAIL("opened");
    } catch (const core::Error& e) {
      QVERIFY2(QString::fromStdString(e.Cause()).contains(QStringLiteral("ファイルが変わりました")),
               e.Cause().c_str());
    }
  }

  // ---- reading a file ------------------------------------------------------

  // The same reads from the file and from its bytes in memory give the
  // file's bytes, across the buffer's edges and past the file's end, and
  // never move the descriptor's offset, which other readers share.
  void inputReadsTheFileByPosition() {
    QTemporaryDir dir;
    // Two full blocks and a part of a third, so reads meet both inner edges and a last block that
    // is not full.
    const std::size_t size = core::Input::kBlock * 2 + 1000;
    QByteArray content(qsizetype(size), Qt::Uninitialized);
    // i * 7919 alone repeats every 256 bytes, and a read off by a multiple of 256 would go
    // unnoticed. Adding i / 251 shifts the sequence, so bytes 256 apart differ.
    for (std::size_t i = 0; i < size; ++i) content[qsizetype(i)] = char((i * 7919 + i / 251) & 0xFF);
    testing::WriteBytes(dir.filePath("a.bin"), content);
    const core::OpenFile file = core::OpenRegularFile("読み込み", Path(dir, "a.bin"), "画像ファイル");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.constData());
    core::Input fromFile(file.Fd(), std::int64_t(size));
    core::Input fromMemory(bytes, std::int64_t(size));
    for (core::Input* in : {&fromFile, &fromMemory}) {
      auto at = [&](std::int64_t position) { return int(bytes[std::size_t(position)]); };
      // Two bytes before the block's end: Byte takes one, and the read of 10 then has one byte in
      // the first block and nine in the second.
      QVERIFY(in->Seek(core::Input::kBlock - 2));
      QCOMPARE(in->Byte(), at(core::Input::kBlock - 2));
      std::vector<std::uint8_t> some(10);
      QCOMPARE(in->Read(some.data(), some.size()), some.size());  // across the buffer's edge
      QVERIFY(std::memcmp(some.data(), bytes + core::Input::kBlock - 1, some.size()) == 0);
      QVERIFY(in->Seek(5));  // back, before the buffer
      // More than a block in a single read, so one filling of the buffer cannot serve it. It ends
      // at kBlock + 8.
      std::vector<std::uint8_t> large(core::Input::kBlock + 3);
      QCOMPARE(in->Read(large.data(), large.size()), large.size());
      QVERIFY(std::memcmp(large.data(), bytes + 5, large.size()) == 0);
      QCOMPARE(in->Position(), std::int64_t(5 + large.size()));
      std::int64_t position = in->Position();
      // Take hands out the rest in pieces whose sizes the test does not presume; an empty piece
      // marks the end. Each is compared at the running position, so a gap or an overlap shows.
      for (auto taken = in->Take(); !taken.empty(); taken = in->Take()) {
        QVERIFY(std::memcmp(taken.data(), bytes + position, taken.size()) == 0);
        position += std::int64_t(taken.size());
      }
      QCOMPARE(position, std::int64_t(size));
      // At the end a single byte reads as -1, which no byte value can be, and a block read gives 0
      // bytes.
      QCOMPARE(in->Byte(), -1);
      QCOMPARE(in->Read(some.data(), some.size()), std::size_t(0));
      QVERIFY(!in->Seek(-1));
    }
    // The offset is still where the open left it, after all the reads through `fromFile`.
    QCOMPARE(::lseek(file.Fd(), 0, SEEK_CUR), off_t(0));
    // A file may be sought past its end, where nothing is read; memory not.
    QVERIFY(fromFile.Seek(std::int64_t(size) + 10));
    QCOMPARE(fromFile.Byte(), -1);
    QVERIFY(!fromMemory.Seek(std::int64_t(size) + 1));
  }
};

// Runs without a GUI application, so this suite needs no display.
QTEST_GUILESS_MAIN(TestCore)
#include "test_core.moc"
