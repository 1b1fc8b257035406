/*
 * Keeps the hours sheet accounts_dep.h_tabel in step with the shift positions in
 * accounts_dep.smena: one row per worker, shift and month, with a column d1..d31 for each day.
 * updateDayCell locks the worker's month, counts that row, sums the day's position hours, then
 * updates the day's cell, inserts the row or does nothing. The lock statements use
 * pg_advisory_xact_lock calls, held until the transaction ends: writers take the month's key
 * shared and their own worker key exclusive, while rebuildLockSql takes the month's key exclusive.
 * hoursByDaySql sums a month's hours per worker and day.
 */
#include "hourssheet.h"
#include "dberror.h"
#include "sqltext.h"

#include <QStringList>

#include <algorithm>

namespace HoursSheet {
namespace {

// The worker's row of the shift in the day's month.
const QString kRowOfShift = QStringLiteral(" where w_id=:w_id and smena=:smena and month=:month and year=:year");

QHash<QString, QVariant> rowValues(int workerId, int shift, const QDate &day)
{
    // Only the month and year are bound; the day itself becomes the column name.
    return {{QStringLiteral("w_id"), workerId},
            {QStringLiteral("smena"), shift},
            {QStringLiteral("month"), day.month()},
            {QStringLiteral("year"), day.year()}};
}

} // namespace

QString dayColumn(const QDate &day)
{
    // The day of the month selects the column: the 7th gives "d7".
    return QStringLiteral("d%1").arg(day.day());
}

Statement positionHoursSql(int workerId, int shift, const QDate &day)
{
    // The group by gives no row when the day has no positions, so positionHours tells "no
    // positions" (nullopt) from a sum; a null sum of null times reads as 0 through toLongLong.
    return {QStringLiteral("select sum(time) as tim from accounts_dep.smena where w_id=:w_id and smena=:smena and "
                           "data=to_date(:data, 'DD.MM.YYYY') group by w_id, smena, data"),
            {{QStringLiteral("w_id"), workerId},
             {QStringLiteral("smena"), shift},
             {QStringLiteral("data"), SqlText::date(day)}}};
}

Statement rowCountSql(int workerId, int shift, const QDate &day)
{
    return {QStringLiteral("select count(w_id) as cnt from accounts_dep.h_tabel") + kRowOfShift,
            rowValues(workerId, shift, day)};
}

Statement cellUpdateSql(int workerId, int shift, const QDate &day, std::optional<qint64> hours)
{
    QHash<QString, QVariant> values = rowValues(workerId, shift, day);
    // With no hours the cell is set to null, which clears a day whose last position is gone.
    values.insert(QStringLiteral("tim"), hours ? QVariant(*hours) : QVariant());
    // A column name cannot be a bound parameter, so dayColumn is spliced into the text.
    return {QStringLiteral("update accounts_dep.h_tabel set ") + dayColumn(day) + QStringLiteral("=:tim") + kRowOfShift,
            values};
}

Statement rowInsertSql(int workerId, int shift, const QDate &day, qint64 hours)
{
    QHash<QString, QVariant> values = rowValues(workerId, shift, day);
    values.insert(QStringLiteral("tim"), hours);
    return {QStringLiteral("insert into accounts_dep.h_tabel(smena, w_id, month, year, ") + dayColumn(day)
                + QStringLiteral(") values(:smena, :w_id, :month, :year, :tim)"),
            values};
}

std::optional<qint64> positionHours(int workerId, int shift, const QDate &day, const QString &connection)
{
    Dataset control;
    // The given connection keeps the read inside the transaction that holds the locks.
    control.setConnectionName(connection);
    control.setStatement(positionHoursSql(workerId, shift, day));
    control.open();
    if (control.isEmpty())
        return std::nullopt;
    return control.value(QStringLiteral("tim")).toLongLong();
}

namespace {

// Runs a statement that takes advisory locks; a wait that ran out becomes the
// user's sentence.
void takeLocks(const Statement &statement, const QString &busyMessage, const QString &connection)
{
    // Only lock_not_available becomes a UserError with busyMessage; every other DbError is
    // rethrown unchanged.
    try {
        selectValue(statement, connection);
    } catch (const DbError &e) {
        if (e.sqlState() == QLatin1String("55P03")) // lock_not_available
            throw UserError(busyMessage);
        throw;
    }
}

} // namespace

QVector<Statement> workerMonthLockSql(const QVector<WorkerMonth> &months)
{
    QVector<std::pair<int, int>> keys;
    QVector<int> monthKeys;
    for (const WorkerMonth &m : months) {
        keys.append({m.workerId, monthKey(m.day.year(), m.day.month())});
        monthKeys.append(monthKey(m.day.year(), m.day.month()));
    }
    // Sorting and removing duplicates make every caller take its locks in the same ascending
    // order, so two transactions with overlapping worker months wait for each other instead of
    // deadlocking.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::sort(monthKeys.begin(), monthKeys.end());
    monthKeys.erase(std::unique(monthKeys.begin(), monthKeys.end()), monthKeys.end());
    if (keys.isEmpty())
        return {};

    // A lock and its two keys: the month lock's or the worker's, and the
    // month.
    struct Call {
        QString function;
        int key;
        int month;
    };
    QVector<Call> calls;
    // The shared month locks come first, then the exclusive worker locks. A month being rebuilt,
    // locked exclusive by rebuildLockSql, blocks them all.
    for (int month : monthKeys)
        calls.append({QStringLiteral("pg_advisory_xact_lock_shared"), kMonthLockKey, month});
    for (const auto &[worker, month] : keys)
        calls.append({QStringLiteral("pg_advisory_xact_lock"), worker, month});

    // The server takes the locks of one statement in the order they are
    // listed; a select lists at most 1664 values, so a change of many
    // workers (a product's delete) sends them in pieces, in the same order.
    constexpr qsizetype kPiece = 1000;
    QVector<Statement> pieces;
    // Pieces of 1000 calls bind 2000 parameters each: 2500 calls give statements of 1000, 1000 and
    // 500.
    for (qsizetype at = 0; at < calls.size(); at += kPiece) {
        Statement piece;
        QStringList listed;
        for (qsizetype i = at; i < std::min(at + kPiece, calls.size()); ++i) {
            // Names restart in each piece (key0, month0 and on), since each piece is its own
            // statement.
            const QString key = QStringLiteral("key%1").arg(i - at), month = QStringLiteral("month%1").arg(i - at);
            listed.append(calls[i].function + QStringLiteral("(:") + key + QStringLiteral(", :") + month
                          + QLatin1Char(')'));
            piece.params.insert(key, calls[i].key);
            piece.params.insert(month, calls[i].month);
        }
        piece.sql = QStringLiteral("select ") + listed.join(QStringLiteral(", "));
        pieces.append(piece);
    }
    return pieces;
}

Statement rebuildLockSql(int year, int month)
{
    // The exclusive month lock waits for every writer holding the month shared and keeps new
    // writers out until the transaction ends.
    return {QStringLiteral("select pg_advisory_xact_lock(:key, :month)"),
            {{QStringLiteral("key"), kMonthLockKey}, {QStringLiteral("month"), monthKey(year, month)}}};
}

void lockWorkerMonths(const QVector<WorkerMonth> &months, const QString &connection)
{
    for (const Statement &piece : workerMonthLockSql(months))
        takeLocks(piece, kWorkerMonthBusy, connection);
}

void lockMonthForRebuild(int year, int month, const QString &connection)
{
    takeLocks(rebuildLockSql(year, month), kMonthBusy, connection);
}

void updateDayCell(int workerId, int shift, const QDate &day, const QString &connection)
{
    // One writer at a time per worker and month, so that two copies saving
    // at once never make a second row nor write a stale sum.
    lockWorkerMonths({{workerId, day}}, connection);

    // The count is read under the lock, so no other copy can insert the row between this count and
    // the insert below.
    const int rows = selectValue(rowCountSql(workerId, shift, day), connection).toInt();
    const std::optional<qint64> hours = positionHours(workerId, shift, day, connection);

    Command write;
    write.setConnectionName(connection);
    // Once a row exists it is updated even with no hours, clearing the cell. Without a row, hours
    // of 8 insert a row with 8 in the day's column.
    if (rows != 0)
        write.setStatement(cellUpdateSql(workerId, shift, day, hours));
    else if (hours)
        write.setStatement(rowInsertSql(workerId, shift, day, *hours));
    else
        return; // no row and nothing to record
    write.execute();
}

QString hoursByDaySql()
{
    // The sheet's w_id is matched to person.s_code cast to t_integer, and each day is summed over
    // all the worker's shifts. The caller binds :mnth and :yea, and the rows come ordered by name,
    // then number.
    return QStringLiteral(
        "select person.s_caption fio,h_tabel.w_id tab_no,sum(d1) as sd1,sum(d2) as sd2,sum(d3) as sd3,sum(d4) as sd4, sum(d5) as sd5,"
        "sum(d6) as sd6,sum(d7) as sd7,sum(d8) as sd8,sum(d9) as sd9, sum(d10) as sd10,sum(d11) as sd11,"
        "sum(d12) as sd12,sum(d13) as sd13, sum(d14) as sd14,sum(d15) as sd15,sum(d16) as sd16,sum(d17) as sd17, "
        "sum(d18) as sd18,sum(d19) as sd19,sum(d20) as sd20,sum(d21) as sd21, sum(d22) as sd22,sum(d23) as sd23,"
        "sum(d24) as sd24,sum(d25) as sd25, sum(d26) as sd26,sum(d27) as sd27,sum(d28) as sd28,sum(d29) as sd29, "
        "sum(d30) as sd30,sum(d31) as sd31 from accounts_dep.h_tabel, cmn_contractor.person person where "
        "h_tabel.w_id=person.s_code::t_integer and month=:mnth and year=:yea group by h_tabel.w_id, fio order by fio, "
        "tab_no");
}

} // namespace HoursSheet
