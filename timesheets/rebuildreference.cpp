#include "rebuildreference.h"

namespace HoursRebuild {

int referenceRebuild(Kind kind, const MonthRange &month, const QString &connection)
{
    const QString m = QString::number(month.month), y = QString::number(month.year);
    int statements = 0;
    const auto run = [&](const QString &sql) {
        Command c(sql);
        c.setConnectionName(connection);
        c.execute();
        ++statements;
    };
    const auto count = [&](const QString &sql) {
        ++statements;
        return selectValue(sql, connection).toInt();
    };

    const bool shifts = kind == Kind::Shifts;
    run(QStringLiteral("delete from accounts_dep.h_tabel where ") + (shifts ? QStringLiteral("smena>0") : QStringLiteral("smena=0"))
        + QStringLiteral(" and month=") + m + QStringLiteral(" and year=") + y);

    Dataset dt(shifts ? QStringLiteral(" select smena, w_id, sum(time) as tim from accounts_dep.smena where data=:data "
                                       "group by smena,w_id;")
                      : QStringLiteral(" select f.id_p, f.id_o, f.i_night, sum(f.cnt) as tim, f.id_nom from "
                                       "accounts_dep.fatigue f where f.d_date =:data group by f.id_p, f.id_o, "
                                       "f.i_night, f.id_nom order by id_p;"));
    dt.setConnectionName(connection);
    for (int i = 1; i <= month.days(); ++i) {
        const QString d = QString::number(i);
        dt.setParam(QStringLiteral("data"), QDate(month.year, month.month, i));
        dt.open();
        ++statements;
        for (int r = 0; r < dt.recordCount(); ++r) {
            const auto v = [&](const char *f) { return dt.valueAt(r, QLatin1String(f)).toString(); };
            if (shifts) {
                const QString key = QStringLiteral(" where w_id=") + v("w_id") + QStringLiteral(" and smena=")
                    + v("smena") + QStringLiteral(" and month=") + m + QStringLiteral(" and year=") + y;
                if (count(QStringLiteral("select count(w_id) as cnt from accounts_dep.h_tabel h_tabel") + key) != 0)
                    run(QStringLiteral("update accounts_dep.h_tabel set d") + d + QStringLiteral("='") + v("tim")
                        + QStringLiteral("'") + key);
                else
                    run(QStringLiteral("insert into accounts_dep.h_tabel(smena, w_id, month, year, d") + d
                        + QStringLiteral(") values(") + v("smena") + QStringLiteral(", ") + v("w_id")
                        + QStringLiteral(", ") + m + QStringLiteral(", ") + y + QStringLiteral(", ") + v("tim")
                        + QStringLiteral(")"));
            } else {
                const QString key = QStringLiteral(" where w_id=") + v("id_p") + QStringLiteral(" and i_type=")
                    + v("id_o") + QStringLiteral(" and i_night=") + v("i_night") + QStringLiteral(" and month=") + m
                    + QStringLiteral(" and year=") + y + QStringLiteral(" and id_nom=") + v("id_nom");
                if (count(QStringLiteral("select count(w_id) as cnt from accounts_dep.h_tabel h_tabel") + key) != 0)
                    run(QStringLiteral("update accounts_dep.h_tabel set d") + d + QStringLiteral("=") + v("tim") + key);
                else
                    run(QStringLiteral("insert into accounts_dep.h_tabel(i_type, w_id, i_night, month, year, d") + d
                        + QStringLiteral(", id_nom) values(") + v("id_o") + QStringLiteral(", ") + v("id_p")
                        + QStringLiteral(", ") + v("i_night") + QStringLiteral(", ") + m + QStringLiteral(", ") + y
                        + QStringLiteral(", ") + v("tim") + QStringLiteral(",") + v("id_nom") + QStringLiteral(")"));
            }
        }
        dt.close();
    }
    return statements;
}

} // namespace HoursRebuild
