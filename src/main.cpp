#include "help/help.h"
#include "mainwin/tarvel.h"
#include "platform/app.h"

int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  mainwin::tarvel main;
  help::Handlers handlers(main);
  return app.Run(main.Form());
}
