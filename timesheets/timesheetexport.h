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

// The month's hours of all shifts and kinds of row, one row per worker, from
// the printed hours sheet's query H_Tabel (opened here, closed at the end).
// False when the workbook could not be opened or handed over (the user has
// been told). Throws DbError when the query cannot be opened.
bool exportHours(Dataset &H_Tabel, ExcelWriter &writer, const MonthRange &month, const Caption &caption);

// The rows of an open sheet query of a variant, in that variant's columns,
// under the heading "<month> <year>". The query's current record is kept.
bool exportSheet(Dataset &sheet, Variant variant, ExcelWriter &writer, const QString &heading,
                 const Caption &caption);

} // namespace Timesheets
