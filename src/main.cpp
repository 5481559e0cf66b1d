#include "forms/app.h"
#include "mainwin/tarvel.h"

int main(int argc, char** argv) {
  forms::Application app(argc, argv);
  mainwin::tarvel main;
  return app.Run(main.Form());
}
