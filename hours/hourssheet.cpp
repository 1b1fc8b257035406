#include "hourssheet.h"
#include "dberror.h"

#include <QStringList>

#include <algorithm>

namespace HoursSheet {
namespace {

QString n(qint64 v)
{
    return QString::number(v);
}

QString rowCondition(int workerId, int shift, const QDate &day)
{
    return QStringLiteral(" where w_id=") + n(workerId) + QStringLiteral(" and smena=") + n(shift)
        + QStringLiteral(" and month=") + n(day.month()) + QStringLiteral(" and year=") + n(day.year());
}

} // namespace

std::optional<qint64> positionHours(int workerId, int shift, const QDate &day, const QString &connection)
{
    Dataset control;
    control.setConnectionName(connection);
    control.addSql(QStringLiteral("select sum(time) as tim from accounts_dep.smena where w_id=") + n(workerId)
                   + QStringLiteral(" and smena=") + n(shift) + QStringLiteral(" and data=to_date('")
                   + day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("', 'DD.MM.YYYY') group by w_id, smena, data"));
    control.open();
    if (control.isEmpty())
        return std::nullopt;
    return control.value(QStringLiteral("tim")).toLongLong();
}

namespace {

// Runs a statement that takes advisory locks; a wait that ran out becomes the
// user's sentence.
void takeLocks(const QString &sql, const QString &busyMessage, const QString &connection)
{
    try {
        selectValue(sql, connection);
    } catch (const DbError &e) {
        if (e.sqlState() == QLatin1String("55P03")) // lock_not_available
            throw UserError(busyMessage);
        throw;
    }
}

} // namespace

void lockWorkerMonths(const QVector<WorkerMonth> &months, const QString &connection)
{
    QVector<std::pair<int, int>> keys;
    QVector<int> monthKeys;
    for (const WorkerMonth &m : months) {
        keys.append({m.workerId, monthKey(m.day.year(), m.day.month())});
        monthKeys.append(monthKey(m.day.year(), m.day.month()));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::sort(monthKeys.begin(), monthKeys.end());
    monthKeys.erase(std::unique(monthKeys.begin(), monthKeys.end()), monthKeys.end());
    if (keys.isEmpty())
        return;

    // The server takes the locks of one statement in the order they are
    // listed; a select lists at most 1664 values, so a change of many
    // workers (a product's delete) sends them in pieces, in the same order.
    QStringList calls;
    for (int month : monthKeys)
        calls.append(QStringLiteral("pg_advisory_xact_lock_shared(") + n(kMonthLockKey) + QStringLiteral(", ") + n(month)
                     + QLatin1Char(')'));
    for (const auto &[worker, month] : keys)
        calls.append(QStringLiteral("pg_advisory_xact_lock(") + n(worker) + QStringLiteral(", ") + n(month)
                     + QLatin1Char(')'));
    constexpr qsizetype kPiece = 1000;
    for (qsizetype at = 0; at < calls.size(); at += kPiece)
        takeLocks(QStringLiteral("select ") + calls.mid(at, kPiece).join(QStringLiteral(", ")), kWorkerMonthBusy, connection);
}

void lockMonthForRebuild(int year, int month, const QString &connection)
{
    takeLocks(QStringLiteral("select pg_advisory_xact_lock(") + n(kMonthLockKey) + QStringLiteral(", ")
                  + n(monthKey(year, month)) + QLatin1Char(')'),
              kMonthBusy, connection);
}

void updateDayCell(int workerId, int shift, const QDate &day, const QString &connection)
{
    // One writer at a time per worker and month, so that two copies saving
    // at once never make a second row nor write a stale sum.
    lockWorkerMonths({{workerId, day}}, connection);

    Dataset control;
    control.setConnectionName(connection);
    control.addSql(QStringLiteral("select count(w_id) as cnt from accounts_dep.h_tabel") + rowCondition(workerId, shift, day));
    control.open();
    const int rows = control.intValue(QStringLiteral("cnt"));
    control.close();

    const std::optional<qint64> hours = positionHours(workerId, shift, day, connection);
    const QString cell = QStringLiteral("d") + n(day.day());

    Command write;
    write.setConnectionName(connection);
    if (rows != 0) {
        write.setSql(QStringLiteral("update accounts_dep.h_tabel set ") + cell + QLatin1Char('=')
                     + (hours ? n(*hours) : QStringLiteral("NULL")) + rowCondition(workerId, shift, day));
    } else if (hours) {
        write.setSql(QStringLiteral("insert into accounts_dep.h_tabel(smena, w_id, month, year, ") + cell
                     + QStringLiteral(") values(") + n(shift) + QStringLiteral(", ") + n(workerId) + QStringLiteral(", ")
                     + n(day.month()) + QStringLiteral(", ") + n(day.year()) + QStringLiteral(", ") + n(*hours)
                     + QStringLiteral(")"));
    } else {
        return; // no row and nothing to record
    }
    write.execute();
}

QString hoursByDaySql()
{
    return QStringLiteral(
        "select person.s_caption fio,sum(d1) as sd1,sum(d2) as sd2,sum(d3) as sd3,sum(d4) as sd4, sum(d5) as sd5,"
        "sum(d6) as sd6,sum(d7) as sd7,sum(d8) as sd8,sum(d9) as sd9, sum(d10) as sd10,sum(d11) as sd11,"
        "sum(d12) as sd12,sum(d13) as sd13, sum(d14) as sd14,sum(d15) as sd15,sum(d16) as sd16,sum(d17) as sd17, "
        "sum(d18) as sd18,sum(d19) as sd19,sum(d20) as sd20,sum(d21) as sd21, sum(d22) as sd22,sum(d23) as sd23,"
        "sum(d24) as sd24,sum(d25) as sd25, sum(d26) as sd26,sum(d27) as sd27,sum(d28) as sd28,sum(d29) as sd29, "
        "sum(d30) as sd30,sum(d31) as sd31 from accounts_dep.h_tabel, cmn_contractor.person person where "
        "h_tabel.w_id=person.s_code::t_integer and month=:mnth and year=:yea group by fio order by fio");
}

} // namespace HoursSheet
