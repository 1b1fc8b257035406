#pragma once

#include <QString>
#include <QStringList>

// The program's commands without a window, for the payroll office's
// month-end jobs: `report`, `export`, `rebuild` and `month-end` (see
// reports/README.md and timesheets/README.md).
namespace BatchCommands {

// Whether the program's first argument names one of them.
bool isCommand(const QString &firstArgument);

// Runs the command the arguments (without the program name) give; the
// program's exit code.
int run(const QStringList &arguments);

} // namespace BatchCommands
