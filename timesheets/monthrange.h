#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// One month of the monthly timesheets, chosen with the month and year
// pickers. Every timesheet selects its records by a half-open date range:
// from the first day of the month (included) to the first day of the
// following month (excluded); December's range ends on 1 January of the
// following year.
struct MonthRange {
    int year = 2000;
    int month = 1; // 1..12

    MonthRange() = default;
    MonthRange(int y, int m) : year(y), month(m) {}
    static MonthRange of(const QDate &day) { return MonthRange(day.year(), day.month()); }

    bool isValid() const { return month >= 1 && month <= 12 && year >= 1900 && year <= 9999; }
    QDate first() const { return QDate(year, month, 1); }
    QDate next() const { return first().addMonths(1); } // excluded
    int days() const { return first().daysInMonth(); }
    // Saturday or Sunday of this month; false for a day past its end.
    bool isWeekend(int day) const;

    // "Март"
    static QStringList monthNames();
    QString monthName() const { return monthNames().value(month - 1); }
    // "Март 2024", the heading of the exports.
    QString caption() const { return monthName() + QLatin1Char(' ') + QString::number(year); }
    // "Март 2024 г.", the title of the printed hours sheet.
    QString title() const { return caption() + QStringLiteral(" г."); }
    // "март 2024 г.", inside sentences of messages.
    QString inWords() const { return monthName().toLower() + QLatin1Char(' ') + QString::number(year) + QStringLiteral(" г."); }

    bool operator==(const MonthRange &o) const { return year == o.year && month == o.month; }
};

// The fixed year list of the shift timesheet: from 2007 on, never fewer
// than nineteen years (2007..2025), and always up to the year after today,
// so that the current month can be chosen in any year.
QStringList timesheetYears(const QDate &today);

// How a day column of a timesheet grid looks in a month: days of the month
// are shown (weekends in red), days after its end are hidden in the
// background colour, titled in silver and locked.
struct DayColumnLook {
    bool inMonth = true;
    bool weekend = false;
};
DayColumnLook dayColumnLook(const MonthRange &month, int day);
