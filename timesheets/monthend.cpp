#include "monthend.h"
#include "dberror.h"
#include "messages.h"
#include "rebuild.h"
#include "timesheetbatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>
#include <cerrno>
#include <cstdio>

namespace MonthEnd {
namespace {

using Failure = BatchFailure;

QString usage()
{
    return QStringLiteral("Использование:\n"
                          "  tabel month-end --month М --year ГГГГ --dir ПАПКА [--db БАЗА --server СЕРВЕР]");
}

QString seconds(const QElapsedTimer &clock)
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(clock.elapsed() / 1000.0, 'f', 1) + QStringLiteral(" с");
}

QString size(qint64 bytes)
{
    return bytes < 10 * 1024 ? QStringLiteral("%1 Б").arg(bytes) : QStringLiteral("%1 КБ").arg((bytes + 512) / 1024);
}

} // namespace

const QVector<Output> &outputs()
{
    using TimesheetBatch::Sheet;
    const auto timesheet = [](Sheet sheet, const QString &title) {
        return Output{title, QStringLiteral("xlsx"), [sheet](const MonthRange &month, const QString &file) {
                          return TimesheetBatch::exportTimesheet(sheet, month, file);
                      }};
    };
    // A period report of the whole month, every kind of product.
    const auto report = [](PeriodReports::Kind kind, const QString &title) {
        return Output{title, QStringLiteral("pdf"), [kind](const MonthRange &month, const QString &file) {
                          return printPeriodReport(kind, month.first(), month.next(), PeriodReports::AllProducts, file);
                      }};
    };
    static const QVector<Output> list = {
        timesheet(Sheet::Hours, QStringLiteral("Табель по времени")),
        timesheet(Sheet::Piecework, QStringLiteral("Табель сделка")),
        timesheet(Sheet::General, QStringLiteral("Общий табель")),
        timesheet(Sheet::Maintenance, QStringLiteral("Табель хоз. работ")),
        timesheet(Sheet::Average, QStringLiteral("Табель ср. сдельная")),
        timesheet(Sheet::MaintenanceGroups, QStringLiteral("Табель хоз. работ по ном. группам")),
        timesheet(Sheet::AverageGroups, QStringLiteral("Табель ср. сдельная по ном. группам")),
        timesheet(Sheet::Payroll, QStringLiteral("Общий табель ЗП")),
        {QStringLiteral("Часы по дням"), QStringLiteral("pdf"), TimesheetBatch::printHoursByDay},
        report(PeriodReports::Kind::Workers, QStringLiteral("Отчет по рабочим")),
        report(PeriodReports::Kind::WorkersDetailed, QStringLiteral("Отчет по рабочим подробный")),
        report(PeriodReports::Kind::Products, QStringLiteral("Отчет по продукции")),
        report(PeriodReports::Kind::ProductsDetailed, QStringLiteral("Отчет по продукции подробный")),
    };
    return list;
}

QString fileName(const Output &output, const MonthRange &month)
{
    return QStringLiteral("%1-%2 %3.%4")
        .arg(month.year)
        .arg(month.month, 2, 10, QLatin1Char('0'))
        .arg(output.title, output.extension);
}

