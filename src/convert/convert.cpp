/*
 * Runs the conversion for one click; an error thrown by Resample passes straight through, leaving
 * the controls enabled and the focus unmoved.
 */
#include "convert/convert.h"

#include "convert/resample.h"

namespace convert {

void Command1_Click(state::ProgramState& s, platform::TextBox& Text1, platform::CommandButton& Command3,
                    const platform::PictureBox& Picture1, platform::PictureBox& Picture3) {
  if (s.ImageName.empty()) return;
  Text1.SetEnabled(true);
  Command3.SetEnabled(true);
  Resample(s, Picture1, Picture3);
  Text1.SetFocus();
}

}  // namespace convert
