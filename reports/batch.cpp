/*
 * Runs the month-end reports and the product export from the command line. runReportBatch reads
 * the command, the report name and the "--name value" options, checks them, connects through the
 * connector it is given, and hands off to printPeriodReport or exportProductSummary. Each of these
 * runs inside runBatchCommand. For that run, runBatchCommand puts a BatchMessages in place of the
 * message service, and it turns a thrown failure into an exit code plus a line on the error
 * output. Every output line goes through printBatchLine, which lets only one thread write at a
 * time.
 */
#include "batch.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "excelwriter.h"
#include "messages.h"
#include "periodreports.h"
#include "reportform.h"
#include "scopeguard.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <memory>

namespace {

// The usage text is added to the end of every code-2 failure about the shape of the command line.
QString usage()
{
    return QStringLiteral(
        "Использование:\n"
        "  tabel report workers|products|workers-detailed|products-detailed --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ\n"
        "        [--kind all|finished|blanks] --pdf ФАЙЛ [--db БАЗА --server СЕРВЕР]\n"
        "  tabel export products --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--kind all|finished|blanks] --xlsx ФАЙЛ\n"
        "        [--db БАЗА --server СЕРВЕР]\n"
        "Дата «--to» в период не входит.");
}

void printError(const QString &text)
{
    printBatchLine(text, true);
}

using Failure = BatchFailure;

QDate parseDate(const QString &option, const QString &text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        throw Failure{QStringLiteral("Неверная дата «%1» в %2: нужна дата вида ДД.ММ.ГГГГ").arg(text, option), 2};
    return d;
}

} // namespace

Msg::Button BatchMessages::show(const QString &text, const QString &caption, int buttons, Msg::Icon icon)
{
    // Error boxes are counted, so a later check of output.errors fails the run even when the file
    // was written, and they are printed with their caption unless it is the plain "Ошибка"; other
    // non-information boxes print only the text, and information boxes print nothing.
    if (icon == Msg::Icon::Error) {
        ++errors;
        printError(caption == QStringLiteral("Ошибка") ? text : caption + QStringLiteral(": ") + text);
    } else if (icon != Msg::Icon::Information) {
        printError(text);
    }
    // With nobody to answer, a box that offers No is answered No, and any other box gets Ok.
    return (buttons & Msg::No) ? Msg::No : Msg::Ok;
}

bool connectBatchDatabase(const QString &database, const QString &server, QString *error)
{
    // The program's rule: both only when the server is given.
    if (server.isEmpty())
        return openMainConnection(Connection::builtInDatabase(), Connection::builtInServer(), error);
    return openMainConnection(database, server, error);
}

bool connectBatchDatabaseForReading(const QString &database, const QString &server, QString *error)
{
    // Follows the same rule as connectBatchDatabase: without a server, both the built-in database
    // and the built-in server are used.
    if (server.isEmpty())
        return Connection::openReadingConnection(Connection::builtInDatabase(), Connection::builtInServer(), error);
    return Connection::openReadingConnection(database, server, error);
}

int runReportBatch(const QStringList &arguments)
{
    // By default the batch run opens the connection that only reads.
    return runReportBatch(arguments, connectBatchDatabaseForReading);
}

