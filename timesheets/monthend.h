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
// FOLDER (on every core of the machine, each file on a connection of its
// own) every monthly timesheet workbook, the printed hours by day and the
// four period reports of the month, each by the same code as its own batch
// command (and so as its window), under readable Russian names that start
// with the year and the two-digit month ("2026-03 Табель сделка.xlsx"), so
// that a year's files sort by month. One line per file says what was
// written and how long it took. FOLDER is made, with its parents, when it
// does not exist yet.
//
// The folder is all or nothing: the files are written into a work folder
// inside FOLDER (".tabel-month-end-XXXXXX") and take their names only when
// every one of them is done; the files of an earlier run that they replace
// are kept aside until the last new one is in place, and put back when any
// move fails. On any failure FOLDER holds what it held before (a folder the
// run made is removed again), the exit code is 1 (2 for wrong arguments) and
// the error output says in Russian which step failed and what was already
// done.
//
// The database goes first: what only the folder can refuse (a folder that
// cannot be made or written into, a folder in the way of a file's name,
// another month-end at work in FOLDER) is found before anything is rebuilt.
// Each rebuild is its own transaction and stays done when a later step
// fails: it is right by itself (the window's "Перестроить" does the same)
// and the next run repeats it; the message then says so.
//
// One month-end at a time works in a folder: it holds the lock file
// ".tabel-month-end.lock" there for the whole run, and a second one is
// refused at once. A run that was killed leaves its lock and work folder
// behind; the next run in that folder takes the lock over (its process is
// gone), puts back what a move cut short had set aside and removes the work
// folder.
namespace MonthEnd {

struct Output {
    QString title;     // the file name after the month, without the extension
    QString extension; // "xlsx" or "pdf"
    // Writes the month's file by the code of its batch command; that
    // command's exit code.
    std::function<int(const MonthRange &month, const QString &file)> write;
    // How long it takes beside the others: the heaviest are begun first.
    int weight = 0;
};

// Every file of a month-end, in the order they are written.
const QVector<Output> &outputs();
// "2026-11 Табель сделка.xlsx"
QString fileName(const Output &output, const MonthRange &month);

int run(const QStringList &arguments, const BatchConnector &connect = connectBatchDatabase);

// The last step of a run: moves the finished files `names` from the work
// folder to their names in the target folder, all or nothing. Before the
// first move the names are listed in the work folder's file "перенос"; a
// file each new one replaces is moved into its folder "прежние" first. When
// a move fails, every new file already moved leaves its name again and
// every old file goes back, and a BatchFailure (code 1) says which file
// could not be moved and why; when even that fails, the work folder stays
// with its list, the message says where the old files are, and the next run
// in the folder puts them back. On success the work folder is gone.
void placeFiles(const QString &workFolder, const QString &targetFolder, const QStringList &names);

} // namespace MonthEnd
