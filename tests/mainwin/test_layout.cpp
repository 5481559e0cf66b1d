// The main window against its description: every control's place, size,
// text, font and tab order, and the menu. The table below is written from
// the window's description, not read from the program's own.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "common/testing.h"
#include "forms/access.h"
#include "forms/app.h"
#include "help/baj.h"
#include "mainwin/tarvel.h"

namespace {

struct Expected {
  const char* name;
  int index;
  const char* text;
  int left, top, width, height;  // twips
  int tab;                       // -1: none
  const char* font;              // null: not checked
  double points;
  bool bold;
  bool visible;
};

const char* const kTimes = "Times New Roman";
const char* const kMincho = "ＭＳ 明朝";

const Expected kControls[] = {
    {"Command4", -1, "Image Clear", 120, 5040, 1815, 225, 13, kTimes, 9, false, true},
    {"Command2", -1, "End", 2760, 4920, 3255, 375, 12, kTimes, 9, false, true},
    {"Command3", -1, "Icon File Save", 4440, 4440, 1575, 375, 11, kTimes, 9, false, true},
    {"Text1", -1, ".ico", 2760, 4440, 1575, 360, 9, kMincho, 12, false, true},
    {"File2", -1, nullptr, 2760, 2760, 3255, 1530, 8, kMincho, 9, false, true},
    {"File1", -1, nullptr, 2760, 480, 3255, 1710, 5, kMincho, 9, false, true},
    {"Dir1", -1, nullptr, 120, 480, 2535, 1770, 4, kMincho, 9, false, true},
    {"Drive1", -1, nullptr, 120, 120, 2535, 300, 3, kMincho, 9, false, true},
    {"Picture1", -1, nullptr, 2760, 2280, 135, 255, 2, nullptr, 0, false, false},
    {"Command1", -1, "Icon Conv =>", 120, 4680, 1815, 255, 1, kMincho, 9.75, false, true},
    {"Picture3", -1, nullptr, 2160, 4680, 495, 495, 0, nullptr, 0, false, true},
    {"Label1", 2, "Select Image View", 120, 2280, 2535, 375, 10, kTimes, 12, true, true},
    {"Label1", 1, "Icon File List Box", 2760, 2280, 3255, 375, 7, kTimes, 12, true, true},
    {"Label1", 0, "Image Select List Box", 2760, 120, 3255, 375, 6, kTimes, 12, true, true},
    {"Image1", -1, nullptr, 120, 2760, 2535, 1815, -1, nullptr, 0, false, true},
};

QString ObjectName(const Expected& e) {
  return e.index >= 0 ? QStringLiteral("%1(%2)").arg(e.name).arg(e.index) : QString(e.name);
}

QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* t = qobject_cast<QLineEdit*>(w)) return t->text();
  return {};
}

}  // namespace

class TestLayout : public QObject {
  Q_OBJECT

  std::unique_ptr<mainwin::tarvel> w;

  QWidget* Find(const Expected& e) {
    return forms::detail::ClientOf(w->Form())->findChild<QWidget*>(ObjectName(e));
  }

 private slots:
  void initTestCase() {
    TARVEL_REQUIRE_FONTS("Liberation Serif", "IPAMincho");
    forms::InitToolkit();
    w = std::make_unique<mainwin::tarvel>();
    w->Show();
  }
  void cleanupTestCase() { w.reset(); }