int run(const QStringList &arguments, const BatchConnector &connect)
{
    return runBatchCommand([&](BatchMessages &) -> int {
        QStringList args = arguments;
        if (args.isEmpty() || args.takeFirst() != QLatin1String("month-end"))
            throw Failure{usage(), 2};
        const QHash<QString, QString> options = parseBatchOptions(
            args,
            {QStringLiteral("--month"), QStringLiteral("--year"), QStringLiteral("--dir"), QStringLiteral("--db"),
             QStringLiteral("--server")},
            usage());
        for (const QString &r : {QStringLiteral("--month"), QStringLiteral("--year"), QStringLiteral("--dir")})
            if (options.value(r).isEmpty())
                throw Failure{QStringLiteral("Не указан параметр %1.\n").arg(r) + usage(), 2};
        bool monthOk = false, yearOk = false;
        const MonthRange month(options.value(QStringLiteral("--year")).toInt(&yearOk),
                               options.value(QStringLiteral("--month")).toInt(&monthOk));
        if (!monthOk || !yearOk || !month.isValid())
            throw Failure{QStringLiteral("Неверный месяц «%1» или год «%2»")
                              .arg(options.value(QStringLiteral("--month")), options.value(QStringLiteral("--year"))),
                          2};

        const QDir target(QDir::current().absoluteFilePath(options.value(QStringLiteral("--dir"))));
        if (!target.exists())
            throw Failure{QStringLiteral("Папки «%1» нет").arg(QDir::toNativeSeparators(target.path())), 1};
        // Everything is written here first and moved to its name at the end.
        QTemporaryDir work(target.filePath(QStringLiteral(".tabel-month-end-XXXXXX")));
        const int workError = errno; // the system's reason, in Russian below
        if (!work.isValid())
            throw Failure{QStringLiteral("В папку «%1» нельзя записать: %2")
                              .arg(QDir::toNativeSeparators(target.path()), Msg::systemErrorText(workError)),
                          1};

        QElapsedTimer total;
        total.start();
        QString why;
        if (!connect(options.value(QStringLiteral("--db")), options.value(QStringLiteral("--server")), &why))
            throw Failure{QStringLiteral("Подключение к БД отсутсвует!!!\n") + why, 1};
        // Every step below runs on the connection made here. The hours sheet
        // first, so that every file reads the month's hours as its records
        // give them.
        const std::pair<HoursRebuild::Kind, QString> rebuilds[] = {
            {HoursRebuild::Kind::Shifts, QStringLiteral("по сменам")},
            {HoursRebuild::Kind::Maintenance, QStringLiteral("хоз. работ и ср. сдельной")}};
        for (const auto &[kind, title] : rebuilds) {
            QElapsedTimer clock;
            clock.start();
            try {
                const int rows = HoursRebuild::rebuild(kind, month);
                printBatchLine(QStringLiteral("Табель %1 перестроен: строк %2 (%3)").arg(title).arg(rows).arg(seconds(clock)));
            } catch (const DbError &e) {
                throw Failure{HoursRebuild::failureText(kind, month, e.message()), 1};
            } catch (const UserError &e) {
                throw Failure{HoursRebuild::failureText(kind, month, e.message()), 1};
            }
        }

        QStringList written;
        for (const Output &o : outputs()) {
            const QString name = fileName(o, month);
            const QString file = QDir(work.path()).filePath(name);
            QElapsedTimer clock;
            clock.start();
            const int code = o.write(month, file);
            if (code != 0 || !QFileInfo::exists(file))
                throw Failure{QStringLiteral("Закрытие месяца прервано на файле «%1»; в папке ничего не изменено").arg(name), 1};
            written << name;
            printBatchLine(QStringLiteral("%1 (%2, %3)").arg(name, size(QFileInfo(file).size()), seconds(clock)));
        }

        // All files are there: they take their names together.
        QStringList moved;
        for (const QString &name : std::as_const(written)) {
            const QByteArray from = QFile::encodeName(QDir(work.path()).filePath(name));
            const QByteArray to = QFile::encodeName(target.filePath(name));
            if (std::rename(from.constData(), to.constData()) != 0) {
                for (const QString &done : std::as_const(moved))
                    QFile::remove(target.filePath(done));
                throw Failure{QStringLiteral("Файл «%1» не удалось поместить в папку «%2»; закрытие месяца не выполнено")
                                  .arg(name, QDir::toNativeSeparators(target.path())),
                              1};
            }
            moved << name;
        }
        printBatchLine(QStringLiteral("Закрытие месяца: %1, файлов: %2, в папке «%3» (%4)")
                           .arg(month.inWords())
                           .arg(written.size())
                           .arg(QDir::toNativeSeparators(target.path()), seconds(total)));
        return 0;
    });
}

} // namespace MonthEnd
