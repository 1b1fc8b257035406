#include "monthend.h"
#include "dberror.h"
#include "rebuild.h"
#include "timesheetbatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>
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
    static const QVector<Output> list = {
        {QStringLiteral("export"), QStringLiteral("hours"), QStringLiteral("--xlsx"), QStringLiteral("Табель по времени")},
        {QStringLiteral("export"), QStringLiteral("piecework"), QStringLiteral("--xlsx"), QStringLiteral("Табель сделка")},
        {QStringLiteral("export"), QStringLiteral("general"), QStringLiteral("--xlsx"), QStringLiteral("Общий табель")},
        {QStringLiteral("export"), QStringLiteral("maintenance"), QStringLiteral("--xlsx"), QStringLiteral("Табель хоз. работ")},
        {QStringLiteral("export"), QStringLiteral("average"), QStringLiteral("--xlsx"), QStringLiteral("Табель ср. сдельная")},
        {QStringLiteral("export"), QStringLiteral("maintenance-groups"), QStringLiteral("--xlsx"),
         QStringLiteral("Табель хоз. работ по ном. группам")},
        {QStringLiteral("export"), QStringLiteral("average-groups"), QStringLiteral("--xlsx"),
         QStringLiteral("Табель ср. сдельная по ном. группам")},
        {QStringLiteral("export"), QStringLiteral("payroll"), QStringLiteral("--xlsx"), QStringLiteral("Общий табель ЗП")},
        {QStringLiteral("report"), QStringLiteral("hours"), QStringLiteral("--pdf"), QStringLiteral("Часы по дням")},
        {QStringLiteral("report"), QStringLiteral("workers"), QStringLiteral("--pdf"), QStringLiteral("Отчет по рабочим")},
        {QStringLiteral("report"), QStringLiteral("workers-detailed"), QStringLiteral("--pdf"),
         QStringLiteral("Отчет по рабочим подробный")},
        {QStringLiteral("report"), QStringLiteral("products"), QStringLiteral("--pdf"), QStringLiteral("Отчет по продукции")},
        {QStringLiteral("report"), QStringLiteral("products-detailed"), QStringLiteral("--pdf"),
         QStringLiteral("Отчет по продукции подробный")},
    };
    return list;
}

QString fileName(const Output &output, const MonthRange &month)
{
    return QStringLiteral("%1-%2 %3.%4")
        .arg(month.year)
        .arg(month.month, 2, 10, QLatin1Char('0'))
        .arg(output.title, output.option == QLatin1String("--pdf") ? QStringLiteral("pdf") : QStringLiteral("xlsx"));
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
        if (!work.isValid())
            throw Failure{QStringLiteral("В папку «%1» нельзя записать: %2")
                              .arg(QDir::toNativeSeparators(target.path()), work.errorString()),
                          1};

        QElapsedTimer total;
        total.start();
        QString why;
        if (!connect(options.value(QStringLiteral("--db")), options.value(QStringLiteral("--server")), &why))
            throw Failure{QStringLiteral("Подключение к БД отсутсвует!!!\n") + why, 1};
        // Every step below runs on the connection made here.
        const BatchConnector connected = [](const QString &, const QString &, QString *) { return true; };
        const QStringList period = {QStringLiteral("--month"), QString::number(month.month), QStringLiteral("--year"),
                                    QString::number(month.year)};

        // The hours sheet first, so that every file reads the month's hours
        // as its records give them.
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

        const QString from = month.first().toString(QStringLiteral("dd.MM.yyyy"));
        const QString to = month.next().toString(QStringLiteral("dd.MM.yyyy"));
        QStringList written;
        for (const Output &o : outputs()) {
            const QString name = fileName(o, month);
            const QString file = QDir(work.path()).filePath(name);
            QStringList command = {o.command, o.what};
            const bool periodReport = o.command == QLatin1String("report") && o.what != QLatin1String("hours");
            command += periodReport ? QStringList{QStringLiteral("--from"), from, QStringLiteral("--to"), to} : period;
            command += {o.option, file};
            QElapsedTimer clock;
            clock.start();
            const int code = periodReport ? runReportBatch(command, connected) : TimesheetBatch::run(command, connected);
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
