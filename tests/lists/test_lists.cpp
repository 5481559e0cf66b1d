// The drive, folder and file lists on real widgets over real folders: what
// they show, the events they raise and in which order, names that are not
// UTF-8, and folders that cannot be read or vanish while shown.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <fstream>
#include <memory>

#include "common/control_driver.h"
#include "common/testing.h"
#include "core/error.h"
#include "files/folder.h"
#include "files/pattern.h"
#include "files/volumes.h"
#include "forms/access.h"
#include "forms/app.h"
#include "forms/drivelist.h"
#include "forms/filelist.h"
#include "forms/folderlist.h"
#include "forms/form.h"
#include "forms/listview.h"
#include "mainwin/tarvel.h"
#include "picture/load.h"
#include "picture/picture.h"

using forms::Kind;

namespace {

// The names a picture list shows, in its order.
using NameList = std::vector<std::string>;

const forms::FormDesc& ListsForm() {
  static const forms::FormDesc form{
      .name = "lists",
      .caption = "lists",
      .clientWidth = 6165,
      .clientHeight = 5400,
      .clientLeft = 0,
      .clientTop = 0,
      .backColor = 0xC0C0C0,
      .controls =
          {
              {.kind = Kind::DriveList,
               .name = "Drive1",
               .left = 120,
               .top = 120,
               .width = 2535,
               .height = 300,
               .tabIndex = 0},
              {.kind = Kind::FolderList,
               .name = "Dir1",
               .left = 120,
               .top = 480,
               .width = 2535,
               .height = 1770,
               .tabIndex = 1},
              {.kind = Kind::FileList,
               .name = "File1",
               .left = 2760,
               .top = 480,
               .width = 3255,
               .height = 1710,
               .tabIndex = 2,
               .pattern = "*.bmp;*.wmf;*.gif;*.jpg"},
          },
      .menu = {},
  };
  return form;
}

// The form with its three lists, opened on the working folder.
struct Window {
  forms::Form form{ListsForm()};
  forms::DriveList& drives = form.Drives("Drive1");
  forms::FolderList& folders = form.Folders("Dir1");
  forms::FileList& files = form.Files("File1");

  Window() {
    form.Show();
    if (!QTest::qWaitForWindowExposed(forms::detail::WindowOf(form))) qWarning("the window was not exposed");
  }
};

// The window with its drive list wired as the main window wires it: a drive
// chosen opens its root in the folder list. Records each drive changed to.
struct DriveWindow : Window {
  QStringList changes;
  QComboBox* box = qobject_cast<QComboBox*>(forms::detail::WidgetOf(drives));
  DriveWindow() {
    drives.Change = [this] {
      changes << QString::fromStdString(drives.Drive());
      folders.SetPath(drives.Drive());
    };
  }
};

void Touch(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  QVERIFY2(fd >= 0, path.constData());
  ::close(fd);
}

QByteArray BitmapBytes(int width, int height) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  testing::Pattern(width, height).save(&buffer, "bmp");
  return bytes;
}

// The row's text as the list shows it.
QString ShownText(forms::Control& list, int row) {
  return testing::ListView(list)->model()->index(row, 0).data().toString();
}

QIcon RowIcon(forms::Control& list, int row) {
  return testing::ListView(list)->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
}

void WriteBitmap(const QByteArray& path) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  const QByteArray bytes = BitmapBytes(12, 10);
  out.write(bytes.constData(), bytes.size());
}

// Opens a subfolder shown in the window's folder list as a user does: a
// click on its row, then Enter.
void OpenRow(forms::FolderList& folders, const std::string& path) {
  const int row = testing::RowOf(folders.Entries(), path);
  QVERIFY2(row >= 0, path.c_str());
  testing::ClickRow(folders, row);
  testing::PressKey(folders, Qt::Key_Return);
}

// The paths of `path`'s ancestors and of the folder itself, from the root.
std::vector<std::string> Ancestry(const std::string& path) {
  std::vector<std::string> rows{"/"};
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    rows.push_back(path.substr(0, at));
  if (path != "/") rows.push_back(path);
  return rows;
}

// The main window, shown, counting the picture list's Click and the folder
// list's Change as they reach its handlers.
struct CountingWindow {
  mainwin::tarvel w;
  int clicks = 0, folderChanges = 0;
  CountingWindow() {
    w.Show();
    if (!QTest::qWaitForWindowExposed(forms::detail::WindowOf(w.Form())))
      qWarning("the window was not exposed");
    w.File1.Click = [this] {
      ++clicks;
      w.File1_Click();
    };
    w.Dir1.Change = [this] {
      ++folderChanges;
      w.Dir1_Change();
    };
  }
};

// How long a change made by another program may take to show: about a
// second, with room for a machine that is busy.
constexpr int kShowsWithinMs = 5000;

}  // namespace

