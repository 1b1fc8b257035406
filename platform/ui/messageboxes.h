#pragma once

namespace Msg {

// Makes the program's messages real message boxes over the active window
// (the program does so at its start; tests keep their recorders).
void useMessageBoxes();

} // namespace Msg
