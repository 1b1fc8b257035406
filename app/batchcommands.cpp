#include "batchcommands.h"
#include "batch.h"
#include "monthend.h"
#include "timesheetbatch.h"

namespace BatchCommands {

bool isCommand(const QString &firstArgument)
{
    return firstArgument == QLatin1String("report") || firstArgument == QLatin1String("export")
        || firstArgument == QLatin1String("rebuild") || firstArgument == QLatin1String("month-end");
}

int run(const QStringList &arguments)
{
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("month-end"))
        return MonthEnd::run(arguments);
    // A rebuild writes the hours sheet; exports and reports only read and
    // may be pointed at a standby.
    if (TimesheetBatch::handles(arguments))
        return TimesheetBatch::run(arguments, arguments.first() == QLatin1String("rebuild")
                                                  ? connectBatchDatabase
                                                  : connectBatchDatabaseForReading);
    return runReportBatch(arguments);
}

} // namespace BatchCommands
