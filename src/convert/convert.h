#pragma once

#include "platform/controls.h"
#include "state/program_state.h"

namespace convert {

// "Icon Conv =>": with a picture picked, enables the name box and the save
// button, samples the source box onto the canvas and puts the focus in the
// name box. With no picture picked it does nothing at all. A source or
// canvas of zero width or height raises the conversion's error after the
// enabling and before anything is drawn.
void Command1_Click(state::ProgramState& s, platform::TextBox& Text1, platform::CommandButton& Command3,
                    const platform::PictureBox& Picture1, platform::PictureBox& Picture3);

}  // namespace convert
