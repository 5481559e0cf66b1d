// The smallest Qt Widgets program that shows a window with one line of
// Japanese text in the program's font: what start-up costs once text is
// drawn at all (the font system set up, a font file opened). A second
// reference beside the empty window.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"), {QStringLiteral("IPAMincho")});
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal text"));
  window.resize(210, 154);
  QLabel label(QStringLiteral("画像ファイルを選んでください"), &window);
  label.setFont(QFont(QStringLiteral("ＭＳ 明朝"), 9));
  label.move(8, 8);
  window.show();
  return app.exec();
}