class TestLists : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::ScratchFolder> scratch;
  QString root;  // the temporary folder, the working folder of each test

  std::string Sub(const QString& name) const { return (root + "/" + name).toStdString(); }
  QByteArray Bytes(const QString& name) const { return (root + "/" + name).toLocal8Bit(); }

  // Mounts, as the drive list reads them: the root and a real file system on
  // a device of its own at each of `volumes` (folders made in the temporary
  // folder).
  void Mount(const QStringList& volumes) {
    std::ofstream table(Sub("mountinfo"));
    table << "28 1 254:0 / / rw - ext4 /dev/vda rw\n";
    int id = 30;
    for (const QString& v : volumes) {
      QDir(root).mkpath(v);
      table << id << " 28 8:" << id << " / " << Sub(v) << " rw - ext4 /dev/sd" << char('a' + id - 30)
            << "1 rw\n";
      ++id;
    }
    files::detail::SetMountTable(Sub("mountinfo"));
  }

 private slots:
  void initTestCase() { forms::InitToolkit(); }

  void init() {
    scratch = std::make_unique<testing::ScratchFolder>();
    root = scratch->Path();
  }

  void cleanup() {
    files::detail::SetMountTable("");
    scratch.reset();
  }

  // Runs first: no list has been painted before it in this process.
  void iconsLookedUpOnceAfterFirstPaint() {
    QVERIFY(QDir(root).mkdir("sub"));
    forms::Form first{ListsForm()};
    forms::FolderList& folders = first.Folders("Dir1");
    // Before the window is painted, a clear stand-in of the same size.
    const QIcon before = RowIcon(folders, 0);
    const int size = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    QCOMPARE(before.availableSizes(), QList<QSize>{QSize(size, size)});
    QCOMPARE(before.pixmap(size).toImage().pixelColor(size / 2, size / 2).alpha(), 0);
    first.Show();
    QVERIFY(QTest::qWaitForWindowExposed(forms::detail::WindowOf(first)));
    QTRY_VERIFY(RowIcon(folders, 0).cacheKey() != before.cacheKey());
    // The style's own icons (the desktop's theme where it has one), the same
    // for every list of every window.
    const QIcon open = RowIcon(folders, 0);
    QCOMPARE(open.pixmap(size).toImage(),
             QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(size).toImage());
    const int closed = testing::RowOf(folders.Entries(), Sub("sub"));
    QCOMPARE(RowIcon(folders, closed).pixmap(size).toImage(),
             QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon).pixmap(size).toImage());
    forms::Form second{ListsForm()};
    QCOMPARE(RowIcon(second.Folders("Dir1"), 0).cacheKey(), open.cacheKey());
    auto* box = qobject_cast<QComboBox*>(forms::detail::WidgetOf(first.Drives("Drive1")));
    auto* otherBox = qobject_cast<QComboBox*>(forms::detail::WidgetOf(second.Drives("Drive1")));
    QCOMPARE(otherBox->itemIcon(0).cacheKey(), box->itemIcon(0).cacheKey());
    QCOMPARE(box->itemIcon(0).pixmap(size).toImage(),
             QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(size).toImage());
  }

  // ---- the file list: what it shows ----------------------------------------

  void patternPicksRegularFiles_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<NameList>("listed");
    QTest::newRow("lower case matches upper") << "*.jpg" << NameList{"a.jpg", "B.JPG", "link.jpg"};
    QTest::newRow("upper case matches lower") << "*.JPG" << NameList{"a.jpg", "B.JPG", "link.jpg"};
    QTest::newRow("the picture list's four")
        << "*.bmp;*.wmf;*.gif;*.jpg" << NameList{"a.jpg", "B.JPG", "d.gif", "f.wmf", "link.jpg"};
    QTest::newRow("spaces around patterns") << " *.gif ; *.WMF " << NameList{"d.gif", "f.wmf"};
    QTest::newRow("*.* is every file")
        << "*.*" << NameList{"a.jpg", "B.JPG",     "c.Jpeg",   "d.gif", "e.bmp.txt",
                             "f.wmf", "g.JPG.bak", "link.jpg", "noext"};
    QTest::newRow("? is one character") << "?.gif" << NameList{"d.gif"};
    QTest::newRow("?? needs two") << "??.gif" << NameList{};
    QTest::newRow("? inside the ending") << "*.jp?" << NameList{"a.jpg", "B.JPG", "link.jpg"};
    QTest::newRow("star in the middle") << "*.*.*" << NameList{"e.bmp.txt", "g.JPG.bak"};
    QTest::newRow("only the last extension") << "*.bmp" << NameList{};
    QTest::newRow("a leading name") << "a*" << NameList{"a.jpg"};
    QTest::newRow("a whole name") << "NOEXT" << NameList{"noext"};
  }

  void patternPicksRegularFiles() {
    QFETCH(QString, pattern);
    QFETCH(NameList, listed);
    for (const char* name : {"a.jpg", "B.JPG", "c.Jpeg", "d.gif", "e.bmp.txt", "f.wmf", "g.JPG.bak", "noext",
                             ".hidden.jpg", ".JPG"})
      Touch(Bytes(name));
    QVERIFY(QDir(root).mkdir("folder.jpg"));
    QVERIFY(::symlink("a.jpg", Bytes("link.jpg")) == 0);             // a link to a file counts
    QVERIFY(::symlink("folder.jpg", Bytes("folderlink.jpg")) == 0);  // a link to a folder does not
    QVERIFY(::symlink("missing.jpg", Bytes("dangling.jpg")) == 0);   // nor a link to nothing
    QVERIFY(::mkfifo(Bytes("pipe.jpg").constData(), 0644) == 0);     // nor a pipe

    Window w;
    w.files.SetPattern(pattern.toStdString());
    QCOMPARE(testing::Names(w.files), listed);
    QCOMPARE(w.files.Pattern(), pattern.toStdString());
  }

  void namesSortWithoutRegardToCase() {
    // Letters beyond ASCII fold too: "Élan" comes after "éclair", though
    // its bytes come first. Names that fold alike keep an order (by bytes).
    for (const char* name : {"banana.jpg", "apple.jpg", "Cherry.jpg", "Apple.jpg", "Élan.jpg", "éclair.jpg",
                             "Zebra.jpg", "10.jpg", "9.jpg", "_x.jpg"})
      Touch(Bytes(QString::fromUtf8(name)));
    Window w;
    QCOMPARE(testing::Names(w.files),
             (NameList{"10.jpg", "9.jpg", "_x.jpg", "Apple.jpg", "apple.jpg", "banana.jpg", "Cherry.jpg",
                       "Zebra.jpg", "éclair.jpg", "Élan.jpg"}));
  }

  // ---- the file list: selection and its events -----------------------------

  void keysRaiseKeyDownBeforeClick() {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) Touch(Bytes(name));
    Window w;
    QStringList events;
    w.files.KeyDown = [&](int code, int shift) {
      events
          << QString("key %1 %2 [%3]").arg(code).arg(shift).arg(QString::fromStdString(w.files.FileName()));
    };
    w.files.Click = [&] { events << "click [" + QString::fromStdString(w.files.FileName()) + "]"; };
    QCOMPARE(w.files.FileName(), std::string());
    QCOMPARE(w.files.ListIndex(), -1);

    // Taking the focus selects nothing; the first Down selects the first row.
    w.files.SetFocus();
    QTRY_VERIFY(w.files.HasFocus());
    QCOMPARE(w.files.FileName(), std::string());
    QVERIFY(events.isEmpty());
    testing::PressKey(w.files, Qt::Key_Down);
    QCOMPARE(events, (QStringList{"key 40 0 []", "click [a.jpg]"}));
    events.clear();
    testing::PressKey(w.files, Qt::Key_Down);
    testing::PressKey(w.files, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(events, (QStringList{"key 40 0 [a.jpg]", "click [b.jpg]", "key 16 1 [b.jpg]", "key 35 1 [b.jpg]",
                                  "click [c.jpg]"}));
    events.clear();
    // A key that does not move the selection raises KeyDown alone.
    testing::PressKey(w.files, Qt::Key_Down);
    testing::PressKey(w.files, Qt::Key_Space, Qt::ControlModifier);  // would deselect in Qt's own list
    QCOMPARE(events, (QStringList{"key 40 0 [c.jpg]", "key 17 2 [c.jpg]", "key 32 2 [c.jpg]"}));
    QCOMPARE(w.files.FileName(), std::string("c.jpg"));
  }

  void mouseSelectionRaisesClick() {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) Touch(Bytes(name));
    Window w;
    QStringList clicks;
    w.files.Click = [&] { clicks << QString::fromStdString(w.files.FileName()); };
    testing::ClickRow(w.files, 1);
    QCOMPARE(clicks, QStringList{"b.jpg"});
    // The same row again picks it again, with Ctrl too, which never takes
    // the selection away.
    testing::ClickRow(w.files, 1);
    testing::ClickRow(w.files, 1, Qt::ControlModifier);
    QCOMPARE(clicks, (QStringList{"b.jpg", "b.jpg", "b.jpg"}));
    QCOMPARE(w.files.FileName(), std::string("b.jpg"));
    QCOMPARE(testing::ListView(w.files)->selectionModel()->selectedRows().size(), 1);
    testing::ClickRow(w.files, 2, Qt::ControlModifier);
    QCOMPARE(clicks, (QStringList{"b.jpg", "b.jpg", "b.jpg", "c.jpg"}));
    // A press below the last row is on no file.
    QTest::mouseClick(testing::ListView(w.files)->viewport(), Qt::LeftButton, {},
                      testing::RowRect(w.files, 2).center() + QPoint(0, 60));
    QCOMPARE(clicks.size(), 4);
    // Keys that leave the selection where it is raise no Click.
    testing::PressKey(w.files, Qt::Key_End);
    QCOMPARE(clicks.size(), 4);
    // Setting the index from the program raises Click as well.
    w.files.SetListIndex(0);
    QCOMPARE(clicks, (QStringList{"b.jpg", "b.jpg", "b.jpg", "c.jpg", "a.jpg"}));
    QCOMPARE(w.files.ListIndex(), 0);
  }

  void settingPathAlwaysReadsAgain() {
    Touch(Bytes("a.jpg"));
    Window w;
    int clicks = 0;
    w.files.Click = [&] { ++clicks; };
    w.files.SetListIndex(0);
    QCOMPARE(clicks, 1);
    Touch(Bytes("b.gif"));
    w.files.SetPath(root.toStdString());  // the path it already has
    QCOMPARE(testing::Names(w.files), (NameList{"a.jpg", "b.gif"}));
    QCOMPARE(w.files.FileName(), std::string());
    QCOMPARE(w.files.ListIndex(), -1);
    QCOMPARE(testing::ListView(w.files)->selectionModel()->selectedRows().size(), 0);
    QCOMPARE(clicks, 1);
    // Relative paths and trailing separators name the same folder.
    QDir(root).mkdir("sub");
    Touch(Bytes("sub/c.bmp"));
    w.files.SetPath("sub/");
    QCOMPARE(w.files.Path(), Sub("sub"));
    QCOMPARE(testing::Names(w.files), NameList{"c.bmp"});
  }

  // ---- names that are not UTF-8 --------------------------------------------

  void nameNotUtf8IsListedAndOpens() {
    const QByteArray name("caf\xE9.bmp");  // Latin-1
    {
      std::ofstream out((root.toLocal8Bit() + "/" + name).toStdString(), std::ios::binary);
      const QByteArray bytes = BitmapBytes(12, 10);
      out.write(bytes.constData(), bytes.size());
    }
    const QByteArray folder("d\xFCr");
    QVERIFY(::mkdir((root.toLocal8Bit() + "/" + folder).constData(), 0755) == 0);
    Window w;
    QCOMPARE(w.files.ListCount(), 1);
    QCOMPARE(ShownText(w.files, 0), QString("caf") + QChar(QChar::ReplacementCharacter) + ".bmp");
    w.files.SetListIndex(0);
    QCOMPARE(QByteArray::fromStdString(w.files.FileName()), name);
    const picture::Picture picture = picture::LoadPicture(w.folders.Path() + "/" + w.files.FileName());
    QCOMPARE(picture.Width(), 12);

    // A folder so named is listed too and opens by its bytes.
    const std::string path = w.folders.Path() + "/" + folder.toStdString();
    const int row = testing::RowOf(w.folders.Entries(), path);
    QVERIFY(row >= 0);
    QVERIFY(ShownText(w.folders, row).contains(QChar::ReplacementCharacter));
    w.folders.SetPath(path);
    QCOMPARE(w.folders.Path(), path);
  }

  // ---- the folder list -----------------------------------------------------

  void folderListShowsAncestorsAndSubfolders() {
    for (const char* name : {"zeta", "Beta", "alpha", ".git", "alpha/inner"})
      QVERIFY(QDir(root).mkpath(name));
    Touch(Bytes("file.jpg"));
    QVERIFY(::symlink("zeta", Bytes("gamma")) == 0);      // a link to a folder is a folder
    QVERIFY(::symlink("file.jpg", Bytes("delta")) == 0);  // a link to a file is not
    Window w;
    const std::string top = root.toStdString();
    QCOMPARE(w.folders.Path(), top);
    std::vector<std::string> expected = Ancestry(top);
    for (const char* name : {"alpha", "Beta", "gamma", "zeta"}) expected.push_back(Sub(name));
    QCOMPARE(w.folders.Entries(), expected);
    // The open folder is the current row.
    QCOMPARE(testing::ListView(w.folders)->currentIndex().row(), int(Ancestry(top).size()) - 1);

    w.folders.SetPath("/");
    QCOMPARE(w.folders.Path(), std::string("/"));
    QCOMPARE(w.folders.Entries().front(), std::string("/"));
    QVERIFY(testing::RowOf(w.folders.Entries(), "/proc") > 0);
  }

  void setPathRaisesChangeOnlyWhenThePathChanges() {
    QVERIFY(QDir(root).mkpath("a/b"));
    Window w;
    QStringList changes;
    w.folders.Change = [&] { changes << QString::fromStdString(w.folders.Path()); };
    w.folders.SetPath("a/b");
    QCOMPARE(changes, QStringList{root + "/a/b"});
    QVERIFY(QDir(root).mkpath("a/b/new"));
    w.folders.SetPath(root.toStdString() + "/a/./b/");  // the same folder, written otherwise
    QCOMPARE(changes.size(), 1);
    QCOMPARE(w.folders.Entries().back(), Sub("a/b/new"));  // read again all the same
    w.folders.SetPath("a/b/..");                           // relative to the working folder
    QCOMPARE(changes, (QStringList{root + "/a/b", root + "/a"}));
    QVERIFY(QDir(root).mkpath("a/later"));
    w.folders.Refresh();
    QCOMPARE(changes.size(), 2);
    QCOMPARE(w.folders.Entries().back(), Sub("a/later"));
  }

  void folderOpensOnEnterAndDoubleClick() {
    QVERIFY(QDir(root).mkpath("one/two"));
    Window w;
    QStringList changes;
    w.folders.Change = [&] { changes << QString::fromStdString(w.folders.Path()); };
    // A click only moves the highlight; Enter opens the folder under it.
    testing::ClickRow(w.folders, testing::RowOf(w.folders.Entries(), Sub("one")));
    QVERIFY(changes.isEmpty());
    testing::PressKey(w.folders, Qt::Key_Return);
    QCOMPARE(changes, QStringList{root + "/one"});
    // Down moves the highlight to the subfolder, Enter on the keypad opens it.
    testing::PressKey(w.folders, Qt::Key_Down);
    QCOMPARE(changes.size(), 1);
    testing::PressKey(w.folders, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(changes.last(), root + "/one/two");
    // A double click on an ancestor goes up to it: the press and release of
    // the first click, then the double click, as the window system sends them.
    const int row = testing::RowOf(w.folders.Entries(), root.toStdString());
    testing::ClickRow(w.folders, row);
    QCOMPARE(changes.size(), 2);
    QTest::mouseDClick(testing::ListView(w.folders)->viewport(), Qt::LeftButton, {},
                       testing::RowRect(w.folders, row).center());
    QCOMPARE(changes.last(), root);
    QCOMPARE(changes.size(), 3);
  }

  // ---- faults --------------------------------------------------------------

  void unreadableFolderKeepsTheLists() {
    Touch(Bytes("a.jpg"));
    QVERIFY(QDir(root).mkdir("locked"));
    Touch(Bytes("locked/inside.jpg"));
    ::chmod(Bytes("locked").constData(), 0);
    Window w;
    testing::ErrorRecorder errors;
    int changes = 0;
    w.folders.Change = [&] { ++changes; };
    const std::vector<std::string> entries = w.folders.Entries();
    {
      testing::Unprivileged asUser;
      for (auto set : {std::function<void()>([&] { w.files.SetPath(Sub("locked")); }),
                       std::function<void()>([&] { w.folders.SetPath(Sub("locked")); })}) {
        try {
          set();
          QFAIL("a folder that cannot be read was read");
        } catch (const core::Error& e) {
          QCOMPARE(e.File(), Sub("locked"));
          QVERIFY(QString::fromStdString(e.Cause()).contains("権限"));
          QVERIFY(QString::fromStdString(e.Message()).contains("フォルダーの読み込み"));
        }
      }
      // Opened by the user, the error is reported and the list stays.
      testing::ClickRow(w.folders, testing::RowOf(entries, Sub("locked")));
      testing::PressKey(w.folders, Qt::Key_Return);
    }
    ::chmod(Bytes("locked").constData(), 0755);
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QCOMPARE(errors.Errors()[0].File(), Sub("locked"));
    QCOMPARE(changes, 0);
    QCOMPARE(w.folders.Path(), root.toStdString());
    QCOMPARE(w.folders.Entries(), entries);
    QCOMPARE(testing::ListView(w.folders)->currentIndex().row(), testing::RowOf(entries, root.toStdString()));
    QCOMPARE(w.files.Path(), root.toStdString());
    QCOMPARE(testing::Names(w.files), NameList{"a.jpg"});
  }

  void unreadableWorkingFolderShowsItsAncestors() {
    QVERIFY(QDir(root).mkdir("locked"));
    QVERIFY(QDir::setCurrent(root + "/locked"));
    ::chmod(Bytes("locked").constData(), 0);
    std::vector<std::string> entries;
    int files = -1;
    {
      testing::Unprivileged asUser;
      Window w;
      entries = w.folders.Entries();
      files = w.files.ListCount();
      QCOMPARE(w.files.Path(), Sub("locked"));
    }
    ::chmod(Bytes("locked").constData(), 0755);
    QCOMPARE(entries, Ancestry(Sub("locked")));
    QCOMPARE(files, 0);
  }

  void folderRemovedWhileShown() {
    QVERIFY(QDir(root).mkpath("gone/child"));
    Touch(Bytes("gone/a.jpg"));
    Window w;
    w.folders.SetPath(Sub("gone"));
    w.files.SetPath(Sub("gone"));
    const std::vector<std::string> entries = w.folders.Entries();
    QVERIFY(QDir(root + "/gone").removeRecursively());
    QVERIFY_THROWS_EXCEPTION(core::Error, w.folders.Refresh());
    QVERIFY_THROWS_EXCEPTION(core::Error, w.files.SetPath(Sub("gone")));
    try {
      w.folders.SetPath(Sub("gone"));
      QFAIL("a removed folder was read");
    } catch (const core::Error& e) {
      QVERIFY(QString::fromStdString(e.Cause()).contains("見つかりません"));
    }
    QCOMPARE(w.folders.Path(), Sub("gone"));
    QCOMPARE(w.folders.Entries(), entries);
    QCOMPARE(testing::Names(w.files), NameList{"a.jpg"});
    // Its parent, still there, opens.
    w.folders.SetPath(Sub("gone/.."));
    QCOMPARE(w.folders.Path(), root.toStdString());
    // A file is no folder.
    Touch(Bytes("plain.jpg"));
    QVERIFY_THROWS_EXCEPTION(core::Error, w.folders.SetPath(Sub("plain.jpg")));
  }

  // ---- the drive list ------------------------------------------------------

  void driveListStartsOnTheWorkingFolder() {
    Window w;
    const std::vector<std::string> volumes = w.drives.Volumes();
    QVERIFY(!volumes.empty());
    QCOMPARE(volumes.front(), std::string("/"));
    for (const std::string& v : volumes)
      QVERIFY2(v.rfind("/proc", 0) != 0 && v.rfind("/sys", 0) != 0 && v.rfind("/dev", 0) != 0, v.c_str());
    // The current volume holds the working folder, and no listed volume
    // nearer to it does.
    const std::string cwd = root.toStdString(), drive = w.drives.Drive();
    auto holds = [&](const std::string& v) { return v == "/" || cwd == v || cwd.rfind(v + "/", 0) == 0; };
    QVERIFY(holds(drive));
    for (const std::string& v : volumes)
      if (holds(v)) QVERIFY2(v.size() <= drive.size(), v.c_str());
    QCOMPARE(files::VolumeRoot(cwd), drive);
    QCOMPARE(qobject_cast<QComboBox*>(forms::detail::WidgetOf(w.drives))->currentText(),
             QString::fromStdString(drive));
  }

  void mountTableKeepsRealFileSystems() {
    for (const char* name : {"usb", "my disk", "net", "ram", "kernel", "layers", "cg"})
      QVERIFY(QDir(root).mkdir(name));
    Touch(Bytes("hosts"));
    const std::string r = root.toStdString();
    {
      std::ofstream table(Sub("mountinfo"));
      table << "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
            << "22 28 0:21 / /proc rw - proc proc rw\n"
            << "30 28 8:17 / " << r << "/usb rw,nosuid shared:5 - vfat /dev/sdb1 rw\n"
            << "31 28 8:33 / " << r << "/my\\040disk rw - ext4 /dev/sdc1 rw\n"
            << "32 28 0:50 / " << r << "/net rw - nfs4 server:/export rw\n"
            << "33 28 0:51 / " << r << "/ram rw - tmpfs tmpfs rw\n"
            << "34 28 0:52 / " << r << "/kernel rw - sysfs sysfs rw\n"
            << "35 28 0:53 / " << r << "/layers rw - overlay overlay rw,lowerdir=/x\n"
            << "36 28 0:54 / " << r << "/cg rw - cgroup2 cgroup2 rw\n"
            << "37 28 254:0 /etc/hosts " << r << "/hosts rw - ext4 /dev/vda rw\n"
            << "38 28 8:49 / " << r << "/unplugged rw - ext4 /dev/sdd1 rw\n";
    }
    files::detail::SetMountTable(Sub("mountinfo"));
    QVERIFY(QDir::setCurrent(root + "/usb"));
    Window w;
    QCOMPARE(w.drives.Volumes(), (std::vector<std::string>{"/", r + "/my disk", r + "/net", r + "/usb"}));
    QCOMPARE(w.drives.Drive(), r + "/usb");
    QCOMPARE(files::VolumeRoot(r + "/my disk/photos"), r + "/my disk");
    QCOMPARE(files::VolumeRoot(r + "/usbstick"), std::string("/"));  // a name that only begins alike
  }

  // ---- names: shown so that they can be told apart, whole in tooltips -----

  void namesShownWholeInTooltips_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("tip");  // empty: no tooltip
    const QByteArray longName = QByteArray(60, 'a') + ".jpg";
    QTest::newRow("file, too long") << "files" << longName << QString(longName);
    QTest::newRow("file, short") << "files" << QByteArray("a.jpg") << QString();
    QTest::newRow("file, not UTF-8") << "files" << QByteArray("caf\xE9.jpg")
                                     << QString::fromUtf8("caf\uFFFD.jpg\ncaf\\xE9.jpg");
    QTest::newRow("file, a newline") << "files" << QByteArray("two\nlines.jpg")
                                     << QString::fromUtf8("two\u240Alines.jpg\ntwo\\nlines.jpg");
    QTest::newRow("file, a byte-order mark") << "files"
                                             << QByteArray(
                                                    "\xEF\xBB\xBF"
                                                    "bom.jpg")
                                             << QString::fromUtf8("\u27E8FEFF\u27E9bom.jpg\n\\uFEFFbom.jpg");
    QTest::newRow("folder, too long") << "folders" << QByteArray(60, 'f') << QString(QByteArray(60, 'f'));
    QTest::newRow("folder, short") << "folders" << QByteArray("f") << QString();
    QTest::newRow("drive, too long") << "drives" << QByteArray(60, 'd') << QString();  // tip: its whole path
    QTest::newRow("drive, short") << "drives" << QByteArray() << QString();            // the root
  }

  void namesShownWholeInTooltips() {
    QFETCH(QString, list);
    QFETCH(QByteArray, name);
    QFETCH(QString, tip);
    if (list == "files") Touch(Bytes("") + name);
    if (list == "folders") QVERIFY(::mkdir((Bytes("") + name).constData(), 0755) == 0);
    if (list == "drives") {
      if (name.isEmpty()) {
        QVERIFY(QDir::setCurrent("/"));
      } else {
        Mount({QString(name)});
        QVERIFY(QDir::setCurrent(root + "/" + name));
        tip = root + "/" + name;
      }
    }
    Window w;
    QWidget* target = forms::detail::WidgetOf(w.drives);
    QPoint at = target->rect().center();
    if (list != "drives") {
      forms::Control& control = list == "files" ? static_cast<forms::Control&>(w.files) : w.folders;
      const int row = list == "files" ? 0 : testing::RowOf(w.folders.Entries(), Sub("") + name.toStdString());
      QVERIFY(row >= 0);
      target = testing::ListView(control)->viewport();
      at = testing::RowRect(control, row).center();
    }
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &help);
    if (tip.isEmpty()) {
      QVERIFY(!QToolTip::isVisible());
    } else {
      QTRY_VERIFY(QToolTip::isVisible());
      QCOMPARE(QToolTip::text(), tip);
    }
    QToolTip::hideText();
  }

  // Names that the toolkit's own decoding, or the text's drawing, would show
  // alike: a leading byte-order mark (which decoding drops), a zero-width
  // space, a direction override, a stray byte beside the character it
  // stands for, a newline beside its symbol, a code beside the character.
  void namesThatWouldLookAlikeShowApart() {
    const QList<QByteArray> names{"rose.bmp",
                                  "\xEF\xBB\xBFrose.bmp",
                                  "ro\xE2\x80\x8Bse.bmp",
                                  "\xE2\x80\xAEpmb.esor",
                                  "caf\xEF\xBF\xBD.bmp",
                                  "caf\xE9.bmp",
                                  "a\nb.bmp",
                                  "a\xE2\x90\x8A"
                                  "b.bmp",
                                  "\xE2\x9F\xA8"
                                  "FEFF\xE2\x9F\xA9"
                                  "rose.bmp"};
    for (const QByteArray& name : names) Touch(Bytes("") + name);
    Window w;
    w.files.SetPattern("*.*");
    QCOMPARE(w.files.ListCount(), int(names.size()));
    QStringList shown;
    for (int row = 0; row < w.files.ListCount(); ++row) {
      const QString text = ShownText(w.files, row);
      QVERIFY2(!shown.contains(text), qPrintable(text));
      shown << text;
    }
    const int bom = testing::RowOf(w.files, "\xEF\xBB\xBFrose.bmp");
    QCOMPARE(ShownText(w.files, bom), QString::fromUtf8("\u27E8FEFF\u27E9rose.bmp"));
    QCOMPARE(ShownText(w.files, testing::RowOf(w.files, "rose.bmp")), QString("rose.bmp"));
  }

  void oddNamesListedPickedAndSavedNextTo_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a newline") << QByteArray("new\nline.bmp") << QString::fromUtf8("new\u240Aline.bmp");
    QTest::newRow("a tab") << QByteArray("tab\tbed.bmp") << QString::fromUtf8("tab\u2409bed.bmp");
    QTest::newRow("not UTF-8") << QByteArray("caf\xE9.bmp") << QString::fromUtf8("caf\uFFFD.bmp");
    QTest::newRow("255 bytes") << QByteArray(251, 'n') + ".bmp" << QString(QByteArray(251, 'n') + ".bmp");
    QTest::newRow("a leading dash") << QByteArray("-rf.bmp") << QString("-rf.bmp");
    QTest::newRow("a leading dash and space") << QByteArray("- x.bmp") << QString("- x.bmp");
  }

  void oddNamesListedPickedAndSavedNextTo() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    WriteBitmap(Bytes("") + name);
    WriteBitmap(Bytes("plain.bmp"));
    testing::ErrorRecorder errors;
    mainwin::tarvel w;
    w.Show();
    QVERIFY(QTest::qWaitForWindowExposed(forms::detail::WindowOf(w.Form())));
    QCOMPARE(w.File1.ListCount(), 2);
    const int row = testing::RowOf(w.File1, name.toStdString());
    QVERIFY(row >= 0);
    QCOMPARE(QByteArray::fromStdString(w.File1.List(row)), name);
    QCOMPARE(ShownText(w.File1, row), shown);
    testing::ClickRow(w.File1, row);
    QCOMPARE(QByteArray::fromStdString(w.File1.FileName()), name);
    QVERIFY(!w.Image1.Shown().IsEmpty());
    w.Command1.Press();
    w.Text1.SetText("odd.ico");
    w.Command3.Press();
    QVERIFY(errors.Errors().empty());
    QVERIFY(QFile::exists(root + "/odd.ico"));
    QCOMPARE(w.File2.ListCount(), 1);
  }

  // ---- folders that misbehave, in the real window ----------------------------

  void misbehavingFolderReportedListsOnOneThatExists_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("named");  // the folder the message names
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("shownAfter");
    // A folder removed while shown, then a subfolder opened, the folder itself
    // opened again (double click), a file clicked, a key pressed in the files.
    for (const char* action : {"open sub", "open shown", "click file", "key in files"})
      QTest::addRow("removed, %s", action) << action << "a/b"
                                           << "見つかりません"
                                           << "";
    QTest::newRow("removed, its parent left") << "open sub, parent left"
                                              << "a/b"
                                              << "見つかりません"
                                              << "a";
    QTest::newRow("a link to its own folder, opened past the limit")
        << "loop" << QString("spin/").repeated(41).chopped(1) << "循環"
        << QString("spin/").repeated(40).chopped(1);
  }

  void misbehavingFolderReportedListsOnOneThatExists() {
    QFETCH(QString, action);
    QFETCH(QString, named);
    QFETCH(QString, cause);
    QFETCH(QString, shownAfter);
    QVERIFY(QDir(root).mkpath("a/b/c"));
    WriteBitmap(Bytes("a/b/x.bmp"));
    QVERIFY(::symlink(".", Bytes("spin")) == 0);
    QVERIFY(::symlink("pong", Bytes("ping")) == 0);  // two links that point at each other
    QVERIFY(::symlink("ping", Bytes("pong")) == 0);
    mainwin::tarvel w;
    w.Show();
    QVERIFY(QTest::qWaitForWindowExposed(forms::detail::WindowOf(w.Form())));
    QCOMPARE(testing::RowOf(w.Dir1.Entries(), Sub("ping")), -1);
    QVERIFY(testing::RowOf(w.Dir1.Entries(), Sub("spin")) >= 0);
    testing::ErrorRecorder errors;
    const std::string after = shownAfter.isEmpty() ? root.toStdString() : Sub(shownAfter);
    if (action == "loop") {
      w.Dir1.SetPath(after);
      OpenRow(w.Dir1, after + "/spin");
    } else {
      w.Dir1.SetPath(Sub("a/b"));
      QCOMPARE(w.File1.ListCount(), 1);
      QVERIFY(action.endsWith("parent left") ? QDir(root + "/a/b").removeRecursively()
                                             : QDir(root + "/a").removeRecursively());
      if (action.startsWith("open sub")) OpenRow(w.Dir1, Sub("a/b/c"));
      if (action == "open shown") {
        // The first click, then the double click, as the window system sends them.
        const int row = testing::RowOf(w.Dir1.Entries(), Sub("a/b"));
        testing::ClickRow(w.Dir1, row);
        QTest::mouseDClick(testing::ListView(w.Dir1)->viewport(), Qt::LeftButton, {},
                           testing::RowRect(w.Dir1, row).center());
      }
      if (action == "click file") testing::ClickRow(w.File1, 0);
      if (action == "key in files") testing::PressKey(w.File1, Qt::Key_Down);
    }
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(errors.Errors()[0].File()), QString::fromStdString(Sub(named)));
    QVERIFY2(QString::fromStdString(errors.Errors()[0].Cause()).contains(cause),
             errors.Errors()[0].Cause().c_str());
    for (const std::string& shown : {w.Dir1.Path(), w.File1.Path(), w.File2.Path()}) QCOMPARE(shown, after);
    QVERIFY(QFileInfo(QString::fromStdString(after)).isDir());
    QCOMPARE(w.File1.FileName(), std::string());
  }

  // ---- the lists follow the folder shown ----------------------------------

  void listsFollowTheFolder_data() {
    QTest::addColumn<QString>("change");  // "add NAME", "remove NAME", "rename FROM TO"
    QTest::addColumn<NameList>("pictures");
    QTest::addColumn<NameList>("icons");
    QTest::addColumn<QString>("selected");  // the picture list's selection after
    // Before: a.bmp, b.bmp (picked), notes.txt, x.ico.
    // clang-format off
    QTest::newRow("picture added")          << "add c.jpg"            << NameList{"a.bmp", "b.bmp", "c.jpg"} << NameList{"x.ico"}          << "b.bmp";
    QTest::newRow("picture removed")        << "remove a.bmp"         << NameList{"b.bmp"}                   << NameList{"x.ico"}          << "b.bmp";
    QTest::newRow("picked picture removed") << "remove b.bmp"         << NameList{"a.bmp"}                   << NameList{"x.ico"}          << "";
    QTest::newRow("picked picture renamed") << "rename b.bmp e.gif"   << NameList{"a.bmp", "e.gif"}          << NameList{"x.ico"}          << "";
    QTest::newRow("renamed into the list")  << "rename notes.txt 0.wmf" << NameList{"0.wmf", "a.bmp", "b.bmp"} << NameList{"x.ico"}        << "b.bmp";
    QTest::newRow("icon added")             << "add y.ico"            << NameList{"a.bmp", "b.bmp"}          << NameList{"x.ico", "y.ico"} << "b.bmp";
    QTest::newRow("icon renamed")           << "rename x.ico w.ico"   << NameList{"a.bmp", "b.bmp"}          << NameList{"w.ico"}          << "b.bmp";
    QTest::newRow("icon removed")           << "remove x.ico"         << NameList{"a.bmp", "b.bmp"}          << NameList{}                 << "b.bmp";
    // clang-format on
  }

  // Another program changes the folder shown; the lists show it with
  // nothing done in the window, the picked picture staying picked.
  void listsFollowTheFolder() {
    QFETCH(QString, change);
    QFETCH(NameList, pictures);
    QFETCH(NameList, icons);
    QFETCH(QString, selected);
    for (const char* name : {"a.bmp", "b.bmp"}) WriteBitmap(Bytes(name));
    for (const char* name : {"notes.txt", "x.ico"}) Touch(Bytes(name));
    CountingWindow c;
    mainwin::tarvel& w = c.w;
    testing::ClickRow(w.File1, testing::RowOf(w.File1, "b.bmp"));
    QCOMPARE(c.clicks, 1);
    QCOMPARE(w.State().ImageName, std::string("b.bmp"));

    const QStringList words = change.split(' ');
    if (words[0] == "add") WriteBitmap(Bytes(words[1]));
    if (words[0] == "remove") QVERIFY(QFile::remove(root + "/" + words[1]));
    if (words[0] == "rename") QVERIFY(QFile::rename(root + "/" + words[1], root + "/" + words[2]));
    QTRY_COMPARE_WITH_TIMEOUT(testing::Names(w.File1), pictures, kShowsWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(testing::Names(w.File2), icons, kShowsWithinMs);
    QCOMPARE(QString::fromStdString(w.File1.FileName()), selected);
    QCOMPARE(w.File1.ListIndex(), testing::RowOf(w.File1, selected.toStdString()));
    // The picture picked stays, as it was read: nothing ran the handlers.
    QCOMPARE(c.clicks, 1);
    QCOMPARE(c.folderChanges, 0);
    QCOMPARE(w.State().ImageName, std::string("b.bmp"));
    QVERIFY(!w.Image1.Shown().IsEmpty());
  }

  // A picture handed over by name, which the pattern does not show, stays
  // listed and picked while the folder changes around it.
  void pictureHandedOverStaysListed() {
    WriteBitmap(Bytes("a.bmp"));
    WriteBitmap(Bytes("photo.jpeg"));
    CountingWindow c;
    mainwin::tarvel& w = c.w;
    w.OpenPath(Sub("photo.jpeg"));
    QCOMPARE(w.File1.FileName(), std::string("photo.jpeg"));
    WriteBitmap(Bytes("b.bmp"));
    QTRY_COMPARE_WITH_TIMEOUT(testing::Names(w.File1), (NameList{"a.bmp", "b.bmp", "photo.jpeg"}),
                              kShowsWithinMs);
    QCOMPARE(w.File1.FileName(), std::string("photo.jpeg"));
    QCOMPARE(w.State().ImageName, std::string("photo.jpeg"));
  }

  // A copy of a thousand files by another program: the folder is read once
  // when the copy has settled, for both lists together.
  void burstIsReadOnce() {
    QVERIFY(QDir(root).mkpath("from"));
    QVERIFY(QDir(root).mkpath("shown"));
    for (int i = 0; i < 1000; ++i)
      Touch(Bytes(QStringLiteral("from/%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
    CountingWindow c;
    mainwin::tarvel& w = c.w;
    w.Dir1.SetPath(Sub("shown"));
    // The watch has begun: each file copied brings its notice.
    QTest::qWait(300);
    const long reads = files::detail::FolderReads(Sub("shown"));
    QProcess copy;
    copy.start("cp", {"-r", root + "/from/.", root + "/shown/"});
    QVERIFY(copy.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(copy.state(), QProcess::NotRunning, kShowsWithinMs);
    QCOMPARE(copy.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.File1.ListCount(), 1000, kShowsWithinMs);
    // Long enough for any further reading the notices would bring.
    QTest::qWait(1500);
    QCOMPARE(files::detail::FolderReads(Sub("shown")) - reads, 1L);
    QCOMPARE(w.File1.ListCount(), 1000);
  }

  void reopeningTheFolderShownReadsItAgain_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("double click") << "double click";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("keypad Enter") << "keypad Enter";
  }

  // For a file system that sends no notices: the user opens the folder
  // shown again, before any notice could be read. The folder has not
  // changed, so the picked picture stays and Dir1_Change does not run.
  void reopeningTheFolderShownReadsItAgain() {
    QFETCH(QString, how);
    WriteBitmap(Bytes("a.bmp"));
    CountingWindow c;
    mainwin::tarvel& w = c.w;
    testing::ClickRow(w.File1, 0);
    WriteBitmap(Bytes("b.bmp"));
    Touch(Bytes("new.ico"));
    const long reads = files::detail::FolderReads(root.toStdString());
    const int row = testing::RowOf(w.Dir1.Entries(), root.toStdString());
    if (how == "double click") {
      // The first click, then the double click, as the window system sends them.
      testing::ClickRow(w.Dir1, row);
      QTest::mouseDClick(testing::ListView(w.Dir1)->viewport(), Qt::LeftButton, {},
                         testing::RowRect(w.Dir1, row).center());
    } else {
      testing::ListView(w.Dir1)->setCurrentIndex(testing::ListView(w.Dir1)->model()->index(row, 0));
      testing::PressKey(w.Dir1, how == "Enter" ? Qt::Key_Return : Qt::Key_Enter,
                        how == "Enter" ? Qt::NoModifier : Qt::KeypadModifier);
    }
    QCOMPARE(files::detail::FolderReads(root.toStdString()) - reads, 1L);
    QCOMPARE(testing::Names(w.File1), (NameList{"a.bmp", "b.bmp"}));
    QCOMPARE(testing::Names(w.File2), NameList{"new.ico"});
    QCOMPARE(c.folderChanges, 0);
    QCOMPARE(w.File1.FileName(), std::string("a.bmp"));
    QCOMPARE(w.State().ImageName, std::string("a.bmp"));
    QVERIFY(!w.Image1.Shown().IsEmpty());
  }

  // ---- one reading of a folder per event -----------------------------------

  void eachFolderReadOncePerEvent() {
    QVERIFY(QDir(root).mkdir("sub"));
    WriteBitmap(Bytes("sub/a.bmp"));
    long reads = files::detail::FolderReads();
    mainwin::tarvel w;  // all three lists on the working folder
    QCOMPARE(files::detail::FolderReads() - reads, 1L);
    w.Show();
    QVERIFY(QTest::qWaitForWindowExposed(forms::detail::WindowOf(w.Form())));

    // Opening a folder: the folder list, then Dir1_Change's two file lists.
    reads = files::detail::FolderReads();
    OpenRow(w.Dir1, Sub("sub"));
    QCOMPARE(files::detail::FolderReads() - reads, 1L);
    QCOMPARE(w.Dir1.Path(), Sub("sub"));
    QCOMPARE(w.File1.ListCount(), 1);

    // A later event reads again, even a folder that has not changed.
    QCoreApplication::processEvents();
    reads = files::detail::FolderReads(Sub("sub"));
    w.File1.SetPath(Sub("sub"));
    QCOMPARE(files::detail::FolderReads(Sub("sub")) - reads, 1L);
    // Within one event, a folder changed since it was read is read again
    // (its modification time set apart, as the clock's tick may not be).
    WriteBitmap(Bytes("sub/b.bmp"));
    const timespec apart[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, Bytes("sub").constData(), apart, 0) == 0);
    w.File1.SetPath(Sub("sub"));
    QCOMPARE(files::detail::FolderReads(Sub("sub")) - reads, 2L);
    QCOMPARE(w.File1.ListCount(), 2);

    // The save: the icon list and the folder list, after the icon is written.
    testing::ClickRow(w.File1, 0);
    w.Command1.Press();
    w.Text1.SetText("new.ico");
    QCoreApplication::processEvents();
    reads = files::detail::FolderReads(Sub("sub"));
    testing::Click(w.Command3);
    QCOMPARE(files::detail::FolderReads(Sub("sub")) - reads, 1L);
    QCOMPARE(w.File2.ListCount(), 1);
  }

  // ---- the drive list: drives that go, the wheel --------------------------

  // Each row of the table on one line.
  // clang-format off
  void driveThatFailsIsReportedAndListReturns_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("byUser");
    for (const bool user : {true, false}) {
      const char* by = user ? "picked by the user" : "set by the program";
      QTest::addRow("not readable, %s", by) << "locked" << "権限" << user;
      QTest::addRow("unmounted, its folder left, %s", by) << "unmounted" << "ドライブが見つかりません" << user;
      QTest::addRow("unmounted, its folder gone, %s", by) << "removed" << "ドライブが見つかりません" << user;
    }
  }
  // clang-format on

  void driveThatFailsIsReportedAndListReturns() {
    QFETCH(QString, how);
    QFETCH(QString, cause);
    QFETCH(bool, byUser);
    Mount({"cdrom", "usb"});
    QVERIFY(QDir::setCurrent(root + "/usb"));
    DriveWindow w;
    QStringList& changes = w.changes;
    QComboBox* box = w.box;
    QCOMPARE(w.drives.Drive(), Sub("usb"));
    // The folder shown is on the root's volume now; the list returns there.
    w.folders.SetPath(root.toStdString());
    if (how == "locked") ::chmod(Bytes("cdrom").constData(), 0);
    if (how != "locked") Mount({"usb"});
    if (how == "removed") QVERIFY(QDir(root).rmdir("cdrom"));
    testing::ErrorRecorder errors;
    {
      testing::Unprivileged asUser;
      if (byUser)
        testing::PressKey(w.drives, Qt::Key_Up);  // the drive listed above "usb"
      else
        w.drives.SetDrive(Sub("cdrom/disc"));
    }
    ::chmod(Bytes("cdrom").constData(), 0755);
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    const core::Error& e = errors.Errors()[0];
    QCOMPARE(e.File(), Sub("cdrom"));
    QCOMPARE(e.Operation(), std::string("ドライブの読み込み"));
    QVERIFY2(QString::fromStdString(e.Cause()).contains(cause), e.Cause().c_str());
    QVERIFY(changes.isEmpty());
    QCOMPARE(w.drives.Drive(), std::string("/"));
    QCOMPARE(box->currentText(), QString("/"));
    QCOMPARE(w.folders.Path(), root.toStdString());
    if (how != "locked") QCOMPARE(w.drives.Volumes(), (std::vector<std::string>{"/", Sub("usb")}));
  }

  void failedDriveInAWindowWithoutFolderListGoesBack() {
    static const forms::FormDesc drivesOnly{
        .name = "drives",
        .caption = "drives",
        .clientWidth = 3000,
        .clientHeight = 600,
        .controls = {{.kind = Kind::DriveList,
                      .name = "Drive1",
                      .left = 120,
                      .top = 120,
                      .width = 2535,
                      .height = 300}},
    };
    Mount({"cdrom", "usb"});
    QVERIFY(QDir::setCurrent(root + "/usb"));
    forms::Form form{drivesOnly};
    forms::DriveList& drives = form.Drives("Drive1");
    Mount({"usb"});
    testing::ErrorRecorder errors;
    drives.SetDrive(Sub("cdrom"));
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QCOMPARE(drives.Drive(), Sub("usb"));
  }

  void readyDriveIsTakenOnce() {
    Mount({"usb"});
    QVERIFY(QDir::setCurrent(root + "/usb"));
    DriveWindow w;
    QStringList& changes = w.changes;
    testing::PressKey(w.drives, Qt::Key_Home);
    QCOMPARE(w.drives.Drive(), std::string("/"));
    QCOMPARE(w.folders.Path(), std::string("/"));
    w.drives.SetDrive("/etc");  // the same drive: no Change
    QCOMPARE(changes, QStringList{"/"});
  }

  void driveTakenAwayWhileChosen() {
    // The drive of the folder shown is unplugged; opening the list shows no
    // drive chosen (rather than the root as if it were), and the root, once
    // chosen, is opened.
    Mount({"usb"});
    QVERIFY(QDir::setCurrent(root + "/usb"));
    DriveWindow w;
    QStringList& changes = w.changes;
    QComboBox* box = w.box;
    Mount({});
    box->showPopup();
    box->hidePopup();
    QCOMPARE(w.drives.Volumes(), std::vector<std::string>{"/"});
    QCOMPARE(box->currentText(), QString());
    testing::PressKey(w.drives, Qt::Key_Home);
    QCOMPARE(changes, QStringList{"/"});
    QCOMPARE(w.folders.Path(), std::string("/"));
  }

  void wheelTurnsDrivesOnlyWithFocus() {
    Mount({"usb"});
    QVERIFY(QDir::setCurrent(root + "/usb"));
    Window w;
    QStringList changes;
    w.drives.Change = [&] { changes << QString::fromStdString(w.drives.Drive()); };
    QWidget* box = forms::detail::WidgetOf(w.drives);
    auto wheel = [&] {
      const QPointF at(box->width() / 2, box->height() / 2);
      QWheelEvent up(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
      QApplication::sendEvent(box, &up);
    };
    w.folders.SetFocus();
    QTRY_VERIFY(w.folders.HasFocus());
    wheel();  // scrolled over on the way to the lists
    QCOMPARE(w.drives.Drive(), Sub("usb"));
    QVERIFY(changes.isEmpty());
    QVERIFY(w.folders.HasFocus());
    w.drives.SetFocus();
    QTRY_VERIFY(w.drives.HasFocus());
    wheel();
    QCOMPARE(w.drives.Drive(), std::string("/"));
    QCOMPARE(changes, QStringList{"/"});
  }
};

QTEST_MAIN(TestLists)
#include "test_lists.moc"
