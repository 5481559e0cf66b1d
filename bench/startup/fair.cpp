// The fair start-up baseline: the plain Qt program a developer would write
// for a window like the program's, with none of its logic. The same widget
// kinds at the same places (a drop-down, three list views, a line edit, four
// buttons, three labels, two framed boxes and the canvas, a menu bar with the
// Help menu), the same fonts through the same substitutions, the same
// Japanese texts and Qt's Japanese translation, the list icons from the
// style, shown in the same window size. It reads no folder and no mount
// table: what the program does beyond this is its own cost.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Twips to pixels, as the program's forms place their controls.
QRect Place(int left, int top, int width, int height) {
  return {left / 15, top / 15, width / 15, height / 15};
}

template <class W>
W* Put(QWidget* parent, QRect at, const QFont& font) {
  auto* w = new W(parent);
  w->setGeometry(at);
  w->setFont(font);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"),
                             {QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝")});
  QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("Liberation Serif")});
  QTranslator japanese;
  if (japanese.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&japanese);
  const QFont mincho9(QStringLiteral("ＭＳ 明朝"), 9), mincho12(QStringLiteral("ＭＳ 明朝"), 12),
      times9(QStringLiteral("Times New Roman"), 9),
      times12(QStringLiteral("Times New Roman"), 12, QFont::Bold);
  QFont mincho975 = mincho9;
  mincho975.setPointSizeF(9.75);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Tarvel Ver 2"));
  QPalette grey = window.palette();
  grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  window.setPalette(grey);
  window.setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QMenuBar(&window);
  QMenu* help = bar->addMenu(QStringLiteral("Help(&H)"));
  help->addAction(QStringLiteral("目次(&C)"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  help->addAction(QStringLiteral("ｷｰﾜｰﾄﾞ検索(&S)"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  help->addSeparator();
  help->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
  layout->setMenuBar(bar);
  auto* client = new QWidget(&window);
  client->setFixedSize(6165 / 15, 5400 / 15);
  layout->addWidget(client);

  QStyle* style = QApplication::style();
  auto* drives = Put<QComboBox>(client, Place(120, 120, 2535, 300), mincho9);
  drives->addItem(style->standardIcon(QStyle::SP_DriveHDIcon), QStringLiteral("/"));

  auto* folders = Put<QListView>(client, Place(120, 480, 2535, 1770), mincho9);
  auto* folderRows = new QStandardItemModel(folders);
  const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon),
              closed = style->standardIcon(QStyle::SP_DirClosedIcon);
  for (const char* name : {"/", "tmp", "tarvel-bench", "empty"})
    folderRows->appendRow(new QStandardItem(open, QString::fromUtf8(name)));
  folderRows->appendRow(new QStandardItem(closed, QStringLiteral("写真")));
  folders->setModel(folderRows);
  for (QRect at : {Place(2760, 480, 3255, 1710), Place(2760, 2760, 3255, 1530)}) {
    auto* files = Put<QListView>(client, at, mincho9);
    files->setModel(new QStandardItemModel(files));
  }

  Put<QLineEdit>(client, Place(2760, 4440, 1575, 360), mincho12)->setText(QStringLiteral(".ico"));
  Put<QPushButton>(client, Place(120, 5040, 1815, 225), times9)->setText(QStringLiteral("Image Clear"));
  Put<QPushButton>(client, Place(2760, 4920, 3255, 375), times9)->setText(QStringLiteral("End"));
  Put<QPushButton>(client, Place(4440, 4440, 1575, 375), times9)->setText(QStringLiteral("Icon File Save"));
  auto* convert = Put<QPushButton>(client, Place(120, 4680, 1815, 255), mincho975);
  convert->setText(QStringLiteral("Icon Conv =>"));
  convert->setFlat(true);
  Put<QLabel>(client, Place(120, 2280, 2535, 375), times12)->setText(QStringLiteral("Select Image View"));
  Put<QLabel>(client, Place(2760, 2280, 3255, 375), times12)->setText(QStringLiteral("Icon File List Box"));
  Put<QLabel>(client, Place(2760, 120, 3255, 375), times12)->setText(QStringLiteral("Image Select List Box"));
  auto* canvas = Put<QFrame>(client, Place(2160, 4680, 495, 495), mincho9);
  canvas->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  canvas->setLineWidth(2);
  Put<QFrame>(client, Place(120, 2760, 2535, 1815), mincho9)->setFrameStyle(QFrame::Box | QFrame::Plain);

  window.show();
  return app.exec();
}
