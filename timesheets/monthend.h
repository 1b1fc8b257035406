#pragma once

#include "batch.h"
#include "monthrange.h"

#include <QString>
#include <QStringList>
#include <functional>

// The payroll office's month-end in one command, run on the first working
// day of the month:
//
//   tabel month-end --month M --year Y --dir FOLDER [--db NAME --server ADDRESS]
//
// Rebuilds both kinds of the month's hours-sheet rows, then writes into
// FOLDER every monthly timesheet workbook, the printed hours by day and the
// four period reports of the month, each by the same code as its own batch
// command (and so as its window), under readable Russian names that start
// with the month ("2026-11 Табель сделка.xlsx"). One line per file says
// what was written and how long it took.
//
// All or nothing: the files are written into a temporary folder inside
// FOLDER and moved to their names only when every one of them is done; on
// any failure nothing new is left in FOLDER and the exit code is 1 (2 for
// wrong arguments), with the reason in Russian on the error output.
namespace MonthEnd {

struct Output {
    QString title;     // the file name after the month, without the extension
    QString extension; // "xlsx" or "pdf"
    // Writes the month's file by the code of its batch command; that
    // command's exit code.
    std::function<int(const MonthRange &month, const QString &file)> write;
};

// Every file of a month-end, in the order they are written.
const QVector<Output> &outputs();
// "2026-11 Табель сделка.xlsx"
QString fileName(const Output &output, const MonthRange &month);

int run(const QStringList &arguments, const BatchConnector &connect = connectBatchDatabase);

} // namespace MonthEnd
