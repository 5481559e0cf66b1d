#pragma once

#include <memory>

namespace forms {

class Form;

// Owns the toolkit for the run: fonts, translations and the event loop.
// SIGTERM, SIGINT and SIGHUP end the loop, as closing the main window does,
// once the event being handled has finished: Run then returns 0.
class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Shows the start-up form (running its Load first) and runs the event loop
  // until the program ends. Returns the exit status.
  int Run(Form& startup);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace forms
