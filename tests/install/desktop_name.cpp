// Prints the desktop file name that the program's application object gives
// the window system (without ".desktop"), for check-entries.sh to find the
// installed entry of that name: docks and task bars find the entry, and its
// icon, by it.
#include <QGuiApplication>
#include <cstdio>

#include "forms/application.h"

int main(int argc, char** argv) {
  forms::Application app(argc, argv);
  std::printf("%s\n", qPrintable(QGuiApplication::desktopFileName()));
  return 0;
}