  void window() {
    QWidget* window = forms::detail::WindowOf(w->Form());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvel Ver 2"));
    QCOMPARE(forms::detail::ClientOf(w->Form())->size(), QSize(411, 360));
    QCOMPARE(forms::detail::ClientOf(w->Form())->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    // The menu bar sits above the client area, which keeps its size.
    QMenuBar* bar = window->findChild<QMenuBar*>();
    QVERIFY(bar);
    QCOMPARE(forms::detail::ClientOf(w->Form())->y(), bar->height());
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QVERIFY(!window->windowIcon().isNull());
  }

  void controls_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(kControls)); ++i)
      QTest::newRow(qPrintable(ObjectName(kControls[i]))) << i;
  }
  void controls() {
    QFETCH(int, row);
    const Expected& e = kControls[row];
    QWidget* widget = Find(e);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), QRect(e.left / 15, e.top / 15, e.width / 15, e.height / 15));
    if (e.text) QCOMPARE(TextOf(widget), QString::fromUtf8(e.text));
    if (e.font) {
      QCOMPARE(widget->font().family(), QString::fromUtf8(e.font));
      QCOMPARE(widget->font().pointSizeF(), e.points);
      QCOMPARE(widget->font().bold(), e.bold);
    }
    QCOMPARE(!widget->isHidden(), e.visible);
  }

  void canvasDrawsTwentyNineSquare() {
    QCOMPARE(w->Picture3.ScaleWidth(), 29.0f);
    QCOMPARE(w->Picture3.ScaleHeight(), 29.0f);
    QCOMPARE(w->Text1.MaxLength(), 12);
  }

  void tabOrder() {
    // Picture3, Command1, (Picture1 hidden), Drive1, Dir1, File1, (labels),
    // File2, Text1, (label), Command3, Command2, Command4, and round again.
    const char* const order[] = {"Picture3", "Command1", "Drive1",   "Dir1",     "File1",   "File2",
                                 "Text1",    "Command3", "Command2", "Command4", "Picture3"};
    // The name box and the save button start disabled; enable them so that
    // they take their places in the order.
    w->Text1.SetEnabled(true);
    w->Command3.SetEnabled(true);
    QVERIFY(QTest::qWaitForWindowActive(forms::detail::WindowOf(w->Form())));
    QWidget* start = forms::detail::ClientOf(w->Form())->findChild<QWidget*>("Picture3");
    start->setFocus();
    QCOMPARE(QApplication::focusWidget(), start);
    for (std::size_t i = 1; i < std::size(order); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      while (focus && focus->parentWidget() != forms::detail::ClientOf(w->Form()))
        focus = focus->parentWidget();
      QVERIFY(focus);
      QCOMPARE(focus->objectName(), QString(order[i]));
    }
    w->Text1.SetEnabled(false);
    w->Command3.SetEnabled(false);
  }

  // Every control that takes the focus shows it, however the focus came;
  // the canvas shows it on its border, its 29 × 29 pixels untouched.
  void focusShowsOnEveryControlThatTakesIt() {
    w->Text1.SetEnabled(true);
    w->Command3.SetEnabled(true);
    QVERIFY(QTest::qWaitForWindowActive(forms::detail::WindowOf(w->Form())));
    int tried = 0;
    for (forms::Control* c : w->Form().Controls()) {
      QWidget* widget = forms::detail::WidgetOf(*c);
      if (widget->isHidden() || widget->focusPolicy() == Qt::NoFocus) continue;
      (c == &w->Command4 ? w->Command2 : w->Command4).SetFocus();
      QVERIFY(!c->HasFocus());
      const QImage without = widget->grab().toImage();
      const forms::Picture canvasBefore = w->Picture3.Image();
      c->SetFocus();
      QVERIFY(c->HasFocus());
      const QImage with = widget->grab().toImage();
      QVERIFY2(with != without, c->Name().c_str());
      if (c == &w->Picture3) {
        // The sunken edge reaches the box's last column and row.
        QCOMPARE(without.pixel(32, 16) & 0xFFFFFF, 0xFFFFFFu);
        QCOMPARE(without.pixel(16, 32) & 0xFFFFFF, 0xFFFFFFu);
        QCOMPARE(with.copy(2, 2, 29, 29), without.copy(2, 2, 29, 29));
        QCOMPARE(w->Picture3.ScaleWidth(), 29.0f);
        QCOMPARE(w->Picture3.Image().Image(), canvasBefore.Image());
      }
      ++tried;
    }
    QCOMPARE(tried, 10);
    w->Text1.SetEnabled(false);
    w->Command3.SetEnabled(false);
  }

  // What a screen reader announces: the control's kind, its name (the
  // caption, the label above, or a name of its own) and the label that
  // stands right above it, which says whom it labels. (The toolkit's lists
  // tell no relations of their own; the picture box does.)
  void accessibleNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("label");
    struct Row {
      const char* control;
      const char* name;
      QAccessible::Role role;
      const char* label;
    };
    const Row rows[] = {
        {"Command4", "Image Clear", QAccessible::Button, ""},
        {"Command2", "End", QAccessible::Button, ""},
        {"Command3", "Icon File Save", QAccessible::Button, ""},
        {"Text1", "Icon File Name", QAccessible::EditableText, ""},
        {"File2", "Icon File List Box", QAccessible::List, "Label1(1)"},
        {"File1", "Image Select List Box", QAccessible::List, "Label1(0)"},
        {"Dir1", "Folder", QAccessible::List, ""},
        {"Drive1", "Drive", QAccessible::ComboBox, ""},
        {"Picture1", "Source Image", QAccessible::Graphic, ""},
        {"Command1", "Icon Conv =>", QAccessible::Button, ""},
        {"Picture3", "Icon", QAccessible::Graphic, ""},
        {"Label1(2)", "Select Image View", QAccessible::StaticText, ""},
        {"Label1(1)", "Icon File List Box", QAccessible::StaticText, ""},
        {"Label1(0)", "Image Select List Box", QAccessible::StaticText, ""},
        {"Image1", "Select Image View", QAccessible::Graphic, "Label1(2)"},
    };
    for (const Row& row : rows)
      QTest::newRow(row.control) << row.control << QString::fromUtf8(row.name) << int(row.role) << row.label;
  }
  void accessibleNames() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, label);
    QWidget* widget = forms::detail::ClientOf(w->Form())->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(int(accessible->role()), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    if (label.isEmpty()) return;
    QWidget* labelWidget = forms::detail::ClientOf(w->Form())->findChild<QWidget*>(label);
    const auto labelled =
        QAccessible::queryAccessibleInterface(labelWidget)->relations(QAccessible::Labelled);
    QCOMPARE(labelled.size(), 1);
    QCOMPARE(labelled.front().first->object(), widget);
    if (accessible->role() == QAccessible::Graphic) {
      const auto labels = accessible->relations(QAccessible::Label);
      QCOMPARE(labels.size(), 1);
      QCOMPARE(labels.front().first->object(), labelWidget);
    }
  }

  // The drive list is named as a list, and tells the drive it shows as its
  // value; a screen reader's press opens it.
  void driveListTellsItsChoice() {
    QWidget* widget = forms::detail::WidgetOf(w->Drive1);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QCOMPARE(accessible->text(QAccessible::Value), QString::fromStdString(w->Drive1.Drive()));
    QCOMPARE(accessible->childCount(), 1);
    QVERIFY(accessible->actionInterface());
    QVERIFY(!accessible->state().expanded);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(accessible->state().expanded);
    static_cast<QComboBox*>(widget)->hidePopup();
  }

  // The main window is a frame and the version box a dialog, each named by
  // its title.
  void windowsAreFrameAndDialog() {
    help::baj box(w->Form());
    const std::pair<forms::Form*, QAccessible::Role> windows[] = {{&w->Form(), QAccessible::Window},
                                                                  {&box.Form(), QAccessible::Dialog}};
    for (const auto& [form, role] : windows) {
      QAccessibleInterface* accessible =
          QAccessible::queryAccessibleInterface(forms::detail::WindowOf(*form));
      QCOMPARE(accessible->role(), role);
      QCOMPARE(accessible->text(QAccessible::Name), QString::fromStdString(form->Caption()));
    }
  }

  void versionBoxControlsAreNamed() {
    help::baj box(w->Form());
    for (forms::Control* c : box.Form().Controls())
      QVERIFY2(!forms::detail::WidgetOf(*c)->accessibleName().isEmpty(), c->Name().c_str());
  }

  // Flat appearance as the style draws flat buttons: the convert button of
  // both windows, and the source box's one-line border.
  void flatAppearance() {
    help::baj box(w->Form());
    for (forms::CommandButton* b : {&w->Command1, &box.Command1, &w->Command2, &w->Command3, &w->Command4}) {
      auto* button = qobject_cast<QPushButton*>(forms::detail::WidgetOf(*b));
      QCOMPARE(button->isFlat(), b == &w->Command1 || b == &box.Command1);
    }
    // 135 × 255 twips is 9 × 17 pixels; a one-pixel line leaves 7 × 15.
    QCOMPARE(w->Picture1.ScaleWidth(), 7.0f);
    QCOMPARE(w->Picture1.ScaleHeight(), 15.0f);
  }

  void fixedSizeWindowsOfferNoMaximize() {
    help::baj box(w->Form());
    for (QWidget* window : {forms::detail::WindowOf(w->Form()), forms::detail::WindowOf(box.Form())}) {
      const Qt::WindowFlags flags = window->windowFlags();
      QVERIFY(flags & Qt::CustomizeWindowHint);
      QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
      QVERIFY(flags & Qt::WindowCloseButtonHint);
    }
  }

  // At the stored position where the window fits the screen's available
  // area, moved inside it where it does not.
  void windowPlacedInsideTheScreen_data() {
    QTest::addColumn<int>("left");  // pixels
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");  // of the client area
    QTest::newRow("stored position") << 210 << 154 << 411;
    QTest::newRow("past the right and bottom") << 5000 << 4000 << 411;
    QTest::newRow("above and left") << -300 << -200 << 411;
    // As on a small screen at a scale factor of 2: the top left shows.
    QTest::newRow("wider than the screen") << 210 << 154 << 5000;
  }
  void windowPlacedInsideTheScreen() {
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    forms::FormDesc desc = mainwin::TarvelForm();
    desc.clientLeft = left * 15;
    desc.clientTop = top * 15;
    desc.clientWidth = width * 15;
    forms::Form form(desc);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(forms::detail::WindowOf(form)));
    const QRect area = forms::detail::WindowOf(form)->screen()->availableGeometry();
    const QRect frame = forms::detail::WindowOf(form)->frameGeometry();
    if (width > area.width()) {  // its left edge shows; it keeps its height's place
      QCOMPARE(frame.left(), area.left());
      QCOMPARE(forms::detail::ClientOf(form)->mapToGlobal(QPoint(0, 0)).y(), 154);
      return;
    }
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())));
    if (left == 210) QCOMPARE(forms::detail::ClientOf(form)->mapToGlobal(QPoint(0, 0)), QPoint(210, 154));
  }

  void menu() {
    QMenuBar* bar = forms::detail::WindowOf(w->Form())->findChild<QMenuBar*>();
    const QList<QAction*> top = bar->actions();
    QCOMPARE(top.size(), 1);
    QCOMPARE(top[0]->text(), QStringLiteral("Help(&H)"));
    const QList<QAction*> items = top[0]->menu()->actions();
    QCOMPARE(items.size(), 4);
    const struct {
      const char* caption;
      const char* shortcut;
    } expected[] = {
        {"目次(&C)", "Ctrl+C"}, {"ｷｰﾜｰﾄﾞ検索(&S)", "Ctrl+S"}, {nullptr, ""}, {"ﾊﾞｰｼﾞｮﾝ情報(&A)", "Ctrl+A"}};
    for (int i = 0; i < 4; ++i) {
      if (!expected[i].caption) {
        QVERIFY(items[i]->isSeparator());
        continue;
      }
      QCOMPARE(items[i]->text(), QString::fromUtf8(expected[i].caption));
      QCOMPARE(items[i]->shortcut(), QKeySequence(QString::fromUtf8(expected[i].shortcut)));
    }
    // Half-width katakana, as stored: ｷ is U+FF77, not the full-width キ.
    QVERIFY(items[1]->text().startsWith(QChar(0xFF77)));
  }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
