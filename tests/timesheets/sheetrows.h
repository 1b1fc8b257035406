#pragma once

#include "dataset.h"
#include "monthrange.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// The timesheets' statements checked against themselves run by hand: rows
// as texts, cells joined by '|' and NULL shown as "-".
namespace SheetRows {

inline QStringList of(const Dataset &d, QChar separator = QLatin1Char('|'))
{
    QStringList out;
    for (int r = 0; r < d.recordCount(); ++r) {
        QStringList cells;
        for (int col = 0; col < d.fieldNames().size(); ++col) {
            const QVariant v = d.valueAt(r, col);
            cells << (v.isNull() ? QStringLiteral("-") : v.toString());
        }
        out << cells.join(separator);
    }
    return out;
}

// The rows a statement gives with the month written in by hand, outside the
// program's data layer: the month's first day for the even-numbered
// :d_dateN, the odd-numbered :dataN and :date1, the next month's first day
// for the others and :date2; the month and year numbers.
inline QStringList direct(QString sql, const MonthRange &m)
{
    const QString first = QStringLiteral("'%1'::date").arg(m.first().toString(Qt::ISODate));
    const QString next = QStringLiteral("'%1'::date").arg(m.next().toString(Qt::ISODate));
    for (int i = 8; i >= 1; --i)
        sql.replace(QStringLiteral(":d_date%1").arg(i), i % 2 ? next : first);
    for (int i = 4; i >= 1; --i)
        sql.replace(QStringLiteral(":data%1").arg(i), i % 2 ? first : next);
    sql.replace(QStringLiteral(":date1"), first).replace(QStringLiteral(":date2"), next);
    sql.replace(QStringLiteral(":i_month"), QString::number(m.month)).replace(QStringLiteral(":mnth"), QString::number(m.month));
    sql.replace(QStringLiteral(":i_year"), QString::number(m.year)).replace(QStringLiteral(":yea"), QString::number(m.year));
    QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(kMainConnection)));
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql))
        qWarning() << q.lastError().text();
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int col = 0; col < q.record().count(); ++col)
            cells << (q.value(col).isNull() ? QStringLiteral("-") : q.value(col).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace SheetRows
