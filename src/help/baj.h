#pragma once

#include "forms/form.h"

namespace help {

// The version box's stored description.
const forms::FormDesc& BajForm();

// The version box `baj`: the program's name, version and notice, and an OK
// button. While it is shown the main window takes no input.
class baj {
 public:
  // `main` is the window the box holds disabled while it is shown.
  explicit baj(forms::Form& main);

  forms::Form& Form() { return form_; }
  void Show() { form_.Show(); }

  void Form_Load();
  void Command1_Click();

 private:
  forms::Form& main_;
  forms::Form form_;

 public:
  forms::CommandButton& Command1;
  forms::ImageBox& Image1;
};

}  // namespace help
