// The lowest layer on its own: what a UTF-8 character is.
#include <QtTest>
#include <string>

#include "core/error.h"
#include "core/strings.h"

namespace {

std::string Std(const QByteArray& bytes) { return bytes.toStdString(); }

}  // namespace

class TestCore : public QObject {
  Q_OBJECT

 private slots:
  // ---- UTF-8 ---------------------------------------------------------------

  void utf8Characters_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("first");         // Utf8Length at the first byte
    QTest::addColumn<int>("characters");    // Len
    QTest::addColumn<QByteArray>("valid");  // ValidUtf8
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
    QTest::newRow("overlong C0 AF")             << QByteArray("\xC0\xAF")             << 0 << 2 << bad + bad;
    QTest::newRow("overlong C1 BF")             << QByteArray("\xC1\xBF")             << 0 << 2 << bad + bad;
    QTest::newRow("overlong E0 80 AF")          << QByteArray("\xE0\x80\xAF")         << 0 << 3 << bad + bad + bad;
    QTest::newRow("overlong E0 9F BF")          << QByteArray("\xE0\x9F\xBF")         << 0 << 3 << bad + bad + bad;
    QTest::newRow("overlong F0 8F BF BF")       << QByteArray("\xF0\x8F\xBF\xBF")     << 0 << 4 << bad + bad + bad + bad;
    QTest::newRow("surrogate ED A0 80")         << QByteArray("\xED\xA0\x80")         << 0 << 3 << bad + bad + bad;
    QTest::newRow("surrogate ED BF BF")         << QByteArray("\xED\xBF\xBF")         << 0 << 3 << bad + bad + bad;
    QTest::newRow("U+110000, past the last")    << QByteArray("\xF4\x90\x80\x80")     << 0 << 4 << bad + bad + bad + bad;
    QTest::newRow("lead F5")                    << QByteArray("\xF5\x80\x80\x80")     << 0 << 4 << bad + bad + bad + bad;
    QTest::newRow("byte FF")                    << QByteArray("\xFF")                 << 0 << 1 << bad;
    QTest::newRow("cut by the end, three")      << QByteArray("\xE3\x81")             << 0 << 2 << bad + bad;
    QTest::newRow("cut by the end, four")       << QByteArray("\xF0\x9F\x98")         << 0 << 3 << bad + bad + bad;
    QTest::newRow("cut by a letter")            << QByteArray("\xC3" "A")             << 0 << 2 << bad + "A";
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
    QCOMPARE(core::NextCharacter(s, 0), std::size_t(first == 0 ? 1 : first));
    QCOMPARE(int(core::Len(s)), characters);
    QCOMPARE(QByteArray::fromStdString(core::ValidUtf8(s)), valid);
    QCOMPARE(QByteArray::fromStdString(core::DisplayName("/" + s)), "/" + valid);
  }

  void leftAndRightCountTheSameCharacters() {
    const std::string s = "\xC3\x80\x80z";  // À, a stray byte, z
    QCOMPARE(core::Left(s, 1), std::string("\xC3\x80"));
    QCOMPARE(core::Left(s, 2), std::string("\xC3\x80\x80"));
    QCOMPARE(core::Right(s, 2), std::string("\x80z"));
    QCOMPARE(core::Right(s, 3), s);
  }

  void foldAsciiFoldsLettersOnly() {
    std::string s = "AZaz@[`{\xC1\xE1";
    for (char& c : s) c = core::FoldAscii(c);
    QCOMPARE(s, std::string("azaz@[`{\xC1\xE1"));
  }
};

QTEST_GUILESS_MAIN(TestCore)
#include "test_core.moc"
