#pragma once

#include <memory>

namespace mainwin {
class tarvel;
}

namespace help {

class baj;

// The main window's Help menu and its End button: their handlers, and the
// version box while it is shown. Lives as long as the main window's run.
class Handlers {
 public:
  // Connects the menu items "mokuji", "kiwado" and "bajon" and the button
  // Command2 of `main`.
  explicit Handlers(mainwin::tarvel& main);
  ~Handlers();
  Handlers(const Handlers&) = delete;
  Handlers& operator=(const Handlers&) = delete;

  void mokuji_Click();
  void kiwado_Click();
  void Command2_Click();
  void bajon_Click();

  // The version box shown last (loaded or since unloaded), or null before
  // the first showing.
  baj* VersionBox() const { return baj_.get(); }

 private:
  mainwin::tarvel& main_;
  std::unique_ptr<baj> baj_;
};

}  // namespace help
