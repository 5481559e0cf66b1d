#pragma once

#include "platform/form.h"

namespace mainwin {
class tarvel;
}

namespace help {

// The version box's stored description.
const platform::FormDesc& BajForm();

// The version box `baj`: the program's name, version and notice, and an OK
// button. While it is shown the main window takes no input.
class baj {
 public:
  explicit baj(mainwin::tarvel& main);

  platform::Form& Form() { return form_; }
  void Show() { form_.Show(); }

  void Form_Load();
  void Command1_Click();

 private:
  mainwin::tarvel& main_;
  platform::Form form_;

 public:
  platform::CommandButton& Command1;
  platform::ImageBox& Image1;
};

}  // namespace help
