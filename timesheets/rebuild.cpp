#include "rebuild.h"
#include "dberror.h"
#include "hourssheet.h"
#include "sqltext.h"

namespace HoursRebuild {

namespace {

// d1 .. d31 of the insert's column list, and the matching sums: the hours of
// the key's records of that day, empty (null) when there is none.
QString dayColumns()
{
    QStringList c;
    for (int d = 1; d <= 31; ++d)
        c << QStringLiteral("d%1").arg(d);
    return c.join(QStringLiteral(", "));
}

// The day columns of a key from its rows (t.d the day, t.h the day's
// hours): the day's sum where the key has records, empty elsewhere.
QString daySums()
{
    QStringList c;
    for (int d = 1; d <= 31; ++d)
        c << QStringLiteral("sum(t.h) filter (where t.d = %1)").arg(d);
    return c.join(QStringLiteral(", "));
}

} // namespace

Statement deleteSql(Kind kind, const MonthRange &month)
{
    // Which rows are the kind's is a fixed part of the text.
    return {QStringLiteral("delete from accounts_dep.h_tabel where ")
                + (kind == Kind::Shifts ? QStringLiteral("smena>0") : QStringLiteral("smena=0"))
                + QStringLiteral(" and month=:month and year=:year"),
            {{QStringLiteral("month"), month.month}, {QStringLiteral("year"), month.year}}};
}

Statement insertSql(Kind kind, const MonthRange &month)
{
    // The month's records are first summed per key and day, then the days
    // of a key are laid out into its day columns: the day is worked out
    // once per record, not once per record and column.
    const QHash<QString, QVariant> values{{QStringLiteral("month"), month.month},
                                          {QStringLiteral("year"), month.year},
                                          {QStringLiteral("date_from"), SqlText::date(month.first())},
                                          {QStringLiteral("date_to"), SqlText::date(month.next())}};
    if (kind == Kind::Shifts) {
        // Every shift above 0 has shift rows, the program's 1..4 and any
        // other a position was given, as the delete takes them all; shift 0
        // or none would make a row the maintenance rebuild deletes.
        return {QStringLiteral("insert into accounts_dep.h_tabel(smena, w_id, month, year, %1) "
                               "select t.smena, t.w_id, :month, :year, %2 from (select s.smena, s.w_id, "
                               "date_part('day', s.data)::integer as d, sum(s.\"time\") as h from accounts_dep.smena s "
                               "where s.data >= to_date(:date_from,'DD.MM.YYYY') and s.data < "
                               "to_date(:date_to,'DD.MM.YYYY') and s.smena > 0 group by 1, 2, 3) t "
                               "group by t.smena, t.w_id")
                    .arg(dayColumns(), daySums()),
                values};
    }
    return {QStringLiteral("insert into accounts_dep.h_tabel(i_type, w_id, i_night, month, year, id_nom, %1) "
                           "select t.id_o, t.id_p, t.i_night, :month, :year, t.id_nom, %2 from (select f.id_p, f.id_o, "
                           "f.i_night, f.id_nom, date_part('day', f.d_date)::integer as d, sum(f.cnt) as h from "
                           "accounts_dep.fatigue f where f.d_date >= to_date(:date_from,'DD.MM.YYYY') and f.d_date < "
                           "to_date(:date_to,'DD.MM.YYYY') group by 1, 2, 3, 4, 5) t "
                           "group by t.id_p, t.id_o, t.i_night, t.id_nom")
                .arg(dayColumns(), daySums()),
            values};
}

int rebuild(Kind kind, const MonthRange &month, const Progress &progress, const QString &connection)
{
    if (!month.isValid())
        throw UserError(QStringLiteral("Неверный месяц или год: табель не перестроен."));
    if (progress)
        progress(1);
    Transaction transaction(connection);
    HoursSheet::lockMonthForRebuild(month.year, month.month, connection);
    Command del(deleteSql(kind, month));
    del.setConnectionName(connection);
    del.execute();
    Command insert(insertSql(kind, month));
    insert.setConnectionName(connection);
    const int rows = insert.execute();
    transaction.commit();
    if (progress)
        progress(month.days());
    return rows;
}

QString failureText(Kind kind, const MonthRange &month, const QString &reason)
{
    return QStringLiteral("Табель %1 за %2 не перестроен, в базе ничего не изменено.\n%3")
        .arg(kind == Kind::Shifts ? QStringLiteral("по сменам") : QStringLiteral("хоз. работ и ср. сдельной"),
             month.inWords(), reason);
}

} // namespace HoursRebuild
