#pragma once

#include "dbgrid.h"
#include "monthrange.h"

#include <QWidget>

class QComboBox;
class QLabel;
class Dataset;

// The month and year pickers of the monthly timesheets: a month list
// (ComboBox1, "Январь" .. "Декабрь") and a year list in one of two forms:
//
//  - Fixed: the years 2007 up to the year after today (ComboBox2);
//  - Recorded: the years that have hours sheet rows (cb_year over q_year);
//    the year the opener sets stands even when no row has it yet.
//
// changed() is emitted when the user picks a month or a year (also the one
// already shown): the window then re-runs its queries for month().
class MonthPicker : public QWidget
{
    Q_OBJECT
public:
    enum class Years { Fixed, Recorded };
    MonthPicker(Years years, QWidget *parent = nullptr);

    MonthRange month() const;
    // Selects the month and the year; for the recorded years re-reads them.
    // Does not emit changed().
    void setMonth(const MonthRange &month);
    // Re-reads the recorded years, keeping the chosen one.
    void reloadYears();
    void closeYears();

    QComboBox *ComboBox1;           // month
    QComboBox *ComboBox2 = nullptr; // fixed years
    QComboBox *cb_year = nullptr;   // recorded years
    Dataset *q_year = nullptr;

Q_SIGNALS:
    void changed();

private:
    void fillRecordedYears();
    Years m_years;
    int m_year = 2000; // the key of the recorded-years list
};

// How the day columns d1..d31 of a timesheet grid look in a month: weekend
// titles and cells in red, titles of days after the month's end in silver
// and their cells in the window's background colour.
namespace DayColumns {

inline const QColor kSilver{192, 192, 192};
inline const QColor kMoneyGreen{192, 220, 192};
inline const QColor kTotalBlue{225, 228, 255};

// The 31 day columns, titled "1" .. "31", 20 pixels, centred, bold titles.
QVector<GridColumn> columns();
// Title colours of the day columns among the grid's columns for the month;
// hides the days after its end when hideAfterEnd.
void colour(QVector<GridColumn> &columns, const MonthRange &month, bool hideAfterEnd);

// The day number of a day column's field ("d7" -> 7), 0 for other fields.
int dayOf(const QString &field);

// A day cell of the shift timesheet: zeros in silver, 8 hours in bold, more
// on money green, weekend columns in red, days after the end invisible.
QVariant hoursCellStyle(const MonthRange &month, int day, const QVariant &value, int role);
// A day cell of the money timesheets: weekend columns in red.
QVariant plainCellStyle(const MonthRange &month, int day, int role);

} // namespace DayColumns
