/*
 * Keeps the list of closed months in accounts_dep.closed_month. Each action first checks the
 * month, then runs a statement built here with year and month as named parameters. close and
 * reopen run in a transaction on the given connection and learn from their RETURNING rows whether
 * the list changed. close takes the month's hours-sheet lock in that transaction before inserting.
 */
#include "closedmonths.h"
#include "dberror.h"
#include "hourssheet.h"

namespace ClosedMonths {

namespace {

QHash<QString, QVariant> keyOf(const MonthRange &month)
{
    return {{QStringLiteral("year"), month.year}, {QStringLiteral("month"), month.month}};
}

void checkValid(const MonthRange &month)
{
    // Runs before any database call, so an invalid month raises UserError without touching the
    // connection.
    if (!month.isValid())
        throw UserError(QStringLiteral("Неверный месяц или год."));
}

} // namespace

Statement isClosedSql(const MonthRange &month)
{
    return {QStringLiteral("select count(*) from accounts_dep.closed_month where year=:year and month=:month"),
            keyOf(month)};
}

Statement closeSql(const MonthRange &month)
{
    // ON CONFLICT DO NOTHING returns no row for a month already listed, so close reads zero rows
    // as already closed.
    return {QStringLiteral("insert into accounts_dep.closed_month(year, month) values (:year, :month) "
                           "on conflict (year, month) do nothing returning year"),
            keyOf(month)};
}

Statement reopenSql(const MonthRange &month)
{
    // One row comes back per deleted entry: an unlisted month gives zero, and reopen returns
    // false.
    return {QStringLiteral("delete from accounts_dep.closed_month where year=:year and month=:month returning year"),
            keyOf(month)};
}

QString listSql()
{
    return QStringLiteral("select year, month from accounts_dep.closed_month order by year desc, month desc");
}

bool isClosed(const MonthRange &month, const QString &connection)
{
    checkValid(month);
    return selectValue(isClosedSql(month), connection).toInt() > 0;
}

QVector<MonthRange> list(const QString &connection)
{
    Dataset rows(listSql());
    rows.setConnectionName(connection);
    rows.open();
    QVector<MonthRange> months;
    // Column 0 is the year and column 1 the month, as listSql selects them.
    for (int i = 0; i < rows.recordCount(); ++i)
        months << MonthRange(rows.valueAt(i, 0).toInt(), rows.valueAt(i, 1).toInt());
    return months;
}

bool close(const MonthRange &month, const QString &connection)
{
    checkValid(month);
    return Transaction::run(
        [&] {
            HoursSheet::lockMonthForRebuild(month.year, month.month, connection);
            Dataset inserted;
            inserted.setConnectionName(connection);
            inserted.setStatement(closeSql(month));
            inserted.open();
            return inserted.recordCount() > 0;
        },
        connection);
}

bool reopen(const MonthRange &month, const QString &connection)
{
    checkValid(month);
    return Transaction::run(
        [&] {
            Dataset deleted;
            deleted.setConnectionName(connection);
            deleted.setStatement(reopenSql(month));
            deleted.open();
            return deleted.recordCount() > 0;
        },
        connection);
}

} // namespace ClosedMonths
