#pragma once

#include "batch.h"
#include "monthrange.h"

#include <QStringList>

// The month-end of the timesheets without the windows:
//
//   tabel rebuild shifts|maintenance --month M --year Y [--db NAME --server ADDRESS]
//   tabel export hours|piecework|general|maintenance|average|maintenance-groups|
//         average-groups|payroll --month M --year Y --xlsx FILE [--db NAME --server ADDRESS]
//   tabel report hours --month M --year Y --pdf FILE [--db NAME --server ADDRESS]
//
// The rebuilds are the windows' "Перестроить"; "hours" is the export and
// the printed hours sheet of the shift timesheet, the next four the
// exports of the piecework and general timesheet's variants, the two
// "-groups" those of the timesheet by nomenclature groups and "payroll" the
// general payroll timesheet's. Exit codes and
// messages are those of the report batch (0 done, 1 failed while working,
// 2 wrong arguments).
namespace TimesheetBatch {

// Whether the arguments are a timesheet command (rebuild, or report/export
// of one of the names above).
bool handles(const QStringList &arguments);

int run(const QStringList &arguments, const BatchConnector &connect = connectBatchDatabase);

// The timesheets of "export", in the order of the names above.
enum class Sheet { Hours, Piecework, General, Maintenance, Average, MaintenanceGroups, AverageGroups, Payroll };

// The commands with their arguments read: "export <sheet>" writes the
// month's workbook of the timesheet into an .xlsx file, "report hours"
// prints the month's hours by day into a PDF file. They run on the
// program's connection, which is open already, and return the command's
// exit code: 0, or 1 with the reason in Russian on the error output.
int exportTimesheet(Sheet sheet, const MonthRange &month, const QString &xlsxFile);
int printHoursByDay(const MonthRange &month, const QString &pdfFile);

} // namespace TimesheetBatch
