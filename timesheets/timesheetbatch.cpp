/*
 * Reads the command line of the timesheet batch commands and runs the month rebuild, an .xlsx
 * export of one timesheet or the PDF hours report. run checks the command word and its subject,
 * reads the options, requires month, year and the output file, and range-checks the numbers; only
 * then does it connect and dispatch. Every refusal is thrown as a BatchFailure that carries its
 * exit code: 2 for wrong arguments, 1 for failures while working. The export and the report demand
 * the GUI application before connecting; the rebuild does not. exportTimesheet and printHoursByDay
 * can also be called directly once the connection is open.
 */
#include "timesheetbatch.h"
#include "dataset.h"
#include "dberror.h"
#include "excelwriter.h"
#include "rebuild.h"
#include "timesheetexport.h"
#include "timesheetprint.h"

#include <QDir>
#include <QHash>
#include <QTextStream>

namespace TimesheetBatch {

namespace {

// The sheet names accepted after export. handles and run both check names against this table, and
// the export takes its Sheet value from here.
const QHash<QString, Sheet> kSheets = {
    {QStringLiteral("hours"), Sheet::Hours},
    {QStringLiteral("piecework"), Sheet::Piecework},
    {QStringLiteral("general"), Sheet::General},
    {QStringLiteral("maintenance"), Sheet::Maintenance},
    {QStringLiteral("average"), Sheet::Average},
    {QStringLiteral("maintenance-groups"), Sheet::MaintenanceGroups},
    {QStringLiteral("average-groups"), Sheet::AverageGroups},
    {QStringLiteral("payroll"), Sheet::Payroll},
};

QString usage()
{
    return QStringLiteral(
        "Использование:\n"
        "  tabel rebuild shifts|maintenance --month М --year ГГГГ [--db БАЗА --server СЕРВЕР]\n"
        "  tabel export hours|piecework|general|maintenance|average|maintenance-groups|average-groups|payroll\n"
        "        --month М --year ГГГГ --xlsx ФАЙЛ\n"
        "        [--db БАЗА --server СЕРВЕР]\n"
        "  tabel report hours --month М --year ГГГГ --pdf ФАЙЛ [--db БАЗА --server СЕРВЕР]");
}


using Failure = BatchFailure;

// Reads a whole-number option and keeps it within low..high inclusive. A missing, non-numeric or
// out-of-range value fails with exit code 2, and the message quotes the text given. Example:
// --month 13 against 1..12 fails, while --month 07 gives 7.
int number(const QHash<QString, QString> &options, const QString &name, int low, int high)
{
    bool ok = false;
    const int v = options.value(name).toInt(&ok);
    if (!ok || v < low || v > high)
        throw Failure{QStringLiteral("Неверное значение «%1» параметра %2: нужно число от %3 до %4")
                          .arg(options.value(name), name)
                          .arg(low)
                          .arg(high),
                      2};
    return v;
}

// Only the four plain variants are meant to reach this; any other Sheet value falls to Average.
Timesheets::Variant variantOf(Sheet sheet)
{
    switch (sheet) {
    case Sheet::Piecework:
        return Timesheets::Variant::Piecework;
    case Sheet::General:
        return Timesheets::Variant::General;
    case Sheet::Maintenance:
        return Timesheets::Variant::Maintenance;
    default:
        return Timesheets::Variant::Average;
    }
}

// The workbook of one timesheet of the month through the writer.
bool writeSheet(Sheet sheet, const MonthRange &month, ExcelWriter &writer)
{
    // Hours reads its own query inside exportHours. The group sheets and payroll open their query
    // here and hand it on, and the four variants share sheetSql through variantOf.
    switch (sheet) {
    case Sheet::Hours:
        return Timesheets::exportHours(writer, month, {});
    case Sheet::MaintenanceGroups:
    case Sheet::AverageGroups: {
        // The two group sheets differ only in this kind number, which picks both the query and the
        // heading of row 2.
        const int kind = sheet == Sheet::MaintenanceGroups ? 7777 : 7778;
        Dataset query(Timesheets::groupSheetSql(kind));
        Timesheets::bindGroupSheet(query, month);
        query.open();
        return Timesheets::exportGroupSheet(query, kind, writer, month.caption(), {});
    }
    case Sheet::Payroll: {
        Dataset query(Timesheets::payrollSql());
        Timesheets::bindPayroll(query, month);
        query.open();
        return Timesheets::exportPayroll(query, writer, month.caption(), {});
    }
    default: {
        const Timesheets::Variant variant = variantOf(sheet);
        Dataset query(Timesheets::sheetSql(variant));
        Timesheets::bindSheet(query, variant, month);
        query.open();
        return Timesheets::exportSheet(query, variant, writer, month.caption(), month, {});
    }
    }
}

} // namespace

// Claims rebuild with any subject, so that run can report a wrong one. It claims report and export
// only with a name from kSheets and returns false for any other name.
bool handles(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return false;
    if (arguments.first() == QLatin1String("rebuild"))
        return true;
    return (arguments.first() == QLatin1String("report") || arguments.first() == QLatin1String("export"))
        && arguments.size() > 1 && kSheets.contains(arguments.at(1));
}

int run(const QStringList &arguments, const BatchConnector &connect)
{
    return runBatchCommand([&](BatchMessages &) -> int {
        QStringList args = arguments;
        if (args.isEmpty())
            throw Failure{usage(), 2};
        const QString command = args.takeFirst();
        // The second word must be a subject, not an option: "export --month 1" stops here with
        // exit code 2.
        if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
            throw Failure{QStringLiteral("Не указано, что делать.\n") + usage(), 2};
        const QString what = args.takeFirst();

        const bool rebuild = command == QLatin1String("rebuild");
        if (rebuild && what != QLatin1String("shifts") && what != QLatin1String("maintenance"))
            throw Failure{QStringLiteral("Перестроить можно табель по сменам (shifts) или хоз. работ (maintenance), "
                                         "а не «%1»")
                              .arg(what),
                          2};
        if (command == QLatin1String("report") && what != QLatin1String("hours"))
            throw Failure{QStringLiteral("Неизвестный отчет «%1».\n").arg(what) + usage(), 2};
        if (command == QLatin1String("export") && !kSheets.contains(what))
            throw Failure{QStringLiteral("Неизвестный табель «%1».\n").arg(what) + usage(), 2};

        // The file option depends on the command: --pdf for report, --xlsx for export. Rebuild
        // gets none, so it neither knows nor requires a file option.
        const QString output_ = command == QLatin1String("report") ? QStringLiteral("--pdf")
            : command == QLatin1String("export")                   ? QStringLiteral("--xlsx")
                                                                   : QString();
        QStringList known = {QStringLiteral("--month"), QStringLiteral("--year"), QStringLiteral("--db"),
                             QStringLiteral("--server")};
        if (!output_.isEmpty())
            known << output_;
        const QHash<QString, QString> options = parseBatchOptions(args, known, usage());
        QStringList required = {QStringLiteral("--month"), QStringLiteral("--year")};
        if (!output_.isEmpty())
            required << output_;
        // A value given but left empty counts as missing.
        for (const QString &r : required)
            if (options.value(r).isEmpty())
                throw Failure{QStringLiteral("Не указан параметр %1.\n").arg(r) + usage(), 2};
        // The year is read before the month, so when both are wrong, the year's message is the one
        // shown.
        const MonthRange month(number(options, QStringLiteral("--year"), 1900, 9999),
                               number(options, QStringLiteral("--month"), 1, 12));
        // The GUI application is demanded before connecting, so when it is missing, the export or
        // report fails before any database work.
        if (!rebuild)
            requireGuiApplication();

        QString why;
        if (!connect(options.value(QStringLiteral("--db")), options.value(QStringLiteral("--server")), &why))
            throw Failure{QStringLiteral("Подключение к БД отсутсвует!!!\n") + why, 1};

        if (rebuild) {
            const auto kind = what == QLatin1String("shifts") ? HoursRebuild::Kind::Shifts
                                                              : HoursRebuild::Kind::Maintenance;
            int rows = 0;
            // Both error kinds become the same failureText with exit code 1, since the rebuild
            // leaves the month unchanged in either case.
            try {
                rows = HoursRebuild::rebuild(kind, month);
            } catch (const DbError &e) {
                throw Failure{HoursRebuild::failureText(kind, month, e.message()), 1};
            } catch (const UserError &e) {
                throw Failure{HoursRebuild::failureText(kind, month, e.message()), 1};
            }
            printBatchLine(QStringLiteral("Табель за %1 перестроен: записано строк: %2").arg(month.inWords()).arg(rows));
            return 0;
        }

        // A relative file name is resolved against the current directory.
        const QString file = QDir::current().absoluteFilePath(options.value(output_));
        // Both calls run their own runBatchCommand inside the one already running here.
        if (command == QLatin1String("report"))
            return printHoursByDay(month, file);
        return exportTimesheet(kSheets.value(what), month, file);
    });
}

int exportTimesheet(Sheet sheet, const MonthRange &month, const QString &xlsxFile)
{
    return runBatchCommand([&](BatchMessages &output) -> int {
        requireGuiApplication();
        // Success needs two things: the workbook file written, and no error messages gathered in
        // output while it ran.
        const bool done = writeWorkbookFile(xlsxFile, [&](ExcelWriter &writer) { return writeSheet(sheet, month, writer); });
        if (!done || output.errors > 0)
            throw Failure{QStringLiteral("Выгрузка не выполнена"), 1};
        return 0;
    });
}

int printHoursByDay(const MonthRange &month, const QString &pdfFile)
{
    return runBatchCommand([&](BatchMessages &output) -> int {
        requireGuiApplication();
        QString why;
        // The report's own reason becomes the failure message; errors reported through output
        // while it ran also fail the report.
        if (!Timesheets::saveHoursReport(month, pdfFile, &why))
            throw Failure{why, 1};
        if (output.errors > 0)
            throw Failure{QStringLiteral("Отчет не выполнен"), 1};
        return 0;
    });
}

} // namespace TimesheetBatch
