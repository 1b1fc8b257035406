#pragma once

#include <QString>

// The end of the program, asked for by the login window, a failed
// connection or a too old build.
namespace Program {

void requestEnd();
bool endRequested();
void resetForTests();

// Sets the Russian locale for the whole program and loads Qt's Russian
// texts (Debian's qt6-translations-l10n). False when they are not
// installed; the program then works with Qt's own texts in English.
bool useRussian();

// "--help" and "--version" as the only argument: the Russian text for the
// standard output, answered before any window or display is made. Empty
// for every other command line.
QString commandLineAnswer(int argc, const char *const *argv);

// The version and build of this program, as "--version" prints it.
QString versionText();

} // namespace Program