int runReportBatch(const QStringList &arguments, const BatchConnector &connect)
{
    // Parsing runs inside runBatchCommand, so a Failure thrown here becomes the exit code.
    // printPeriodReport and exportProductSummary nest a second runBatchCommand with its own
    // BatchMessages, and their exit code is passed back up through this one.
    return runBatchCommand([&](BatchMessages &) -> int {
        requireGuiApplication();

        QStringList args = arguments;
        if (args.isEmpty())
            throw Failure{usage(), 2};
        const QString command = args.takeFirst();
        if (command != QLatin1String("report") && command != QLatin1String("export"))
            throw Failure{QStringLiteral("Неизвестная команда «%1».\n").arg(command) + usage(), 2};
        // The report name must come before the options; otherwise "report --from ..." would take
        // "--from" as the name.
        if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
            throw Failure{QStringLiteral("Не указан отчет.\n") + usage(), 2};
        const QString what = args.takeFirst();

        const QHash<QString, QString> options = parseBatchOptions(
            args,
            {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--kind"), QStringLiteral("--pdf"),
             QStringLiteral("--xlsx"), QStringLiteral("--db"), QStringLiteral("--server")},
            usage());

        // Each command has its own output option, and the other one is rejected rather than
        // ignored, so "report ... --xlsx f" ends with code 2.
        const QString outputOption = command == QLatin1String("report") ? QStringLiteral("--pdf") : QStringLiteral("--xlsx");
        const QString wrongOutput = command == QLatin1String("report") ? QStringLiteral("--xlsx") : QStringLiteral("--pdf");
        if (options.contains(wrongOutput))
            throw Failure{QStringLiteral("Параметр %1 не подходит к команде %2").arg(wrongOutput, command), 2};
        for (const QString &required : {QStringLiteral("--from"), QStringLiteral("--to"), outputOption})
            if (options.value(required).isEmpty())
                throw Failure{QStringLiteral("Не указан параметр %1.\n").arg(required) + usage(), 2};

        // The export leaves kind at Products; only the report command uses it.
        PeriodReports::Kind kind = PeriodReports::Kind::Products;
        if (command == QLatin1String("report")) {
            static const QHash<QString, PeriodReports::Kind> kinds = {
                {QStringLiteral("workers"), PeriodReports::Kind::Workers},
                {QStringLiteral("products"), PeriodReports::Kind::Products},
                {QStringLiteral("workers-detailed"), PeriodReports::Kind::WorkersDetailed},
                {QStringLiteral("products-detailed"), PeriodReports::Kind::ProductsDetailed},
            };
            if (!kinds.contains(what))
                throw Failure{QStringLiteral("Неизвестный отчет «%1».\n").arg(what) + usage(), 2};
            kind = kinds.value(what);
        } else if (what != QLatin1String("products")) {
            throw Failure{QStringLiteral("Выгрузить можно только сводку по продукции (products), а не «%1»").arg(what), 2};
        }

        const QDate from = parseDate(QStringLiteral("--from"), options.value(QStringLiteral("--from")));
        const QDate to = parseDate(QStringLiteral("--to"), options.value(QStringLiteral("--to")));
        // Because --to is not part of the period, equal dates would give an empty period and are
        // rejected along with earlier ones.
        if (to <= from)
            throw Failure{QStringLiteral("Дата --to (%1) должна быть позже даты --from (%2): она в период не входит")
                              .arg(options.value(QStringLiteral("--to")), options.value(QStringLiteral("--from"))),
                          2};
        int productKind = PeriodReports::AllProducts;
        // Without --kind, every product is included.
        const QString kindText = options.value(QStringLiteral("--kind"), QStringLiteral("all"));
        if (kindText == QLatin1String("finished"))
            productKind = PeriodReports::FinishedProducts;
        else if (kindText == QLatin1String("blanks"))
            productKind = PeriodReports::Blanks;
        else if (kindText != QLatin1String("all"))
            throw Failure{QStringLiteral("Неверный вид продукции «%1»: all, finished или blanks").arg(kindText), 2};
        // A relative file name is resolved against the current directory before connecting.
        const QString file = QDir::current().absoluteFilePath(options.value(outputOption));

        QString why;
        // A failed connection is code 1, not 2, because the arguments themselves were right.
        if (!connect(options.value(QStringLiteral("--db")), options.value(QStringLiteral("--server")), &why))
            throw Failure{QStringLiteral("Подключение к БД отсутсвует!!!\n") + why, 1};

        if (command == QLatin1String("report"))
            return printPeriodReport(kind, from, to, productKind, file);
        return exportProductSummary(from, to, productKind, file);
    });
}

int printPeriodReport(PeriodReports::Kind kind, const QDate &from, const QDate &to, int productKind,
                      const QString &pdfFile)
{
    return runBatchCommand([&](BatchMessages &output) -> int {
        requireGuiApplication();
        // A layout of its own, not the window's: month-end prints its
        // reports side by side, each on its own connection.
        const std::unique_ptr<ReportForm> form(PeriodReports::newForm(kind));
        // The closer is declared after form, so the query is closed before the form that owns it
        // is destroyed.
        const PeriodReports::ReportRun r = PeriodReports::report(kind, form.get());
        const auto closer = closeAtExit(*r.query);
        // The rows are read as the pages are written.
        PeriodReports::bind(r, from, to, productKind);
        QString why;
        const bool saved = r.form->writePdf(pdfFile, &why);
        if (!saved)
            throw Failure{why, 1};
        // An error box shown while the pages were written fails the run even though the file was
        // saved.
        if (output.errors > 0)
            throw Failure{QStringLiteral("Отчет не выполнен"), 1};
        return 0;
    });
}

