#pragma once

#include "dataset.h"
#include "monthrange.h"

#include <functional>

// The month's rebuild of the hours sheet (accounts_dep.h_tabel) from the
// records its cells are summed from, for when the piecewise upkeep of the
// saves has missed something:
//
//  - shift rows (smena 1..4, i_type 0) from the shift positions
//    (accounts_dep.smena): one row per worker and shift;
//  - maintenance rows (smena 0) from the maintenance-work and
//    average-piecework records (accounts_dep.fatigue): one row per worker,
//    kind of work, night flag and nomenclature group.
//
// Each rebuild deletes the month's rows of its kind and writes them again
// with one grouped insert: a day column holds the day's summed hours where
// the key has records that day and is empty elsewhere; a key without records
// in the month gets no row; rows of the other kind are not touched. The whole
// rebuild is one transaction under the month's exclusive hours-sheet lock
// (see hours/hourssheet.h): saves of that month wait for it, and when it
// fails the month stays exactly as it was.
namespace HoursRebuild {

enum class Kind { Shifts, Maintenance };

// Called with the day reached (1 when starting, the month's last day when
// done), for the window's progress bar.
using Progress = std::function<void(int day)>;

// Rebuilds the month; returns how many rows it wrote. Throws DbError when
// the server refuses a statement and UserError when another workstation
// holds the month too long; in both cases nothing has changed.
int rebuild(Kind kind, const MonthRange &month, const Progress &progress = {},
            const QString &connection = QString::fromLatin1(kMainConnection));

// The statements with their values, for the benchmark and the plans.
Statement deleteSql(Kind kind, const MonthRange &month);
Statement insertSql(Kind kind, const MonthRange &month);

// The sentence shown when a rebuild failed: what failed and that nothing
// was changed.
QString failureText(Kind kind, const MonthRange &month, const QString &reason);

} // namespace HoursRebuild
