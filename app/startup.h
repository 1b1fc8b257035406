#pragma once

#include <QStringList>

namespace Startup {

// Creates the data module and connects with the command-line arguments
// (without the program name); then the day sheet, the login window and every
// other window once, in the program's fixed order, and wires them together.
// False when the database cannot be reached: the user has been told and no
// window is made.
bool createWindows(const QStringList &arguments);

// The whole run of the program's windows: creates them, shows the login
// window inside the event loop and runs the loop until the program ends.
// The program's exit code.
int run(const QStringList &arguments);

// Deletes the windows and the data module again (tests, and the end of the
// program).
void destroyWindows();

} // namespace Startup
