// The file layer on its own: file patterns, the order of names, and paths
// made absolute for the lists.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "files/folder.h"
#include "files/order.h"
#include "files/pattern.h"

namespace {

using Names = std::vector<std::string>;
using testing::InFolder;

}  // namespace

// Checks three things the file layer promises its callers: which names a pattern takes, how names
// are ordered, and how a path becomes absolute or falls back to a folder that exists. Most slots
// are table driven, with a _data function filling rows that Qt Test feeds one at a time to the
// slot of the same name. The pattern and order tests work on strings alone, while the path tests
// build real folders in a temporary directory and depend on the working folder.
class TestFiles : public QObject {
  Q_OBJECT

 private slots:
  // ---- patterns --------------------------------------------------------------

  // A character is a valid UTF-8 character as a whole or any other byte
  // alone, for "?", for "*" and for a character written in the pattern.
  void patternMatches_data() {
    // Patterns and names are byte arrays because several rows hold invalid UTF-8, which a QString
    // would replace with other characters.
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("matches");
    // clang-format off
    QTest::newRow("ending, any case")               << QByteArray("*.jpg")     << QByteArray("a.JPG")            << true;
    QTest::newRow("ending, too short")              << QByteArray("*.jpeg")    << QByteArray("jpeg")             << false;
    QTest::newRow("ending, other")                  << QByteArray("*.jpg")     << QByteArray("a.jpgx")           << false;
    QTest::newRow("star in the middle")             << QByteArray("a*z.gif")   << QByteArray("abcz.GIF")         << true;
    QTest::newRow("star takes nothing")             << QByteArray("a*.gif")    << QByteArray("a.gif")            << true;
    // The star could stop at the b in the middle, but the name's last byte is c, so the final b
    // has nothing to match.
    QTest::newRow("star needs what follows")        << QByteArray("a*b")       << QByteArray("acbc")             << false;
    QTest::newRow("? takes one letter")             << QByteArray("?.bmp")     << QByteArray("x.bmp")            << true;
    QTest::newRow("? takes one, not none")          << QByteArray("?.bmp")     << QByteArray(".bmp")             << false;
    QTest::newRow("? takes a whole character")      << QByteArray("?.bmp")     << QByteArray("\xE3\x81\x82.bmp") << true;
    // The literal is split because a hex escape runs on over hex digits, and c is one.
    QTest::newRow("? takes a stray byte")           << QByteArray("a?c")       << QByteArray("a\xFF" "c")        << true;
    // E3 opens a three-byte character but only two bytes are there, so each counts alone: two
    // characters for one "?".
    QTest::newRow("? takes one of a cut one")       << QByteArray("?")         << QByteArray("\xE3\x81")         << false;
    QTest::newRow("?? takes a cut one")             << QByteArray("??")        << QByteArray("\xE3\x81")         << true;
    // C3 80 is one character and each further 80 is another, three in all.
    QTest::newRow("? is not À and two strays")      << QByteArray("?")         << QByteArray("\xC3\x80\x80\x80") << false;
    QTest::newRow("??? is À and two strays")        << QByteArray("???")       << QByteArray("\xC3\x80\x80\x80") << true;
    // In the pattern C3 is followed by "?", so it stands alone, while in the name C3 80 is a
    // single character that cannot be split between them.
    QTest::newRow("a stray byte is not a part")     << QByteArray("\xC3?")     << QByteArray("\xC3\x80")         << false;
    // The name's last byte equals the pattern's, so comparing bytes from the end is not enough:
    // this 80 belongs to À.
    QTest::newRow("an ending inside a character")   << QByteArray("*\x80")     << QByteArray("\xC3\x80")         << false;
    // Here the star takes À and the last 80 is a stray of its own.
    QTest::newRow("an ending of stray bytes")       << QByteArray("*\x80")     << QByteArray("\xC3\x80\x80")     << true;
    QTest::newRow("letters beyond ASCII keep case") << QByteArray("*\xC3\xA9") << QByteArray("\xC3\x89")         << false;
    // "@" is 0x40 and "`" is 0x60, the same distance apart as "A" and "a", so folding by that bit
    // alone would wrongly match them.
    QTest::newRow("folding is of letters only")     << QByteArray("*@")        << QByteArray("`")                << false;
    // clang-format on
  }
  void patternMatches() {
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, name);
    QFETCH(bool, matches);
    QCOMPARE(files::Matches(pattern.toStdString(), name.toStdString()), matches);
    // A file list's pattern, which checks endings on their own, agrees.
    QCOMPARE(files::MatchesAny(files::SplitPattern(pattern.toStdString()), name.toStdString()), matches);
  }

  void patternListIsSplitAndTrimmed() {
    // Five pieces come from the semicolons; the empty one and the blank one are dropped, leaving
    // three.
    const auto patterns = files::SplitPattern("  *.bmp ;*.GIF;; ;  a?.jpg  ");
    QCOMPARE(patterns.size(), std::size_t(3));
    for (const char* name : {"x.bmp", "y.gif", "ab.jpg"}) QVERIFY2(files::MatchesAny(patterns, name), name);
    // Only patterns are trimmed: the space ending "x.bmp " still counts.
    for (const char* name : {"x.bmp ", "y.gif.", "abc.jpg", "z.wmf"})
      QVERIFY2(!files::MatchesAny(patterns, name), name);
    // A list with no patterns left takes every name, and "*.*" takes even a name without a dot.
    for (const char* all : {"", " ; ", "*.*"})
      QVERIFY(files::MatchesAny(files::SplitPattern(all), "no-ending"));
  }

  // ---- the order of names ------------------------------------------------------

  void namesSortFoldedThenByBytes_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("letters without regard to case")
        << QStringList{"b", "B", "a", "A"} << QStringList{"A", "a", "B", "b"};
    // "[" is 0x5B and "_" is 0x5F, between the two cases. Folded down, B becomes 0x62 and follows
    // a; folded up, both letters would come before the marks.
    QTest::newRow("letters fold down, past the marks between the cases")
        << QStringList{"B", "_", "a", "["} << QStringList{"[", "_", "a", "B"};
    // É and é fold alike, so their bytes decide: C3 89 comes before C3 A9.
    QTest::newRow("beyond ASCII by Unicode's folding")
        << QStringList{"é", "f", "É", "e"} << QStringList{"e", "f", "É", "é"};
    QTest::newRow("ASCII and others together")
        << QStringList{"ä.bmp", "Z.bmp", "a.bmp", "Ä.bmp"} << QStringList{"a.bmp", "Z.bmp", "Ä.bmp", "ä.bmp"};
  }
  void namesSortFoldedThenByBytes() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    Names list;
    for (const QString& name : names) list.push_back(name.toStdString());
    files::SortNames(list);
    QStringList got;
    for (const std::string& name : list) got << QString::fromStdString(name);
    QCOMPARE(got, sorted);
  }

  // ---- paths for the lists -------------------------------------------------------

  void normalise_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("normal");  // "@" for the working folder
    QTest::newRow("the working folder") << "."
                                        << "@";
    QTest::newRow("a bare name") << "a"
                                 << "@/a";
    // The temporary folder is empty, so "a" cancels against ".." without having to exist.
    QTest::newRow("up and down") << "a/../b/./c/"
                                 << "@/b/c";
    QTest::newRow("doubled separators") << "//x///y//"
                                        << "/x/y";
    QTest::newRow("above the root") << "/../.."
                                    << "/";
  }
  void normalise() {
    QFETCH(QString, path);
    QFETCH(QString, normal);
    QTemporaryDir dir;
    // The temporary path may pass through a symbolic link, so expected values are built from its
    // resolved form.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    InFolder in(folder);
    QCOMPARE(QString::fromStdString(files::Normalise(path.toStdString())), normal.replace("@", folder));
  }

  // The lists take a removed working folder where the rest of the program
  // does: at the path it had, whose nearest remaining ancestor they show.
  void removedWorkingFolderKeepsItsPath() {
    QTemporaryDir dir;
    const QString parent = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QDir().mkpath(parent + "/gone/deeper"));
    InFolder in(parent + "/gone/deeper");
    // rmdir removes only empty folders, so the inner one must go first.
    QVERIFY(QDir(parent).rmdir("gone/deeper") && QDir(parent).rmdir("gone"));
    QCOMPARE(QString::fromStdString(files::Normalise("a")), parent + "/gone/deeper/a");
    QCOMPARE(QString::fromStdString(files::NearestFolder(".")), parent);
  }

  void nearestFolder() {
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QDir(root).mkpath("a/b"));
    QCOMPARE(QString::fromStdString(files::NearestFolder((root + "/a/b").toStdString())), root + "/a/b");
    // Both x and y are missing, so the search climbs two levels.
    QCOMPARE(QString::fromStdString(files::NearestFolder((root + "/a/x/y").toStdString())), root + "/a");
    // Opening for writing creates the file; an existing path that is no folder must also give its
    // parent.
    QFile file(root + "/a/file");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(QString::fromStdString(files::NearestFolder((root + "/a/file").toStdString())), root + "/a");
    QCOMPARE(files::NearestFolder("/no such folder at all/x"), std::string("/"));
  }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
