// The month-end on a factory's volumes: the whole run as the payroll office
// starts it (`tabel month-end`), next to the statements it sent replayed one
// after the other straight through libpq with the program's session
// settings, and the run's peak memory.
//
//   bench_monthend DATABASE SOCKET_DIR [--month M --year Y] [--runs N] [--pdf-level L]
//
// Without a month: the last whole month before today.
#include "batch.h"
#include "benchsupport.h"
#include "connection.h"
#include "dataset.h"
#include "monthend.h"
#include "report.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <vector>
#include <sys/resource.h>

// The statements of the month-end's run, each with the connection it went
// to, in the order they were sent; kept by the data layer's watcher.
namespace {
QMutex g_lock;
bool g_recording = false;
std::vector<std::pair<QString, QByteArray>> g_statements;

void record(const QString &connection, const QString &sql)
{
    const QMutexLocker locker(&g_lock);
    if (g_recording)
        g_statements.emplace_back(connection, sql.toUtf8());
}
} // namespace

namespace {

// Processor time of this process so far, every thread, in milliseconds.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

int option(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::useDisplayOrOffscreen();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const Bench::Target target = Bench::targetFromArguments(args);
    const QDate previous = QDate::currentDate().addMonths(-1);
    const int month = option(args, QStringLiteral("--month"), previous.month());
    const int year = option(args, QStringLiteral("--year"), previous.year());
    const int runs = std::max(1, option(args, QStringLiteral("--runs"), 1));
    const int level = option(args, QStringLiteral("--pdf-level"), 1);
    Report::setPdfCompressionLevel(level);

    const BatchConnector connect = [&](const QString &, const QString &, QString *error) {
        return Connection::openMainConnection(target.database, target.server, error);
    };
    std::printf("month-end %02d.%d on %s, %d cores (load %s)\n", month, year, qPrintable(target.database),
                QThread::idealThreadCount(), qPrintable(Bench::loadAverage()));

    watchStatements(record);
    std::vector<double> programMs, programCpuMs;
    qint64 pdfBytes = 0;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        {
            const QMutexLocker locker(&g_lock);
            g_statements.clear();
            g_recording = true;
        }
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = cpuMs();
        const int code = MonthEnd::run({QStringLiteral("month-end"), QStringLiteral("--month"), QString::number(month),
                                        QStringLiteral("--year"), QString::number(year), QStringLiteral("--dir"), dir.path()},
                                       connect);
        programMs.push_back(clock.elapsed());
        programCpuMs.push_back(cpuMs() - cpuBefore);
        pdfBytes = 0;
        for (const QFileInfo &f : QDir(dir.path()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            pdfBytes += f.size();
        {
            const QMutexLocker locker(&g_lock);
            g_recording = false;
        }
        if (code != 0) {
            std::fprintf(stderr, "month-end failed (%d)\n", code);
            return 1;
        }
    }
    const double peak = Bench::peakMemoryMiB();
    std::sort(programMs.begin(), programMs.end());
    std::sort(programCpuMs.begin(), programCpuMs.end());

    // The same statements, one after the other, on one raw connection: each
    // connection's statements in their order, one connection after the other.
    QStringList replayed;
    {
        QStringList connections;
        for (const auto &[connection, sql] : g_statements)
            if (!connections.contains(connection))
                connections << connection;
        for (const QString &c : connections)
            for (const auto &[connection, sql] : g_statements)
                if (connection == c)
                    replayed << QString::fromUtf8(sql);
    }
    PGconn *raw = Bench::rawConnection(target);
    std::vector<double> rawMs;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (const QString &sql : replayed)
            Bench::rawQuery(raw, sql);
        rawMs.push_back(clock.elapsed());
    }
    std::sort(rawMs.begin(), rawMs.end());
    PQfinish(raw);

    const double program = programMs[programMs.size() / 2], statements = rawMs[rawMs.size() / 2];
    std::printf("  month-end, whole run (ms)        %10.0f\n", program);
    std::printf("  its processor time, all threads  %10.0f\n", programCpuMs[programCpuMs.size() / 2]);
    std::printf("  its %zu statements, libpq (ms)   %10.0f\n", g_statements.size(), statements);
    std::printf("  ratio                            %10.2f\n", program / statements);
    std::printf("  peak memory (MiB)                %10.0f\n", peak);
    std::printf("  PDF compression level            %10d\n", level);
    std::printf("  PDF files (KiB)                  %10lld\n", pdfBytes / 1024);
    std::printf("  load after                       %10s\n", qPrintable(Bench::loadAverage()));
    return 0;
}
