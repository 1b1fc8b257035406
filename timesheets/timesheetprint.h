#pragma once

#include "monthrange.h"

#include <QString>

class TForm15;

namespace Timesheets {

// The printed hours sheet of a month: fills and opens its query, titles it
// "Март 2024 г." and lays out the pages. The query stays open for the
// preview; the caller closes it. Throws DbError when it cannot be opened.
void prepareHoursReport(TForm15 &form, const MonthRange &month);

// The printed hours sheet of a month saved as a PDF file, without a window.
// False with the reason when the file could not be written. Throws DbError
// when the query cannot be opened.
bool saveHoursReport(const MonthRange &month, const QString &pdfFile, QString *error);

} // namespace Timesheets
