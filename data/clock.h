#pragma once

#include <QDate>

// "Today" for the whole program: the day sheet's date, the date written with
// a saved position, the default periods of the reports and timesheets.
namespace Clock {

// The workstation's date, or the date a test fixed.
QDate today();

// Fixes today's date for a test; an invalid date goes back to the
// workstation's clock.
void setTodayForTests(const QDate &date);

} // namespace Clock
