#pragma once

#include "dataset.h"

#include <QDate>
#include <QVector>
#include <optional>

// Upkeep of the monthly hours sheet (accounts_dep.h_tabel): the day cell of
// a worker's shift row holds the hours of all the worker's positions of that
// shift and day.
namespace HoursSheet {

// Hours of the worker's positions of a shift and day; nothing when there is
// no position. Read as the server's 64-bit sum.
std::optional<qint64> positionHours(int workerId, int shift, const QDate &day,
                                 const QString &connection = QString::fromLatin1(kMainConnection));

// The hours sheet's column of the day, "d1" .. "d31": a column name, the one
// piece of the upkeep's statements that is written into their text.
QString dayColumn(const QDate &day);

// The statements of a shift row's upkeep, with their values.
// The hours of the worker's positions of the shift and day (tim); no row
// when there is none.
Statement positionHoursSql(int workerId, int shift, const QDate &day);
// The number of the worker's rows of the shift in the day's month.
Statement rowCountSql(int workerId, int shift, const QDate &day);
// Writes the day's cell of the worker's row of the shift: the hours, or
// empty when there are none.
Statement cellUpdateSql(int workerId, int shift, const QDate &day, std::optional<qint64> hours);
// The worker's row of the shift in the day's month, with the day's hours.
Statement rowInsertSql(int workerId, int shift, const QDate &day, qint64 hours);

// ---------------------------------------------------------------------------
// The hours sheet's locking protocol. Every writer of accounts_dep.h_tabel
// follows it, on every workstation: a shift save or delete, a maintenance
// save or delete, a recalculation, a month's rebuild.
//
//  1. The whole change, the records the cells are summed from and the cells
//     themselves, is one transaction. A writer that changes or deletes an
//     existing record first locks that row (select ... for update, delete
//     ... returning): that is how it learns where the record really stands,
//     whatever its window showed, and the cells of that place are
//     the ones it recomputes.
//     No holder of the locks below ever waits for such a row lock, so this
//     comes first without making a circle.
//  2. Before it reads or writes anything of the change, the writer takes the
//     month lock of every month it writes, in ascending order of month:
//     shared by writers of single day cells (many may hold it together),
//     exclusive by a rebuild of the whole month (it waits for them all and
//     keeps new ones out until it commits).
//  3. Then a writer of single cells takes the worker-month lock of every
//     worker and month whose cells it writes, in ascending order of (worker,
//     month): one such writer at a time per worker and month, so no second
//     row of a key and no stale sum. A rebuild, holding its month alone,
//     needs none.
//
// The locks are PostgreSQL advisory locks held to the end of the
// transaction: month (-1, yyyymm), worker-month (worker, yyyymm). Taking all
// locks in one fixed order means two writers never wait on each other in a
// circle. A wait is bounded by the session's lock_timeout; when it runs out,
// the functions below throw UserError with a Russian sentence saying that
// another workstation is writing and that nothing was saved.
// ---------------------------------------------------------------------------

struct WorkerMonth {
    int workerId = 0;
    QDate day; // any day of the month
};

// Steps 2 and 3 for a writer of single day cells: the shared month locks of
// the months concerned, then the worker-month locks.
void lockWorkerMonths(const QVector<WorkerMonth> &months,
                      const QString &connection = QString::fromLatin1(kMainConnection));

// Step 2 for a rebuild: the month's exclusive lock.
void lockMonthForRebuild(int year, int month, const QString &connection = QString::fromLatin1(kMainConnection));

// The statements that take those locks, in the order they are run: the
// month locks first, then the worker-month locks, each kind ascending, in
// pieces the server accepts.
QVector<Statement> workerMonthLockSql(const QVector<WorkerMonth> &months);
Statement rebuildLockSql(int year, int month);

// The advisory-lock keys, for tests and for other programs that write the
// hours sheet.
inline constexpr int kMonthLockKey = -1;
inline int monthKey(int year, int month) { return year * 100 + month; }

// The sentences shown when a lock could not be had in time.
inline const QString kWorkerMonthBusy = QStringLiteral(
    "Другая рабочая станция сейчас записывает табель этого рабочего за этот месяц. "
    "Ничего не сохранено, попробуйте ещё раз.");
inline const QString kMonthBusy = QStringLiteral(
    "Другая рабочая станция сейчас записывает табель за этот месяц. Ничего не изменено, попробуйте ещё раз.");

// Makes the day cell of the worker's shift row of that month agree with the
// positions: their hours, or empty when none is left. Creates the month's
// row when the worker has hours and no row yet. Takes the worker's month lock
// (a no-op when the caller holds it already); run it in the same transaction
// as the change of the positions, and take the lock before that change.
void updateDayCell(int workerId, int shift, const QDate &day,
                   const QString &connection = QString::fromLatin1(kMainConnection));

// The hours of every worker by day of a month, summed over the worker's rows:
// one row per worker name with fio and sd1 .. sd31, by name. Parameters mnth
// and yea. The printed hours sheet and the hours export read it.
QString hoursByDaySql();

} // namespace HoursSheet
