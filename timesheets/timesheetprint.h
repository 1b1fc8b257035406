#pragma once

#include "monthrange.h"

class TForm15;

namespace Timesheets {

// The printed hours sheet of a month: fills and opens its query, titles it
// "Март 2024 г." and lays out the pages. The query stays open for the
// preview; the caller closes it. Throws DbError when it cannot be opened.
void prepareHoursReport(TForm15 &form, const MonthRange &month);

} // namespace Timesheets
