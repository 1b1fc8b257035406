#pragma once

#include "dataset.h"
#include "monthrange.h"

#include <QVector>

// Closed months. Once a month is paid, the payroll office closes it: its
// shift positions, maintenance-work records and hours-sheet rows then stay
// as they are. The database holds the rule for every client (a trigger on
// those tables refuses any change of a closed month with a sentence naming
// it); these functions only add and remove the month in its list
// (accounts_dep.closed_month, one row per closed month, with who closed it
// and when), so that anything that follows the list's rows (a change
// history) sees a closing as an insert and a reopening as a delete.
namespace ClosedMonths {

bool isClosed(const MonthRange &month, const QString &connection = QString::fromLatin1(kMainConnection));

// The closed months, newest first.
QVector<MonthRange> list(const QString &connection = QString::fromLatin1(kMainConnection));

// Closes the month; false when it was closed already. Takes the month's
// exclusive hours-sheet lock first, so a save of the month still under way
// finishes before the month is closed and none starts until it is. Throws
// DbError (no right to close, a lock wait) and UserError (an invalid month).
bool close(const MonthRange &month, const QString &connection = QString::fromLatin1(kMainConnection));

// Opens a closed month again; false when it was not closed.
bool reopen(const MonthRange &month, const QString &connection = QString::fromLatin1(kMainConnection));

// The statements, for the statement test and the plans.
Statement isClosedSql(const MonthRange &month);
Statement closeSql(const MonthRange &month);
Statement reopenSql(const MonthRange &month);
QString listSql();

} // namespace ClosedMonths
