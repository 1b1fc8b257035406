#pragma once

#include "monthrange.h"
#include "timesheetqueries.h"

#include <functional>

class Dataset;
class ExcelWriter;

// The timesheets' spreadsheet exports, shared by the windows and the batch
// mode. Numbers go into the workbook as numbers, as the server sent them.
namespace Timesheets {

using Caption = std::function<void(const QString &)>; // "Excel (n из N)"

// Every export below writes the worker number ("Таб. №") beside the name,
// money with thousands in groups and two decimals, keeps its headings in
// view and prints landscape on the page's width with the headings on every
// page.
//
// The month's hours of all shifts and kinds of row, one row per worker, read
// with the hours-by-day statement. False when the workbook could not be
// opened or handed over (the user has been told). Throws DbError when the
// statement fails.
bool exportHours(ExcelWriter &writer, const MonthRange &month, const Caption &caption);

// The rows of an open sheet query of a variant, in that variant's columns,
// under the heading "<month> <year>", and under them the month's four money
// totals as the window shows them. The query's current record is kept.
// Throws DbError when a total cannot be read (nothing is written then).
bool exportSheet(Dataset &sheet, Variant variant, ExcelWriter &writer, const QString &heading,
                 const MonthRange &month, const Caption &caption);

// The name of a timesheet window's workbook, after the window and the month
// as the month-end names its files: "2026-11 Табель сделка" for the window
// "Табель сделка (27)" in November 2026.
QString workbookTitle(const QString &windowCaption, const MonthRange &month);

// The timesheet by nomenclature groups (kind 7777 or 7778) from its open
// sheet query: a line naming each group, the group's rows (worker, day or
// night, the days, hours, money, money per hour), an "ИТОГО:" line with the
// whole group's amount of the month, and the grand "ИТОГО:" line. The
// query's current record is kept.
bool exportGroupSheet(Dataset &sheet, int kind, ExcelWriter &writer, const QString &heading, const Caption &caption);

// The general payroll timesheet from its open query: the groups with their
// workers' amounts with and without the regional coefficient, each group
// closed by its sums, and the grand totals. The current record is kept.
bool exportPayroll(Dataset &sheet, ExcelWriter &writer, const QString &heading, const Caption &caption);

// "Excel (12 из ...)": the progress of the grouped exports, which count the
// spreadsheet rows written from the third on, group lines included.
QString groupedProgressCaption(int rows);

} // namespace Timesheets
