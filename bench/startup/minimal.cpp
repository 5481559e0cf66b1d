// The smallest Qt Widgets program that shows a window: the reference for
// the program's start-up. Built with the program's own flags.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("minimal"));
  window.resize(210, 154);
  window.show();
  return app.exec();
}
