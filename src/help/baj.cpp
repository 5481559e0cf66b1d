#include "help/baj.h"

#include <QImage>

namespace help {

baj::baj(forms::Form& main)
    : main_(main), form_(BajForm()), Command1(form_.Button("Command1")), Image1(form_.Image("Image1")) {
  Image1.SetPicture(picture::Picture(QImage(QStringLiteral(":/tarvel.png"))));
  form_.Load = [this] { Form_Load(); };
  Command1.Click = [this] { Command1_Click(); };
  // However the box goes away (its OK button or the window's close button),
  // the main window must not be left disabled.
  form_.Unloaded = [this] { main_.SetEnabled(true); };
}

void baj::Form_Load() { main_.SetEnabled(false); }

void baj::Command1_Click() {
  main_.SetEnabled(true);
  form_.Unload();
}

}  // namespace help
