/*
 * Month calendar helpers: the weekend test, the month names, the fixed year list and the look of
 * one day column, which combines the in-month range with the weekend test.
 */
#include "monthrange.h"

bool MonthRange::isWeekend(int day) const
{
    // Keeps QDate from an out-of-range day, such as 30 in February.
    if (day < 1 || day > days())
        return false;
    const int dow = QDate(year, month, day).dayOfWeek();
    return dow == Qt::Saturday || dow == Qt::Sunday;
}

QStringList MonthRange::monthNames()
{
    static const QStringList names = {
        QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),    QStringLiteral("Апрель"),
        QStringLiteral("Май"),    QStringLiteral("Июнь"),    QStringLiteral("Июль"),    QStringLiteral("Август"),
        QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь"),
    };
    return names;
}

QStringList timesheetYears(const QDate &today)
{
    // With today in 2024 the list still ends at 2025; in 2030 it ends at 2031.
    const int last = std::max(2025, today.year() + 1);
    QStringList years;
    for (int y = 2007; y <= last; ++y)
        years << QString::number(y);
    return years;
}

DayColumnLook dayColumnLook(const MonthRange &month, int day)
{
    DayColumnLook look;
    look.inMonth = day >= 1 && day <= month.days();
    look.weekend = month.isWeekend(day);
    return look;
}
