#pragma once

#include "rebuild.h"

// The rebuild as the old program did it: delete the month's rows of the
// kind, then for every day one grouped read of the day's records and, for
// every group, a count of the key's row and an update of its day cell or an
// insert of the row, each statement a round trip of its own. Not used by the
// program: it is the yardstick that the tests and the benchmark hold the
// set-based rebuild against. Runs without a transaction or lock, as the old
// program did. Returns the number of statements sent.
namespace HoursRebuild {
int referenceRebuild(Kind kind, const MonthRange &month,
                     const QString &connection = QString::fromLatin1(kMainConnection));
}
