// What the program carries besides its code: the Windows resource script,
// compiled with the MinGW resource compiler and read back (version strings,
// translation, icon), and the help file placed beside the program.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <vector>

#include "common/filesystem.h"
#include "core/le.h"

namespace {

quint16 U16(const QByteArray& b, qsizetype at) { return core::Le16(b.constData(), std::size_t(at)); }
quint32 U32(const QByteArray& b, qsizetype at) { return core::Le32(b.constData(), std::size_t(at)); }
qsizetype Align4(qsizetype at) { return (at + 3) & ~qsizetype(3); }

// A UTF-16LE string ending in a zero character at `at`; moves `at` past it.
QString Utf16z(const QByteArray& b, qsizetype& at) {
  QString s;
  while (at + 1 < b.size() && U16(b, at) != 0) {
    s.append(QChar(U16(b, at)));
    at += 2;
  }
  at += 2;
  return s;
}

// One resource of a compiled .res file.
struct Resource {
  int type = 0;  // numeric types only: 3 icon, 14 icon group, 16 version
  int id = 0;
  QString name;  // when named by a string
  int language = 0;
  QByteArray data;
};

std::vector<Resource> ReadRes(const QByteArray& res) {
  std::vector<Resource> out;
  qsizetype at = 0;
  while (at + 8 <= res.size()) {
    const quint32 dataSize = U32(res, at), headerSize = U32(res, at + 4);
    Resource r;
    qsizetype p = at + 8;
    if (U16(res, p) == 0xFFFF) {
      r.type = U16(res, p + 2);
      p += 4;
    } else {
      Utf16z(res, p);
    }
    if (U16(res, p) == 0xFFFF) {
      r.id = U16(res, p + 2);
      p += 4;
    } else {
      r.name = Utf16z(res, p);
    }
    r.language = U16(res, at + headerSize - 10);
    r.data = res.mid(at + headerSize, dataSize);
    if (dataSize > 0) out.push_back(r);
    at = Align4(at + headerSize + dataSize);
  }
  return out;
}

// A node of a version resource: key, value and children.
struct VersionNode {
  QString key;
  bool text = false;
  QByteArray value;
  std::vector<VersionNode> children;
  QString Text() const {
    QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(value.constData()), value.size() / 2);
    while (s.endsWith(QChar(0))) s.chop(1);
    return s;
  }
  const VersionNode* Child(const QString& name) const {
    for (const VersionNode& c : children)
      if (c.key == name) return &c;
    return nullptr;
  }
};

VersionNode ReadVersionNode(const QByteArray& b, qsizetype at) {
  VersionNode n;
  const qsizetype end = at + U16(b, at);
  const quint16 valueLength = U16(b, at + 2);
  n.text = U16(b, at + 4) == 1;
  qsizetype p = at + 6;
  n.key = Utf16z(b, p);
  p = Align4(p);
  const qsizetype valueBytes = n.text ? valueLength * 2 : valueLength;
  n.value = b.mid(p, valueBytes);
  p = Align4(p + valueBytes);
  while (p + 6 <= end) {
    const quint16 length = U16(b, p);
    if (length == 0) break;
    n.children.push_back(ReadVersionNode(b, p));
    p = Align4(p + length);
  }
  return n;
}

const Resource* Find(const std::vector<Resource>& all, int type) {
  for (const Resource& r : all)
    if (r.type == type) return &r;
  return nullptr;
}

}  // namespace

class TestHelpResources : public QObject {
  Q_OBJECT

 private slots:
  void resourceScriptCompilesWithVersionAndIcon() {
    const QString windres = QStringLiteral(TARVEL_WINDRES);
    // The Windows cross tools are not part of `make test`'s set-up; CI
    // installs them (scripts/packages/windows.txt), so there this runs.
    if (!QFile::exists(windres))
      QSKIP("i686-w64-mingw32-windres is missing (Debian package binutils-mingw-w64-i686)");
    QTemporaryDir dir;
    const QString res = dir.filePath("tarvel.res");
    QProcess compiler;
    // The build's own compiler preprocesses the script, as a C compiler would.
    compiler.start(windres, {"--preprocessor=" TARVEL_CXX, "--preprocessor-arg=-E", "--preprocessor-arg=-xc",
                             "--preprocessor-arg=-DRC_INVOKED", "-I", TARVEL_GENERATED_DIR, "-O", "res", "-i",
                             TARVEL_RESOURCE_SCRIPT, "-o", res});
    QVERIFY(compiler.waitForFinished(120000));
    QVERIFY2(compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0,
             compiler.readAllStandardError().constData());

    const std::vector<Resource> all = ReadRes(testing::ReadBytes(res));
    for (const Resource& r : all) QCOMPARE(r.language, 0x0411);

    const Resource* version = Find(all, 16);
    QVERIFY(version);
    const VersionNode root = ReadVersionNode(version->data, 0);
    QCOMPARE(root.key, QStringLiteral("VS_VERSION_INFO"));
    QCOMPARE(U32(root.value, 0), 0xFEEF04BDu);   // the fixed part's signature
    QCOMPARE(U32(root.value, 8), 0x00010000u);   // file version 1.0
    QCOMPARE(U32(root.value, 16), 0x00010000u);  // product version 1.0

    const VersionNode* strings = root.Child("StringFileInfo");
    QVERIFY(strings);
    const VersionNode* table = strings->Child("041104B0");
    QVERIFY(table);
    std::map<QString, QString> values;
    for (const VersionNode& v : table->children) {
      QVERIFY(v.text);
      values[v.key] = v.Text();
    }
    const std::map<QString, QString> expected{{"FileVersion", "1.00"},
                                              {"ProductVersion", "1.00"},
                                              {"ProductName", "Tarvel"},
                                              {"InternalName", "tarvel"},
                                              {"OriginalFilename", "tarvel.exe"}};
    QCOMPARE(values, expected);

    const VersionNode* vars = root.Child("VarFileInfo");
    QVERIFY(vars && vars->Child("Translation"));
    const QByteArray translation = vars->Child("Translation")->value;
    QCOMPARE(translation.size(), 4);
    QCOMPARE(U16(translation, 0), quint16(0x0411));
    QCOMPARE(U16(translation, 2), quint16(1200));

    // The icon group names one icon, which holds the window icon's image.
    const Resource* group = Find(all, 14);
    QVERIFY(group);
    QCOMPARE(U16(group->data, 4), quint16(1));
    const int iconId = U16(group->data, 6 + 12);
    const QByteArray ico = testing::ReadBytes(TARVEL_SOURCE_DIR "/resources/tarvel.ico");
    const QByteArray image = ico.mid(U32(ico, 6 + 12), U32(ico, 6 + 8));
    bool found = false;
    for (const Resource& r : all)
      if (r.type == 3 && r.id == iconId) found = r.data == image;
    QVERIFY(found);
  }

  void helpFileBesideProgram() {
    const QByteArray beside = testing::ReadBytes(TARVEL_BINARY_DIR "/tarvel.hlp");
    QVERIFY(!beside.isEmpty());
    QCOMPARE(beside, testing::ReadBytes(TARVEL_SOURCE_DIR "/resources/tarvel.hlp"));
  }
};

QTEST_GUILESS_MAIN(TestHelpResources)
#include "test_help_resources.moc"
