#include "timesheetbatch.h"
#include "monthend.h"
#include "Unit15.h"
#include "dataset.h"
#include "dberror.h"
#include "excelwriter.h"
#include "rebuild.h"
#include "timesheetexport.h"
#include "timesheetprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QTextStream>

namespace TimesheetBatch {

namespace {

const QStringList kSheets = {QStringLiteral("hours"), QStringLiteral("piecework"), QStringLiteral("general"),
                             QStringLiteral("maintenance"), QStringLiteral("average"),
                             QStringLiteral("maintenance-groups"), QStringLiteral("average-groups"),
                             QStringLiteral("payroll")};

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

Timesheets::Variant variantOf(const QString &name)
{
    if (name == QLatin1String("piecework"))
        return Timesheets::Variant::Piecework;
    if (name == QLatin1String("general"))
        return Timesheets::Variant::General;
    if (name == QLatin1String("maintenance"))
        return Timesheets::Variant::Maintenance;
    return Timesheets::Variant::Average;
}

} // namespace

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
    return runBatchCommand([&](BatchMessages &output) -> int {
        QStringList args = arguments;
        if (args.isEmpty())
            throw Failure{usage(), 2};
        const QString command = args.takeFirst();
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
        for (const QString &r : required)
            if (options.value(r).isEmpty())
                throw Failure{QStringLiteral("Не указан параметр %1.\n").arg(r) + usage(), 2};
        const MonthRange month(number(options, QStringLiteral("--year"), 1900, 9999),
                               number(options, QStringLiteral("--month"), 1, 12));
        if (!rebuild && !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            throw Failure{QStringLiteral("Для печати отчетов программе нужен графический модуль Qt"), 1};

        QString why;
        if (!connect(options.value(QStringLiteral("--db")), options.value(QStringLiteral("--server")), &why))
            throw Failure{QStringLiteral("Подключение к БД отсутсвует!!!\n") + why, 1};

        if (rebuild) {
            const auto kind = what == QLatin1String("shifts") ? HoursRebuild::Kind::Shifts
                                                              : HoursRebuild::Kind::Maintenance;
            int rows = 0;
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

        const QString file = QDir::current().absoluteFilePath(options.value(output_));
        if (command == QLatin1String("report")) {
            TForm15 form;
            Timesheets::prepareHoursReport(form, month);
            const bool saved = form.document().savePdf(file, &why);
            form.releasePages();
            form.H_Tabel->close();
            if (!saved)
                throw Failure{why, 1};
        } else {
            const bool done = writeWorkbookFile(file, [&](ExcelWriter &writer) {
                if (what == QLatin1String("hours"))
                    return Timesheets::exportHours(writer, month, {});
                if (what.endsWith(QLatin1String("-groups"))) {
                    const int kind = what == QLatin1String("maintenance-groups") ? 7777 : 7778;
                    Dataset sheet(Timesheets::groupSheetSql(kind));
                    Timesheets::bindGroupSheet(sheet, month);
                    sheet.open();
                    return Timesheets::exportGroupSheet(sheet, kind, writer, month.caption(), {});
                }
                if (what == QLatin1String("payroll")) {
                    Dataset sheet(Timesheets::payrollSql());
                    Timesheets::bindPayroll(sheet, month);
                    sheet.open();
                    return Timesheets::exportPayroll(sheet, writer, month.caption(), {});
                }
                const Timesheets::Variant variant = variantOf(what);
                Dataset sheet(Timesheets::sheetSql(variant));
                Timesheets::bindSheet(sheet, variant, month);
                sheet.open();
                return Timesheets::exportSheet(sheet, variant, writer, month.caption(), {});
            });
            if (!done || output.errors > 0)
                throw Failure{QStringLiteral("Выгрузка не выполнена"), 1};
        }
        if (output.errors > 0)
            throw Failure{QStringLiteral("Отчет не выполнен"), 1};
        return 0;
    });
}

} // namespace TimesheetBatch

int runBatch(const QStringList &arguments)
{
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("month-end"))
        return MonthEnd::run(arguments);
    if (TimesheetBatch::handles(arguments))
        return TimesheetBatch::run(arguments);
    return runReportBatch(arguments);
}
