/*
 * Gives the benchmarks their common setup and measurements. It reads DATABASE and SOCKET_DIR from
 * the arguments and opens the program's connection. It also opens a second, bare libpq connection
 * that carries the program's session settings, so both run statements alike. positional and
 * rawQuery let a data-layer statement with :named parameters run through libpq, and plan runs
 * EXPLAIN through a Dataset on the program's connection. The median timers give each action one
 * untimed warm-up first, and a few readers report the machine's load and the process's peak memory
 * from /proc.
 */
#include "benchsupport.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <vector>

namespace Bench {

// Exits with status 2 and a usage line when fewer than two arguments remain; any arguments after
// the first two are left for the caller.
Target targetFromArguments(const QStringList &arguments)
{
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: %s DATABASE SOCKET_DIR\n", qPrintable(arguments.value(0)));
        std::exit(2);
    }
    return {arguments[0], arguments[1]};
}

// The account variables are set only when PGUSER is unset or empty, so an account given in the
// environment wins; a failed open prints the error and exits with status 1.
void openProgramConnection(const Target &target)
{
    // The benchmarks read as the tables' owner of their private cluster,
    // the account the usual way of PostgreSQL clients unless one is given.
    if (qEnvironmentVariableIsEmpty("PGUSER")) {
        qputenv("PGUSER", "sys");
        qputenv("PGPASSWORD", "pelvuxa");
    }
    QString error;
    if (!Connection::openMainConnection(target.database, target.server, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
}

// Each session setting becomes a "-c name=value" pair inside libpq's options, e.g. a setting jit
// with value off becomes -c jit=off; the socket directory goes in as host.
pg_conn *rawConnection(const Target &target)
{
    // The program's own session settings (JIT off, the same float digits):
    // the reference runs the statements as the program does.
    QStringList options;
    for (const Connection::Setting &s : Connection::sessionSettings())
        options << QStringLiteral("-c %1=%2").arg(s.name, s.value);
    const QByteArray info = QStringLiteral("dbname=%1 host=%2 port=5432 user=sys password=pelvuxa options='%3'")
                                .arg(target.database, target.server, options.join(QLatin1Char(' ')))
                                .toUtf8();
    PGconn *conn = PQconnectdb(info.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    return conn;
}

// A name keeps the $n of its first use, so every repeat of it maps to the same number. For
// "a=:data1 and b=:data and c=:data" with names [data1, data], :data1 becomes $1 first, then both
// :data become $2. A match preceded by another colon is part of a cast such as x::date and is
// skipped.
QString positional(const QString &sql, QStringList *names)
{
    *names = parameterNames(sql);
    QString out = sql;
    // Longest names first so that :data1 is not taken for :data.
    QStringList byLength = *names;
    std::sort(byLength.begin(), byLength.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : byLength) {
        const QString dollar = QStringLiteral("$%1").arg(names->indexOf(name) + 1);
        qsizetype at = 0;
        while ((at = out.indexOf(QLatin1Char(':') + name, at)) >= 0) {
            if (at > 0 && out[at - 1] == QLatin1Char(':')) { // a cast
                at += name.size() + 1;
                continue;
            }
            out.replace(at, name.size() + 1, dollar);
            at += dollar.size();
        }
    }
    return out;
}

// Parameters are sent as text with no types, so the server infers them, and results come back as
// text; a failure prints the message and the first 300 characters of the statement and exits with
// status 1.
int rawQuery(pg_conn *conn, const QString &sql, const QStringList &params)
{
    const QByteArray text = sql.toUtf8();
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    for (const QString &p : params)
        values.push_back(p.toUtf8());
    for (const QByteArray &v : values)
        pointers.push_back(v.constData());
    PGresult *res = PQexecParams(conn, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                                 nullptr, 0);
    if (PQresultStatus(res) != PGRES_TUPLES_OK && PQresultStatus(res) != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "libpq: %s%s\n", PQresultErrorMessage(res), qPrintable(sql.left(300)));
        std::exit(1);
    }
    const int rows = PQntuples(res);
    const int cols = PQnfields(res);
    // Touch every value once, as the least any client must do.
    volatile std::size_t bytes = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            bytes = bytes + std::size_t(PQgetlength(res, r, c)) + std::size_t(*PQgetvalue(res, r, c));
    PQclear(res);
    return rows;
}

// The explain words are prefixed to the statement text while its parameters stay bound by name;
// each result row's first column is one line of the plan, and a DbError prints its message and the
// statement and exits with status 1.
QStringList plan(const Statement &statement, const QString &explain)
{
    QStringList lines;
    try {
        Dataset d;
        d.setStatement(Statement{explain + QLatin1Char(' ') + statement.sql, statement.params});
        d.open();
        for (int r = 0; r < d.recordCount(); ++r)
            lines << d.valueAt(r, 0).toString();
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message()), qPrintable(statement.sql.left(300)));
        std::exit(1);
    }
    return lines;
}

// For a line "Execution Time: 12.345 ms", trimming and taking the third space-separated field
// gives 12.345; a plan made without analyze has no such line and gives 0.
double executionMs(const QStringList &plan)
{
    for (const QString &line : plan)
        if (line.trimmed().startsWith(QStringLiteral("Execution Time:")))
            return line.trimmed().section(QLatin1Char(' '), 2, 2).toDouble();
    return 0;
}

// One untimed warm-up, then `runs` timed runs; the middle element after sorting is the median,
// index 3 of 7, and for an even count the upper middle (index 2 of 4). runs must be at least 1.
double medianMs(int runs, const std::function<void()> &action)
{
    action();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        action();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Both actions warm up once, then each round times first and then second, so a slow moment falls
// on both. The two lists are sorted separately, so the pair of medians need not come from the same
// round.
std::pair<double, double> medianPairMs(int runs, const std::function<void()> &first,
                                       const std::function<void()> &second)
{
    first();
    second();
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        first();
        a.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        second();
        b.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

// Offscreen is chosen only when no platform and neither X nor Wayland display is set; it must run
// before the application object, which reads QT_QPA_PLATFORM.
void useDisplayOrOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The first three space-separated fields of /proc/loadavg; "?" when the file cannot be read.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// For a line "VmHWM:    123456 kB", skipping empty fields from the second onward gives "123456
// kB", whose first word divided by 1024 is about 120.6 MiB; 0 when the file or the line is
// missing.
double peakMemoryMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("VmHWM:")))
            return line.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty).section(QLatin1Char(' '), 0, 0).toDouble() / 1024.0;
    return 0;
}

} // namespace Bench
