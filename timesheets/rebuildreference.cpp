/*
 * Carries out the row-by-row rebuild on one named connection and counts each statement it sends,
 * so the count can be compared with the set-based rebuild's. The delete goes first. Then one
 * parameterised read is reopened for each day of the month. Each grouped record it returns leads
 * to a count of the key's existing row, then either an update of that day's cell or an insert of a
 * new row. The order matters: a later day finds the row an earlier day inserted and fills only its
 * own cell.
 */
#include "rebuildreference.h"

namespace HoursRebuild {

int referenceRebuild(Kind kind, const MonthRange &month, const QString &connection)
{
    int statements = 0;
    const auto run = [&](const Statement &statement) {
        Command c(statement);
        c.setConnectionName(connection);
        c.execute();
        ++statements;
    };
    // Reads the single value of a count query; the counter rises before the query is sent.
    const auto count = [&](const Statement &statement) {
        ++statements;
        return selectValue(statement, connection).toInt();
    };

    const bool shifts = kind == Kind::Shifts;
    run({QStringLiteral("delete from accounts_dep.h_tabel where ") + (shifts ? QStringLiteral("smena>0") : QStringLiteral("smena=0"))
             + QStringLiteral(" and month=:month and year=:year"),
         {{QStringLiteral("month"), month.month}, {QStringLiteral("year"), month.year}}});

    // The day's records grouped by key, with their summed hours as tim; only :data changes from
    // day to day, so this one dataset serves the whole month.
    Dataset dt(shifts ? QStringLiteral(" select smena, w_id, sum(time) as tim from accounts_dep.smena where data=:data "
                                       "group by smena,w_id;")
                      : QStringLiteral(" select f.id_p, f.id_o, f.i_night, sum(f.cnt) as tim, f.id_nom from "
                                       "accounts_dep.fatigue f where f.d_date =:data group by f.id_p, f.id_o, "
                                       "f.i_night, f.id_nom order by id_p;"));
    dt.setConnectionName(connection);
    const QString countRows = QStringLiteral("select count(w_id) as cnt from accounts_dep.h_tabel h_tabel");
    // Days run from 1 to month.days(), so the cells past a short month's last day are never
    // touched.
    for (int i = 1; i <= month.days(); ++i) {
        const QString cell = QStringLiteral("d%1").arg(i);
        dt.setParam(QStringLiteral("data"), QDate(month.year, month.month, i));
        dt.open();
        ++statements;
        for (int r = 0; r < dt.recordCount(); ++r) {
            // The ids and hours as whole numbers.
            const auto v = [&](const char *f) { return QVariant(dt.valueAt(r, QLatin1String(f)).toLongLong()); };
            QHash<QString, QVariant> values{{QStringLiteral("month"), month.month}, {QStringLiteral("year"), month.year}};
            if (shifts) {
                values.insert({{QStringLiteral("w_id"), v("w_id")}, {QStringLiteral("smena"), v("smena")}});
                const QString key = QStringLiteral(" where w_id=:w_id and smena=:smena and month=:month and year=:year");
                // A key has a row once an earlier day inserted it; on the first day a key has
                // records, its row is inserted with only that day's cell filled.
                if (count({countRows + key, values}) != 0) {
                    // The old program wrote these hours as a quoted text.
                    values.insert(QStringLiteral("tim"), v("tim").toString());
                    run({QStringLiteral("update accounts_dep.h_tabel set ") + cell + QStringLiteral("=:tim") + key, values});
                } else {
                    values.insert(QStringLiteral("tim"), v("tim"));
                    run({QStringLiteral("insert into accounts_dep.h_tabel(smena, w_id, month, year, ") + cell
                             + QStringLiteral(") values(:smena, :w_id, :month, :year, :tim)"),
                         values});
                }
            } else {
                // id_p is stored as w_id and id_o as i_type; together with id_nom, i_night, month
                // and year they form the key that the count and the update match on.
                values.insert({{QStringLiteral("w_id"), v("id_p")},
                               {QStringLiteral("i_type"), v("id_o")},
                               {QStringLiteral("i_night"), v("i_night")},
                               {QStringLiteral("id_nom"), v("id_nom")}});
                const QString key = QStringLiteral(
                    " where w_id=:w_id and i_type=:i_type and i_night=:i_night and month=:month and year=:year and "
                    "id_nom=:id_nom");
                const bool exists = count({countRows + key, values}) != 0;
                values.insert(QStringLiteral("tim"), v("tim"));
                if (exists)
                    run({QStringLiteral("update accounts_dep.h_tabel set ") + cell + QStringLiteral("=:tim") + key, values});
                else
                    run({QStringLiteral("insert into accounts_dep.h_tabel(i_type, w_id, i_night, month, year, ") + cell
                             + QStringLiteral(", id_nom) values(:i_type, :w_id, :i_night, :month, :year, :tim,:id_nom)"),
                         values});
            }
        }
        dt.close();
    }
    // Example: in a 30-day month whose only records are two new keys on one day, this is 1 delete,
    // 30 reads, 2 counts and 2 inserts, which gives 35.
    return statements;
}

} // namespace HoursRebuild
