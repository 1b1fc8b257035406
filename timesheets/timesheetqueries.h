#pragma once

#include "monthrange.h"

#include <QString>

class Dataset;

// The statements of the monthly timesheets and how their parameters are
// filled for a month.
namespace Timesheets {

// --- Shift timesheet by time: the hours sheet rows of one shift (1..3)
// with the month's amount of each worker's positions. Parameters mnth, yea,
// date1, date2.
QString shiftSheetSql(int shift);
void bindShiftSheet(Dataset &query, const MonthRange &month);

// --- Piecework and general timesheet: four variants of one window.
enum class Variant { Piecework, General, Average, Maintenance };

struct VariantInfo {
    Variant variant;
    QString caption;   // the window's caption
    int tag;           // the window's tag; the export chooses its columns by it
    QString queryName; // the sheet query's name
    int nameWidth;     // the name column's base width
    bool showNight;    // the day/night column
    bool showHourPrice; // "Час (р.)"
};
const VariantInfo &variantInfo(Variant variant);

QString sheetSql(Variant variant);
void bindSheet(Dataset &query, Variant variant, const MonthRange &month);

// The four money totals of a month, each a single value "price".
enum class Total { Piecework, Maintenance, Average, All };
QString totalSql(Total total);
void bindTotal(Dataset &query, Total total, const MonthRange &month);

// --- Timesheet by nomenclature groups: the month's maintenance work (kind
// 7777) or average piecework (7778) of every worker, night flag and group,
// ordered by group caption and worker. Parameters i_year, i_month and
// d_date1 .. d_date8 (odd: the next month's first day, even: the month's).
struct GroupSheetInfo {
    int kind;          // 7777 or 7778, also the window's tag
    QString caption;   // the window's caption
    QString queryName; // the sheet query's name
    QString heading;   // the export's heading over the names
};
const GroupSheetInfo &groupSheetInfo(int kind);
QString groupSheetSql(int kind);
void bindGroupSheet(Dataset &query, const MonthRange &month);

// --- General payroll timesheet: every worker's earnings of the month per
// nomenclature group, piecework and maintenance work together, with and
// without the regional coefficient. Parameters data1 .. data4 (odd: the
// month's first day, even: the next month's).
QString payrollSql();
void bindPayroll(Dataset &query, const MonthRange &month);

// --- Hours by day (HoursSheet::hoursByDaySql(), which the hours export and
// the printed hours sheet read): a month's parameters.
void bindHoursByDay(Dataset &query, const MonthRange &month);

// Years that have hours sheet rows, ascending.
QString yearsSql();

// "1234,50": a money total as the window shows it, two decimals with the
// decimal comma; empty stays empty.
QString moneyText(const QString &serverText);

} // namespace Timesheets