int exportProductSummary(const QDate &from, const QDate &to, int productKind, const QString &xlsxFile)
{
    return runBatchCommand([&](BatchMessages &output) -> int {
        requireGuiApplication();
        // writeWorkbookFile points every writer at the .xlsx file while this lambda runs; the
        // Dataset lives only for the duration of the fill.
        const bool done = writeWorkbookFile(xlsxFile, [&](ExcelWriter &writer) {
            Dataset XLS_Rep(PeriodReports::productExportSql());
            return PeriodReports::exportProducts(XLS_Rep, writer, from, to, productKind, {});
        });
        // done is false when the workbook could not be opened or handed over; cell-write failures
        // only show up through the error count, because exportProducts ignores WriteCell's result.
        if (!done || output.errors > 0)
            throw Failure{QStringLiteral("Выгрузка не выполнена"), 1};
        return 0;
    });
}

void requireGuiApplication()
{
    // The cast yields null both for a plain QCoreApplication and when no application exists;
    // either case fails with code 1.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw BatchFailure{QStringLiteral("Для печати отчетов программе нужен графический модуль Qt"), 1};
}

QHash<QString, QString> parseBatchOptions(QStringList arguments, const QStringList &known, const QString &usage)
{
    QHash<QString, QString> options;
    // Each name takes the next argument verbatim as its value, so in "--pdf --to" the text "--to"
    // becomes the file name.
    while (!arguments.isEmpty()) {
        const QString name = arguments.takeFirst();
        if (!known.contains(name))
            throw BatchFailure{QStringLiteral("Неизвестный параметр «%1».\n").arg(name) + usage, 2};
        if (arguments.isEmpty())
            throw BatchFailure{QStringLiteral("Не указано значение параметра %1").arg(name), 2};
        // A second value would silently win over the first: a month-end of
        // the wrong year, a report of another period.
        if (options.contains(name))
            throw BatchFailure{QStringLiteral("Параметр %1 указан дважды («%2» и «%3»): укажите его один раз")
                                   .arg(name, options.value(name), arguments.first()),
                               2};
        options.insert(name, arguments.takeFirst());
    }
    return options;
}

void printBatchLine(const QString &text, bool error)
{
    // The whole line in one write to the descriptor: month-end's threads
    // print side by side, and their lines neither mix nor get lost.
    static QMutex lock;
    const QMutexLocker locker(&lock);
    // Flushing first makes sure anything already buffered on this stream appears before the line.
    FILE *stream = error ? stderr : stdout;
    std::fflush(stream);
    const QByteArray line = text.toUtf8() + '\n';
    const int fd = fileno(stream);
    // The loop resumes after a partial write and retries on EINTR; any other error drops the rest
    // of the line.
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            break;
    }
}

int runBatchCommand(const std::function<int(BatchMessages &output)> &body)
{
    BatchMessages output;
    Msg::Service *previous = Msg::setService(&output);
    // The previous service comes back on every exit, including exceptions that no handler below
    // catches.
    const ScopeGuard restore([previous] { Msg::setService(previous); });
    try {
        // Failures are reported in order: BatchFailure with its own code, then DbError and
        // UserError with their messages and code 1.
        return body(output);
    } catch (const BatchFailure &f) {
        printBatchLine(f.message, true);
        return f.code;
    } catch (const DbError &e) {
        // Already the Russian sentence of what happened (dberror.h).
        printBatchLine(e.message(), true);
        return 1;
    } catch (const UserError &e) {
        printBatchLine(e.message(), true);
        return 1;
    } catch (const std::exception &e) {
        // Any other standard exception is shown in the program's unexpected-error wording, with
        // code 1.
        printBatchLine(Msg::unexpectedErrorText(QString::fromLocal8Bit(e.what())), true);
        return 1;
    }
}
