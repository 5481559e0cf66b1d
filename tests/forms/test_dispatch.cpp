// The event dispatch: what the lower layers keep lasts for one event, the
// picture a pick reads twice among it.
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "common/testing.h"
#include "forms/dispatch.h"
#include "picture/load.h"
#include "picture/picture.h"

using picture::LoadPicture;
using picture::Picture;

class TestDispatch : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

 private slots:
  void initTestCase() { QVERIFY(dir.isValid()); }

  void sameFileTwiceInOneEventIsDecodedOnce() {
    testing::WriteImage(dir.filePath("twice.bmp"), testing::Pattern(9, 9), "bmp");
    const std::string path = dir.filePath("twice.bmp").toStdString();
    Picture a, b, c;
    forms::Raise([&] {
      a = LoadPicture(path);
      b = LoadPicture(path);
      // The second load took it over: a third reads the file again.
      c = LoadPicture(path);
    });
    QCOMPARE(a.Image().constBits(), b.Image().constBits());
    QVERIFY(c.Image().constBits() != a.Image().constBits());
    // What the third kept went when its event ended: the same file, as it
    // was, is read afresh.
    const Picture d = LoadPicture(path);
    QVERIFY(d.Image().constBits() != c.Image().constBits());
    // And an event takes nothing kept from before it: that load, outside
    // any event, kept its picture too.
    Picture e;
    forms::Raise([&] { e = LoadPicture(path); });
    QVERIFY(e.Image().constBits() != d.Image().constBits());
  }
};

QTEST_MAIN(TestDispatch)
#include "test_dispatch.moc"
