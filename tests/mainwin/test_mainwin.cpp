// The main window end to end: the road of a typical use, the edge cases of
// browsing, naming, saving and clearing, and bad input and faults, on the
// real window over a temporary folder of real picture files.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <algorithm>

#include "common/testing.h"
#include "common/window_driver.h"
#include "forms/access.h"
#include "forms/app.h"
#include "help/baj.h"
#include "mainwin/tarvel.h"
#include "picture/picture.h"

using picture::Colour;

namespace {

bool AllOneColour(const QImage& image, QRgb colour) {
  if (image.isNull()) return false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF)) return false;
  return true;
}

constexpr QRgb kButtonFace = 0xC0C0C0;
constexpr QRgb kWhite = 0xFFFFFF;

// Presses a key in the next modal box that opens (a message box, the replace
// question), as the user does once it shows.
void PressOnNextBox(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QTimer::singleShot(0, [key, modifiers] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isActiveWindow()) {
      PressOnNextBox(key, modifiers);  // not open yet: try again on the next turn
      return;
    }
    QTest::keyClick(box, key, modifiers);
  });
}

// What a screen reader reads of a control: its description.
QString Description(forms::Control& control) {
  return QAccessible::queryAccessibleInterface(forms::detail::WidgetOf(control))
      ->text(QAccessible::Description);
}

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::ScratchFolder> scratch;
  QString root;  // the temporary folder, the working folder of each test
  QImage photo;

  std::string Sub(const char* name) const { return (root + "/" + name).toStdString(); }

 private slots:
  void initTestCase() { forms::InitToolkit(); }

  void init() {
    scratch = std::make_unique<testing::ScratchFolder>();
    root = scratch->Path();
    // A photo-like picture, a bitmap, a transparent GIF, a folder of them.
    photo = testing::Pattern(640, 480);
    testing::WriteImage(root + "/photo.bmp", photo, "bmp");
    testing::WriteImage(root + "/Camera.JPG", testing::Pattern(300, 200), "jpg");
    std::vector<std::uint8_t> clear(16, 1);
    clear[1 * 4 + 1] = 0;  // one transparent pixel
    testing::WriteBytes(root + "/clear.gif", testing::EncodeGif(4, 4, {0x000000, 0xFF0000}, {{clear}}, 0));
    testing::WriteBytes(root + "/notes.txt", "not a picture");
    QDir(root).mkdir("sub");
    testing::WriteImage(root + "/sub/inner.bmp", testing::Pattern(58, 58), "bmp");
  }

  void cleanup() { scratch.reset(); }

  // ---- the road of a typical use -------------------------------------------

  void typicalUse() {
    mainwin::tarvel w;
    w.Show();
    testing::ErrorRecorder errors;
    QVERIFY(!w.Text1.Enabled() && !w.Command3.Enabled());
    QCOMPARE(QString::fromStdString(w.Dir1.Path()), root);

    // 1. A drive is picked (this machine has one volume, so its change event
    // is raised as the list raises it), then folders are opened down to ours.
    forms::Raise(w.Drive1.Change);
    QCOMPARE(w.Dir1.Path(), w.Drive1.Drive());
    QCOMPARE(w.State().ImageFolder, state::FolderString(w.Drive1.Drive()));
    std::string path;
    for (const QString& part : root.split('/', Qt::SkipEmptyParts)) {
      path += "/" + part.toStdString();
      QVERIFY(testing::OpenFolder(w, path));
    }
    QCOMPARE(QString::fromStdString(w.Dir1.Path()), root);
    QCOMPARE(QString::fromStdString(w.State().ImageFolder), root + "/");
    QVERIFY(w.State().ImageName.empty());
    QCOMPARE(testing::Names(w.File1), (std::vector<std::string>{"Camera.JPG", "clear.gif", "photo.bmp"}));
    QCOMPARE(testing::Names(w.File2), std::vector<std::string>{});

    // 2. A picture is clicked.
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    QCOMPARE(w.State().ImageName, std::string("photo.bmp"));
    QVERIFY(!w.Text1.Enabled() && !w.Command3.Enabled());
    QVERIFY(AllOneColour(testing::Canvas(w), kButtonFace));
    QCOMPARE(w.Picture1.ScaleWidth(), 640.0f);
    QCOMPARE(w.Picture1.ScaleHeight(), 480.0f);
    QVERIFY(!w.Image1.Shown().IsEmpty());
    QCOMPARE(w.Image1.Shown().Width(), 167);  // the preview's inside, border excluded

    // 3. "Icon Conv =>".
    testing::Convert(w);
    QVERIFY(w.Text1.Enabled() && w.Command3.Enabled());
    QVERIFY(w.Text1.HasFocus());
    const std::vector<Colour> expected = testing::ExpectedCanvas(photo);
    for (int v = 0; v < 29; ++v)
      for (int u = 0; u < 29; ++u)
        QCOMPARE(w.Picture3.Point(float(u), float(v)), expected[std::size_t(v * 29 + u)]);
    const QImage converted = testing::Canvas(w);

    // 4. A name is typed in front of ".ico" and Enter pressed.
    QTest::keyClicks(forms::detail::WidgetOf(w.Text1), "sun");
    QCOMPARE(w.Text1.Text(), std::string("sun.ico"));
    testing::EnterName(w);
    QVERIFY(w.Command3.HasFocus());
    QCOMPARE(w.Text1.Text(), std::string("sun.ico"));

    // 5. "Icon File Save", pressed with Enter where the focus now is.
    testing::PressKey(w.Command3, Qt::Key_Return);
    QVERIFY(errors.Errors().empty());
    QCOMPARE(w.State().IconName, std::string("sun.ico"));
    QCOMPARE(testing::ReadIconFile(root + "/sun.ico"), converted);
    QCOMPARE(testing::Names(w.File2), std::vector<std::string>{"sun.ico"});
    QCOMPARE(w.Text1.Text(), std::string(".ico"));
    QVERIFY(!w.Text1.Enabled() && !w.Command3.Enabled());
    QVERIFY(AllOneColour(testing::Canvas(w), kButtonFace));
    QVERIFY(AllOneColour(w.Picture1.Image().Image(), kWhite));
    QVERIFY(w.Image1.Shown().IsEmpty());
    QCOMPARE(w.State().ImageName, std::string("photo.bmp"));
  }

  // The keys a user presses, each to whatever has the focus: pick, convert,
  // type a name, Enter, Enter saves it, and a further Enter goes to the
  // folder list, not to "End". The same name again asks whether to replace
  // the icon, and Enter takes the question's default, No. The number pad's
  // Enter does what Enter does, everywhere.
  void pickConvertTypeEnterEnterEnter_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  }
  void pickConvertTypeEnterEnterEnter() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const auto enter = [&] {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    };
    mainwin::tarvel w;
    w.Show();
    QVERIFY(QTest::qWaitForWindowActive(forms::detail::WindowOf(w.Form())));
    testing::ErrorRecorder errors;
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    QVERIFY(w.Text1.HasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "watch");
    enter();
    QVERIFY(w.Command3.HasFocus());
    enter();
    QVERIFY(errors.Errors().empty());
    QCOMPARE(testing::ReadIconFile(root + "/watch.ico").size(), QSize(29, 29));
    QCOMPARE(testing::FolderNames(root).size(), std::size_t(6));
    QVERIFY(w.Dir1.HasFocus());
    enter();  // "End" would end the test here
    QVERIFY(w.Form().Loaded() && forms::detail::WindowOf(w.Form())->isVisible());
    QVERIFY(errors.Errors().empty());

    const QByteArray saved = testing::ReadBytes(root + "/watch.ico");
    QVERIFY(testing::PickPicture(w, "Camera.JPG"));
    testing::Convert(w);
    QTest::keyClicks(QApplication::focusWidget(), "watch");
    enter();
    PressOnNextBox(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    enter();
    QCOMPARE(testing::ReadBytes(root + "/watch.ico"), saved);
    QVERIFY(w.Command3.Enabled());  // No stops the save where a failure would
    QVERIFY(errors.Errors().empty());
  }

  // Setting the name box's text leaves the caret at the start with nothing
  // selected, and taking the focus selects nothing, however it comes.
  void nameBoxCaretStaysAtTheStart_data() {
    QTest::addColumn<int>("when");
    QTest::newRow("at start-up, focus from the convert button") << 0;
    QTest::newRow("after Enter replaced a short name") << 1;
    QTest::newRow("after a save, focus by Tab") << 2;
    QTest::newRow("focus by a click") << 3;
  }
  void nameBoxCaretStaysAtTheStart() {
    QFETCH(int, when);
    mainwin::tarvel w;
    w.Show();
    QVERIFY(QTest::qWaitForWindowActive(forms::detail::WindowOf(w.Form())));
    auto* edit = qobject_cast<QLineEdit*>(forms::detail::WidgetOf(w.Text1));
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    if (when == 1) {
      testing::TypeName(w, "ab");
      testing::EnterName(w);
    } else if (when == 2) {
      QTest::keyClicks(edit, "saved");
      testing::Save(w);
      QVERIFY(QFile::exists(root + "/saved.ico"));
      testing::Convert(w);  // the emptied source converts again
      w.Command1.SetFocus();
      // Tab from the convert button through the lists to the name box.
      for (int i = 0; i < 5 && !w.Text1.HasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else if (when == 3) {
      w.Command1.SetFocus();
      QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, edit->height() / 2));
    }
    QVERIFY(w.Text1.HasFocus());
    QCOMPARE(w.Text1.Text(), std::string(".ico"));
    QCOMPARE(edit->cursorPosition(), 0);
    QVERIFY(!edit->hasSelectedText());
  }

  // ---- browsing ------------------------------------------------------------

  void bareNamesBeforeAnyFolderChange() {
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    QVERIFY(w.State().ImageFolder.empty());
    QCOMPARE(w.Picture1.ScaleWidth(), 640.0f);
    testing::Convert(w);
    testing::TypeName(w, "bare.ico");
    testing::Save(w);
    QVERIFY(QFile::exists(root + "/bare.ico"));
    QCOMPARE(testing::Names(w.File2), std::vector<std::string>{"bare.ico"});
  }

  void keyInPictureListClearsCanvasButKeepsSave() {
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "Camera.JPG"));  // the first row, so Home does not move
    testing::Convert(w);
    QVERIFY(!AllOneColour(testing::Canvas(w), kButtonFace));
    testing::PressKey(w.File1, Qt::Key_Home);
    QCOMPARE(w.State().ImageName, std::string("Camera.JPG"));
    QVERIFY(AllOneColour(testing::Canvas(w), kButtonFace));
    QVERIFY(w.Command3.Enabled() && w.Text1.Enabled());
    testing::TypeName(w, "grey.ico");
    testing::Save(w);
    QVERIFY(AllOneColour(testing::ReadIconFile(root + "/grey.ico"), kButtonFace));
  }

  void arrowKeyLoadsTheNextPicture() {
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "Camera.JPG"));
    testing::Convert(w);
    testing::PressKey(w.File1, Qt::Key_Down);
    // The selection moved, so the picture list's click disabled the save.
    QCOMPARE(w.State().ImageName, std::string("clear.gif"));
    QCOMPARE(w.Picture1.ScaleWidth(), 4.0f);
    QVERIFY(!w.Command3.Enabled());
    // The transparent GIF shows the source box's white background.
    QCOMPARE(w.Picture1.Point(1, 1), Colour(0xFFFFFF));
    QCOMPARE(w.Picture1.Point(2, 1), Colour(0x0000FF));
  }

  void keyInEmptyPictureListLoadsNothingWithoutError() {
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::OpenFolder(w, Sub("sub")));
    QFile::remove(root + "/sub/inner.bmp");
    w.File1.SetPath(w.Dir1.Path());
    QCOMPARE(w.File1.ListCount(), 0);
    testing::ErrorRecorder errors;
    testing::PressKey(w.File1, Qt::Key_Down);
    QVERIFY(errors.Errors().empty());
    QVERIFY(w.State().ImageName.empty());
    QVERIFY(w.Image1.Shown().IsEmpty());
  }

  void folderChangeAfterConvertingKeepsTheIcon() {
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    const QImage converted = testing::Canvas(w);
    QVERIFY(testing::OpenFolder(w, Sub("sub")));
    QVERIFY(w.State().ImageName.empty());
    QCOMPARE(QString::fromStdString(w.State().ImageFolder), root + "/sub/");
    QCOMPARE(testing::Canvas(w), converted);
    QVERIFY(w.Text1.Enabled() && w.Command3.Enabled());
    QVERIFY(w.Text1.HasFocus());
    // The convert button does nothing until a picture is picked.
    w.State().ScaleX = -7;
    testing::Convert(w);
    QCOMPARE(w.State().ScaleX, -7.0f);
    testing::TypeName(w, "moved.ico");
    testing::Save(w);
    QCOMPARE(testing::ReadIconFile(root + "/sub/moved.ico"), converted);
    QVERIFY(!QFile::exists(root + "/moved.ico"));
    QCOMPARE(testing::Names(w.File2), std::vector<std::string>{"moved.ico"});
  }

  // ---- naming --------------------------------------------------------------

  // Each row of the table on one line.
  // clang-format off
  void enterChecksTheTrimmedLength_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");  // the text after Enter
    QTest::addColumn<bool>("accepted");  // the focus moved to the save button
    QTest::newRow("4 characters") << "a.ic" << ".ico" << false;
    QTest::newRow("5 characters") << "a.ico" << "a.ico" << true;
    QTest::newRow("12 characters") << "abcdefgh.ico" << "abcdefgh.ico" << true;
    QTest::newRow("leading spaces") << "   a.ico" << "   a.ico" << true;
    QTest::newRow("upper-case .ICO") << ".ICO" << ".ico" << false;
    QTest::newRow("only .ico") << ".ico" << ".ico" << false;
    QTest::newRow("empty") << "" << "" << false;
    QTest::newRow("spaces only") << "    " << "    " << false;
    QTest::newRow("no extension") << "picture" << "picture" << true;
    QTest::newRow("Japanese") << "太陽の絵.ico" << "太陽の絵.ico" << true;
  }
  // clang-format on
  void enterChecksTheTrimmedLength() {
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(bool, accepted);
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    testing::TypeName(w, typed);
    QCOMPARE(QString::fromStdString(w.Text1.Text()), typed);
    testing::EnterName(w);
    QCOMPARE(QString::fromStdString(w.Text1.Text()), after);
    QCOMPARE(w.Command3.HasFocus(), accepted);
    QCOMPARE(w.Text1.HasFocus(), !accepted);
  }

  void nameBoxHoldsTwelveCharacters() {
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    testing::TypeName(w, "abcdefghij.ico");
    QCOMPARE(w.Text1.Text(), std::string("abcdefghij.i"));
  }

  // ---- saving --------------------------------------------------------------

  // Each row of the table on one line.
  // clang-format off
  void saveWritesTheTypedName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");  // null: nothing is written
    QTest::addColumn<bool>("icon");
    QTest::newRow("without Enter, short") << "x" << "x" << false;
    QTest::newRow("leading spaces left out") << "  a.ico" << "a.ico" << true;
    QTest::newRow("a space after it left out: an icon") << "rose.ico " << "rose.ico" << true;
    QTest::newRow("spaces inside stay") << " a  b.ico " << "a  b.ico" << true;
    QTest::newRow("upper-case .ICO is written") << ".ICO" << ".ICO" << true;
    QTest::newRow("no extension is a bitmap") << "picture" << "picture" << false;
    QTest::newRow(".ico alone saves nothing") << ".ico" << QString() << false;
    QTest::newRow("spaces alone save nothing") << "   " << QString() << false;
    QTest::newRow("a dotted name refused") << ".." << QString() << false;
    QTest::newRow("a path refused") << "../up.ico" << QString() << false;
  }
  // clang-format on
  void saveWritesTheTypedName() {
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QFETCH(bool, icon);
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::OpenFolder(w, Sub("sub")));
    QVERIFY(testing::PickPicture(w, "inner.bmp"));
    testing::Convert(w);
    const QImage converted = testing::Canvas(w);
    testing::TypeName(w, typed);
    testing::ErrorRecorder errors;
    testing::Save(w);
    const bool refused = typed.contains("..");
    QCOMPARE(errors.Errors().size(), std::size_t(refused ? 1 : 0));
    if (file.isNull()) {
      QCOMPARE(testing::FolderNames(root + "/sub"), std::vector<std::string>{"inner.bmp"});
      QCOMPARE(testing::FolderNames(root).size(), std::size_t(5));
      QVERIFY(w.Command3.Enabled());  // stopped before the save
      return;
    }
    // The one file written is named as expected, without a space at its ends.
    std::vector<std::string> names{file.toStdString(), "inner.bmp"};
    std::sort(names.begin(), names.end());
    QCOMPARE(testing::FolderNames(root + "/sub"), names);
    const QByteArray bytes = testing::ReadBytes(root + "/sub/" + file);
    QCOMPARE(bytes.left(2), icon ? QByteArray("\0\0", 2) : QByteArray("BM"));
    QCOMPARE(icon ? testing::ReadIconFile(root + "/sub/" + file)
                  : QImage::fromData(bytes, "bmp").convertToFormat(QImage::Format_RGB32),
             converted);
    QVERIFY(!w.Command3.Enabled());
  }

  void replacingAFileAsksFirst() {
    const QString target = root + "/old.ico";
    testing::WriteBytes(target, "precious");
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    testing::TypeName(w, "old.ico");
    testing::ErrorRecorder errors;
    testing::AnswerNextMessageBox(false);
    testing::Save(w);
    QCOMPARE(testing::ReadBytes(target), QByteArray("precious"));
    QVERIFY(errors.Errors().empty());
    QVERIFY(w.Command3.Enabled());  // No stops the save where a failure would
    QCOMPARE(w.State().IconName, std::string("old.ico"));

    testing::AnswerNextMessageBox(true);
    testing::Save(w);
    QCOMPARE(testing::ReadIconFile(target).size(), QSize(29, 29));
    QVERIFY(!w.Command3.Enabled());
  }

  // The canvas and the preview say what they hold: picked, converted,
  // cleared, saved. (That a screen reader hears of each change needs a
  // platform with an accessibility bus: tests/install/check-described.sh.)
  void canvasAndPreviewSayWhatTheyHold() {
    const QString empty = QString::fromUtf8("空です（何も描かれていません）");
    const QString none = QString::fromUtf8("画像はありません");
    const QString picture = QString::fromUtf8("「photo.bmp」の画像（640 × 480 ピクセル）");
    const QString icon = QString::fromUtf8("「photo.bmp」から変換したアイコン（29 × 29 ピクセル）");
    mainwin::tarvel w;
    w.Show();
    QCOMPARE(Description(w.Picture3), empty);
    QCOMPARE(Description(w.Image1), none);
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    QCOMPARE(Description(w.Image1), picture);
    QCOMPARE(Description(w.Picture3), empty);
    testing::Convert(w);
    QCOMPARE(Description(w.Picture3), icon);
    QCOMPARE(Description(w.Image1), picture);
    w.Command4.Press();  // "Image Clear"
    QCOMPARE(Description(w.Picture3), empty);
    QCOMPARE(Description(w.Image1), none);

    // Saved: the canvas is emptied; converting the emptied source again
    // names no picture.
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    testing::TypeName(w, "sun.ico");
    testing::Save(w);
    QCOMPARE(Description(w.Picture3), empty);
    QCOMPARE(Description(w.Image1), none);
    testing::Convert(w);
    QCOMPARE(Description(w.Picture3), QString::fromUtf8("変換したアイコン（29 × 29 ピクセル）"));

    // A pick that cannot be read leaves nothing shown, and says so.
    QVERIFY(testing::PickPicture(w, "Camera.JPG"));
    testing::WriteBytes(root + "/clear.gif", "GIF89a broken");
    testing::ErrorRecorder errors;
    testing::PickPicture(w, "clear.gif");
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QCOMPARE(Description(w.Image1), none);
  }

  void imageClearOnlyAfterConverting() {
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Clear(w);  // before converting: nothing changes
    QVERIFY(!w.Image1.Shown().IsEmpty());
    // Row 0 is one the conversion reads, so the source box keeps it.
    QCOMPARE(w.Picture1.Point(5, 0), testing::PatternColour(5, 0));
    testing::Convert(w);
    testing::TypeName(w, "kept name");
    testing::Clear(w);
    QVERIFY(w.Image1.Shown().IsEmpty());
    QVERIFY(AllOneColour(testing::Canvas(w), kButtonFace));
    QVERIFY(AllOneColour(w.Picture1.Image().Image(), kWhite));
    QVERIFY(!w.Text1.Enabled() && !w.Command3.Enabled());
    QCOMPARE(w.Text1.Text(), std::string("kept name"));
    QCOMPARE(w.State().ImageName, std::string("photo.bmp"));
  }

  void convertingAfterSaveUsesTheEmptiedSource() {
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    testing::TypeName(w, "first.ico");
    testing::Save(w);
    testing::Convert(w);
    QVERIFY(w.Text1.Enabled() && w.Command3.Enabled());
    QVERIFY(AllOneColour(testing::Canvas(w), kWhite));
  }

  // ---- the keyboard after a window or box of the program closes -------------

  // Convert, a window or box over the main window and closed again, then a
  // name typed, Enter and Enter save the icon: the keyboard is back on the
  // name box, which had it, not on "Image Clear" (whose Enter would throw the
  // icon away).
  void focusComesBackWhenABoxCloses_data() {
    QTest::addColumn<QString>("box");
    QTest::newRow("version box, OK by Enter") << "version Enter";
    QTest::newRow("version box, OK clicked") << "version click";
    QTest::newRow("version box, the window system's close") << "version close";
    QTest::newRow("version box, closed by Esc") << "version Esc";
    QTest::newRow("help viewer, closed by Esc") << "help";
    QTest::newRow("error box, OK by Enter") << "error";
  }
  void focusComesBackWhenABoxCloses() {
    QFETCH(QString, box);
    if (box == "help") QVERIFY(QFile::copy(TARVEL_SOURCE_DIR "/resources/tarvel.hlp", root + "/tarvel.hlp"));
    forms::App::SetPath(root.toStdString());
    mainwin::tarvel w;
    w.Show();
    QWidget* window = forms::detail::WindowOf(w.Form());
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    QVERIFY(w.Text1.HasFocus());

    if (box.startsWith("version")) {
      testing::PressShortcut(w.Form(), Qt::Key_A);
      QWidget* shown = forms::detail::WindowOf(w.VersionBox()->Form());
      QVERIFY(QTest::qWaitForWindowActive(shown));
      if (box.endsWith("Enter")) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      if (box.endsWith("click")) testing::Click(w.VersionBox()->Command1);
      if (box.endsWith("close")) QVERIFY(shown->windowHandle()->close());
      if (box.endsWith("Esc")) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QVERIFY(!w.VersionBox()->Form().Loaded());
    } else if (box == "help") {
      testing::PressShortcut(w.Form(), Qt::Key_C);
      QVERIFY(forms::detail::HelpWindow());
      QVERIFY(QTest::qWaitForWindowActive(forms::detail::HelpWindow()));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QVERIFY(!forms::detail::HelpWindow());
    } else {
      PressOnNextBox(Qt::Key_Return);
      testing::PressShortcut(w.Form(), Qt::Key_C);  // no help file here: the error box
    }
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(w.Text1.HasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "sun");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    forms::App::SetPath("");
    QCOMPARE(testing::ReadIconFile(root + "/sun.ico").size(), QSize(29, 29));
  }

  // No to the replace question leaves the keyboard on "Icon File Save", so
  // that Enter asks again.
  void focusComesBackAfterTheReplaceQuestion() {
    testing::WriteBytes(root + "/old.ico", "precious");
    mainwin::tarvel w;
    w.Show();
    QVERIFY(QTest::qWaitForWindowActive(forms::detail::WindowOf(w.Form())));
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    testing::TypeName(w, "old.ico");
    testing::EnterName(w);
    QVERIFY(w.Command3.HasFocus());
    PressOnNextBox(Qt::Key_Return);  // No, the default
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(QTest::qWaitForWindowActive(forms::detail::WindowOf(w.Form())));
    QCOMPARE(testing::ReadBytes(root + "/old.ico"), QByteArray("precious"));
    QVERIFY(w.Command3.HasFocus());
    PressOnNextBox(Qt::Key_Y);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(testing::ReadIconFile(root + "/old.ico").size(), QSize(29, 29));
  }

  // ---- bad input and faults -------------------------------------------------

  // A picture that cannot be read leaves nothing picked, however it was
  // picked: nothing of the picture shown before stays, and the convert
  // button does nothing until a picture that can be read is picked.
  void pictureThatCannotBeReadLeavesNothingPicked_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("clicked") << false;
    QTest::newRow("key pressed on it") << true;
  }
  void pictureThatCannotBeReadLeavesNothingPicked() {
    QFETCH(bool, byKey);
    testing::WriteBytes(root + "/broken.jpg", "\xFF\xD8\xFF\xE0 not really");
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::ErrorRecorder errors;
    if (byKey) {
      // Read well when picked, broken by the time the key is pressed.
      const QByteArray broken = testing::ReadBytes(root + "/broken.jpg");
      QFile::remove(root + "/broken.jpg");
      QVERIFY(QFile::copy(root + "/Camera.JPG", root + "/broken.jpg"));
      QVERIFY(testing::PickPicture(w, "broken.jpg"));
      testing::Convert(w);  // the key keeps the save as it was
      testing::WriteBytes(root + "/broken.jpg", broken);
      testing::PressKey(w.File1, Qt::Key_Space);
    } else {
      QVERIFY(testing::PickPicture(w, "broken.jpg"));
    }
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    const QString message = QString::fromStdString(errors.Errors()[0].Message());
    QVERIFY2(message.contains(root + "/broken.jpg"), qPrintable(message));
    QVERIFY(!errors.Errors()[0].Cause().empty());
    QVERIFY(w.State().ImageName.empty());
    QVERIFY(w.Image1.Shown().IsEmpty());
    QVERIFY(AllOneColour(w.Picture1.Image().Image(), kWhite));
    QVERIFY(AllOneColour(testing::Canvas(w), kButtonFace));
    // Converting does nothing now.
    w.State().ScaleX = -7;
    const bool saveBefore = w.Command3.Enabled();
    testing::Convert(w);
    QCOMPARE(w.State().ScaleX, -7.0f);
    QCOMPARE(w.Command3.Enabled(), saveBefore);
    // The window goes on working.
    QVERIFY(testing::PickPicture(w, "clear.gif"));
    QCOMPARE(w.State().ImageName, std::string("clear.gif"));
    QCOMPARE(w.Picture1.ScaleWidth(), 4.0f);
  }

  // A broken picture is reported once for its selection: the keys that do
  // not pick it again (a modifier, Space, the arrow that moves off it) reload
  // it as the list's KeyDown does but say nothing more, and a menu shortcut
  // pressed in the list works as it does everywhere else.
  void brokenPictureIsReportedOncePerSelection() {
    testing::WriteBytes(root + "/broken.bmp", "BM not really");
    mainwin::tarvel w;
    w.Show();
    QWidget* window = forms::detail::WindowOf(w.Form());
    QVERIFY(QTest::qWaitForWindowActive(window));
    testing::ErrorRecorder errors;
    QVERIFY(testing::PickPicture(w, "broken.bmp"));
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QVERIFY(w.File1.HasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QVERIFY(w.VersionBox() && w.VersionBox()->Form().Loaded());
    testing::Click(w.VersionBox()->Command1);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(w.File1.HasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // on to Camera.JPG
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QCOMPARE(w.State().ImageName, std::string("Camera.JPG"));
    // Picked again, by a click or by the arrow back onto it, it is told again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(errors.Errors().size(), std::size_t(2));
    QVERIFY(testing::PickPicture(w, "broken.bmp"));
    QCOMPARE(errors.Errors().size(), std::size_t(3));
    QVERIFY(w.State().ImageName.empty());
  }

  void errorBoxNamesOperationFileAndCause() {
    // The real message box, as the user sees it, and the window after it.
    mainwin::tarvel w;
    w.Show();
    QFile::remove(root + "/photo.bmp");
    QString text;
    QStringList buttons;
    testing::CloseNextMessageBox(&text, &buttons);
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    QVERIFY2(text.contains(QStringLiteral("画像の読み込みに失敗しました")), qPrintable(text));
    QVERIFY2(text.contains(root + "/photo.bmp"), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("ファイルが見つかりません")));
    QCOMPARE(buttons, QStringList{"OK"});
    QVERIFY(testing::PickPicture(w, "clear.gif"));
    QCOMPARE(w.Picture1.ScaleWidth(), 4.0f);
  }

  void pictureDeletedAfterListing() {
    mainwin::tarvel w;
    w.Show();
    QFile::remove(root + "/photo.bmp");
    testing::ErrorRecorder errors;
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QVERIFY(QString::fromStdString(errors.Errors()[0].Cause()).contains("見つかりません"));
  }

  void nameThatIsNotUtf8IsListedAndOpens() {
    const QByteArray name("caf\xE9.bmp");  // Latin-1, not UTF-8
    const QByteArray full = root.toLocal8Bit() + "/" + name;
    {
      QImage image = testing::Pattern(12, 10);
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "bmp");
      FILE* f = std::fopen(full.constData(), "wb");
      QVERIFY(f);
      std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f);
      std::fclose(f);
    }
    mainwin::tarvel w;
    w.Show();
    testing::ErrorRecorder errors;
    QVERIFY(testing::PickPicture(w, name.toStdString()));
    QVERIFY(errors.Errors().empty());
    QCOMPARE(w.State().ImageName, name.toStdString());
    QCOMPARE(w.Picture1.ScaleWidth(), 12.0f);
  }

  void folderThatCannotBeReadKeepsTheLists() {
    QDir(root).mkdir("locked");
    ::chmod((root + "/locked").toLocal8Bit().constData(), 0);
    mainwin::tarvel w;
    w.Show();
    testing::ErrorRecorder errors;
    bool listed = false;
    {
      testing::Unprivileged asUser;
      listed = testing::OpenFolder(w, Sub("locked"));
    }
    ::chmod((root + "/locked").toLocal8Bit().constData(),
            0755);  // before any check, so that it can be removed
    QVERIFY(listed);
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QVERIFY(QString::fromStdString(errors.Errors()[0].Message()).contains("locked"));
    QCOMPARE(QString::fromStdString(w.Dir1.Path()), root);
    QCOMPARE(w.File1.ListCount(), 3);
    QVERIFY(w.State().ImageFolder.empty());
  }

  void folderRemovedWhileShown() {
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::OpenFolder(w, Sub("sub")));
    QVERIFY(testing::PickPicture(w, "inner.bmp"));
    testing::Convert(w);
    QDir(root + "/sub").removeRecursively();
    testing::TypeName(w, "gone.ico");
    testing::ErrorRecorder errors;
    testing::Save(w);
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QVERIFY(QString::fromStdString(errors.Errors()[0].Cause()).contains("フォルダー"));
    // The save failed: the icon waits, and a folder that exists takes it.
    QVERIFY(w.Command3.Enabled());
    QVERIFY(testing::OpenFolder(w, root.toStdString()));
    testing::Save(w);
    QVERIFY(QFile::exists(root + "/gone.ico"));
  }

  // After a failed save into a folder that has gone, the folder made again
  // at the same path, with the same pictures, and opened in the folder list
  // works as any folder: its pictures are picked and the icon saved there.
  void folderMadeAgainAfterAFailedSave_data() {
    QTest::addColumn<bool>("opened");
    QTest::newRow("a folder opened in the list") << true;
    QTest::newRow("the folder the program started in") << false;
  }
  void folderMadeAgainAfterAFailedSave() {
    QFETCH(bool, opened);
    const QString folder = root + "/sub";
    if (!opened) QVERIFY(QDir::setCurrent(folder));  // the scratch folder's end goes back
    mainwin::tarvel w;
    w.Show();
    if (opened) QVERIFY(testing::OpenFolder(w, Sub("sub")));
    QVERIFY(testing::PickPicture(w, "inner.bmp"));
    testing::Convert(w);
    QDir(folder).removeRecursively();
    testing::TypeName(w, "gone.ico");
    testing::ErrorRecorder errors;
    testing::Save(w);
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QVERIFY(QDir(root).mkdir("sub"));
    testing::WriteImage(folder + "/inner.bmp", testing::Pattern(30, 30), "bmp");
    errors.Clear();
    QVERIFY(testing::OpenFolder(w, Sub("sub")));
    QVERIFY(testing::PickPicture(w, "inner.bmp"));
    QVERIFY2(errors.Errors().empty(), errors.Errors().empty() ? "" : errors.Errors()[0].Message().c_str());
    QCOMPARE(w.Picture1.ScaleWidth(), 30.0f);
    testing::Convert(w);
    testing::TypeName(w, "again.ico");
    testing::Save(w);
    QVERIFY(errors.Errors().empty());
    QCOMPARE(testing::ReadIconFile(folder + "/again.ico").size(), QSize(29, 29));
  }

  void diskFullDuringSave() {
    // A file-size limit below the icon's size makes the write fail part way,
    // as a full disk does.
    const QString target = root + "/full.ico";
    testing::WriteBytes(target, "the icon before");
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::PickPicture(w, "photo.bmp"));
    testing::Convert(w);
    testing::TypeName(w, "full.ico");
    testing::ErrorRecorder errors;
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    testing::AnswerNextMessageBox(true);
    testing::Save(w);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QVERIFY(QString::fromStdString(errors.Errors()[0].Message()).contains("full.ico"));
    QCOMPARE(testing::ReadBytes(target), QByteArray("the icon before"));
    for (const std::string& n : testing::FolderNames(root)) QVERIFY2(n.rfind(".full", 0) != 0, n.c_str());
    QVERIFY(w.Command3.Enabled());
    // With room again, the same icon saves.
    testing::AnswerNextMessageBox(true);
    testing::Save(w);
    QCOMPARE(testing::ReadIconFile(target).size(), QSize(29, 29));
    QVERIFY(!w.Command3.Enabled());
  }

  void saveIntoReadOnlyFolder() {
    mainwin::tarvel w;
    w.Show();
    QVERIFY(testing::OpenFolder(w, Sub("sub")));
    QVERIFY(testing::PickPicture(w, "inner.bmp"));
    testing::Convert(w);
    testing::TypeName(w, "nope.ico");
    ::chmod((root + "/sub").toLocal8Bit().constData(), 0555);
    testing::ErrorRecorder errors;
    {
      testing::Unprivileged asUser;
      testing::Save(w);
    }
    ::chmod((root + "/sub").toLocal8Bit().constData(), 0755);
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QVERIFY(QString::fromStdString(errors.Errors()[0].Message()).contains("nope.ico"));
    QCOMPARE(testing::FolderNames(root + "/sub"), std::vector<std::string>{"inner.bmp"});
    QVERIFY(w.Command3.Enabled() && w.Text1.Enabled());
    QCOMPARE(w.State().IconName, std::string("nope.ico"));
  }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwin.moc"
