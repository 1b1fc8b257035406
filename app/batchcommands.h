#pragma once

#include <QString>
#include <QStringList>

// The program's commands without a window, for the payroll office's
// month-end jobs: `report`, `export`, `rebuild` and `month-end` (see
// reports/README.md and timesheets/README.md), and `history`, the change
// history of a period into a workbook (history/README.md). They connect as
// PostgreSQL's clients do (PGUSER with PGPASSWORD or ~/.pgpass), or as the
// account of `--user NAME`, whose password is asked on the terminal when
// neither has it.
namespace BatchCommands {

// Whether the program's first argument names one of them.
bool isCommand(const QString &firstArgument);

// Runs the command the arguments (without the program name) give; the
// program's exit code.
int run(const QStringList &arguments);

} // namespace BatchCommands
