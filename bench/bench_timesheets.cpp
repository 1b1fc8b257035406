// The month-end on the factory-sized database: a month's rebuild of the
// hours sheet (the program's set-based rebuild next to the old row-by-row
// walk, which must give the same rows), and opening the timesheet windows'
// queries through the program's data layer next to the same statements
// straight through libpq.
#include "benchsupport.h"
#include "dataset.h"
#include "dbgrid.h"
#include "groupingmodel.h"
#include "maintenancework.h"
#include "rebuild.h"
#include "rebuildreference.h"
#include "timesheetqueries.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>
#include <libpq-fe.h>

namespace {

// A fingerprint of the month's rows of one kind.
QString fingerprint(HoursRebuild::Kind kind, const MonthRange &m)
{
    // Builds the column list d1 … d31 so each row's text holds its key columns and every day's
    // value; string_agg sorts the row texts before hashing, so two rebuilds that leave the same
    // rows in any physical order give equal fingerprints, and coalesce gives a value rather than
    // null when the month has no rows of that kind.
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QStringLiteral("d%1").arg(d);
    return selectValue(QStringLiteral("select md5(coalesce(string_agg(t, ';' order by t), '')) from (select concat_ws(',', "
                                      "w_id, smena, i_type, i_night, id_nom, %1) t from accounts_dep.h_tabel where month=%2 "
                                      "and year=%3 and %4) r")
                           .arg(days.join(QStringLiteral(", ")))
                           .arg(m.month)
                           .arg(m.year)
                           .arg(kind == HoursRebuild::Kind::Shifts ? QStringLiteral("smena>0") : QStringLiteral("smena=0")))
        .toString();
}

// Gives the current value of each named parameter as the text libpq is sent, in the order of
// `names`, which is the $1, $2 … order that positional produced; dates are written as ISO text
// explicitly rather than left to QVariant's conversion.
QStringList rawParams(const QStringList &names, const Dataset &d)
{
    QStringList values;
    for (const QString &n : names) {
        const QVariant v = d.param(n);
        values << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
    }
    return values;
}

// Median milliseconds of one statement through the data layer (program) and through libpq (raw);
// main also sums several of these to get a window's total.
struct Timed {
    double program = 0, raw = 0;
};

// One statement through the data layer and through libpq, in turns.
Timed compare(PGconn *raw, Dataset &d, int runs, const char *name)
{
    // positional rewrites the dataset's :named parameters to $n and fills `names` in first-use
    // order, so the values from rawParams line up with $1, $2 …; medianPairMs then alternates a
    // reopen of the dataset with the libpq run.
    QStringList names;
    const QString sql = Bench::positional(d.sql(), &names);
    const QStringList values = rawParams(names, d);
    const auto [program, direct] = Bench::medianPairMs(
        runs, [&] { d.reopen(); }, [&] { Bench::rawQuery(raw, sql, values); });
    // The row count is the dataset's after its last reopen; the ratio is program over libpq, so
    // 12.0 ms against 8.0 ms prints 1.50, and anything above 1 is the data layer's extra cost.
    std::printf("  %-22s %6d %11.1f %11.1f %7.2f\n", name, d.recordCount(), program, direct, program / direct);
    return {program, direct};
}

// The date with the most maintenance-work and average-piecework records.
QDate busiestMaintenanceDay()
{
    // Ties in the record count go to the latest date, so the same day is picked on every run.
    return selectValue(QStringLiteral("select d_date from accounts_dep.fatigue group by d_date order by count(*) desc, "
                                      "d_date desc limit 1"))
        .toDate();
}

// The windows grouped by nomenclature group: their queries, and the queries
// with the grouped grid built over the rows as the window shows them; the
// maintenance list of the busiest day.
void groupedWindows(PGconn *raw, const MonthRange &month, int runs)
{
    std::printf("Windows grouped by nomenclature group (median ms of %d)\n", runs);
    std::printf("  %-22s %6s %11s %11s %7s\n", "query", "rows", "program", "libpq", "ratio");
    // First times the bare query both ways, then builds the window's model and grouping proxy over
    // the same dataset and times reopens again with them attached, so the second line includes
    // whatever the grid does on a reload; its ratio is taken against the bare libpq time.
    const auto grouped = [&](Dataset &d, const QVector<GridColumn> &columns, int groupColumn, int captionColumn,
                             const QVector<int> &sums, const char *name) {
        const Timed t = compare(raw, d, runs, name);
        DatasetModel model(&d, columns);
        GroupingProxyModel grid;
        grid.setSourceModel(&model);
        grid.setGroupColumn(groupColumn);
        grid.setCaptionColumn(captionColumn);
        grid.setSumColumns(sums);
        const double withGrid = Bench::medianMs(runs, [&] { d.reopen(); });
        std::printf("  %-22s %6d %11.1f %11s %7.2f  (%d groups)\n", "  with the grid", grid.rowCount(), withGrid, "",
                    withGrid / t.raw, grid.groupCount());
    };
    // The two group sheets are grouped on column 0 (s_nom), captioned by column 1 (fio) and sum
    // column 2 (f_price).
    for (int kind : {7777, 7778}) {
        Dataset d(Timesheets::groupSheetSql(kind));
        Timesheets::bindGroupSheet(d, month);
        grouped(d, {{QStringLiteral("s_nom"), {}}, {QStringLiteral("fio"), {}}, {QStringLiteral("f_price"), {}}}, 0, 1,
                {2}, qPrintable(Timesheets::groupSheetInfo(kind).queryName));
    }
    {
        Dataset d(Timesheets::payrollSql());
        Timesheets::bindPayroll(d, month);
        // The payroll grid groups on s_nom (column 2), takes its caption from fio (column 0) and
        // sums columns 1 and 3, the two sum_all columns.
        grouped(d,
                {{QStringLiteral("fio"), {}},
                 {QStringLiteral("sum_all"), {}},
                 {QStringLiteral("s_nom"), {}},
                 {QStringLiteral("sum_all_12"), {}}},
                2, 0, {1, 3}, "H_Tabel (payroll)");
    }
    // The maintenance list takes a single day, so it is measured on the day with the most records.
    const QDate busy = busiestMaintenanceDay();
    Dataset list(MaintenanceWork::listSql());
    list.setParam(QStringLiteral("d_date"), busy);
    compare(raw, list, runs, qPrintable(QStringLiteral("fatigue %1").arg(busy.toString(QStringLiteral("dd.MM.yyyy")))));
}

// The server's plan and times of every statement of the rebuild and the
// windows, for the month (the rebuild's in a transaction that is rolled back).
void printPlans(const MonthRange &month)
{
    QList<std::pair<QString, QString>> statements;
    // Each entry is printed with explain (analyze, buffers) as an SQL text with its parameter
    // values written in, so the plan is of the same statement the window or rebuild runs.
    QHash<QString, QString> rebuildInserts; // statement name -> what runs before it
    for (auto kind : {HoursRebuild::Kind::Shifts, HoursRebuild::Kind::Maintenance}) {
        const QString name = kind == HoursRebuild::Kind::Shifts ? QStringLiteral("shifts") : QStringLiteral("maintenance");
        const Statement del = HoursRebuild::deleteSql(kind, month), insert = HoursRebuild::insertSql(kind, month);
        statements.append({QStringLiteral("rebuild delete, ") + name, withParameters(del.sql, del.params)});
        // The insert after the delete, as the rebuild runs them: alone it
        // would meet the month's rows still there (one hours row per key).
        rebuildInserts.insert(QStringLiteral("rebuild insert, ") + name, withParameters(del.sql, del.params));
        statements.append({QStringLiteral("rebuild insert, ") + name, withParameters(insert.sql, insert.params)});
    }
    // Writes the dataset's current parameter values into its SQL text; the lambda inside is called
    // at once to build the name-to-value map from the parameter names found in that text.
    const auto bound = [](Dataset &d) { return withParameters(d.sql(), [&d] {
        QHash<QString, QVariant> values;
        for (const QString &n : parameterNames(d.sql()))
            values.insert(n, d.param(n));
        return values;
    }()); };
    for (int s = 1; s <= 3; ++s) {
        Dataset d(Timesheets::shiftSheetSql(s));
        Timesheets::bindShiftSheet(d, month);
        statements.append({QStringLiteral("H_Tabel_%1").arg(s), bound(d)});
    }
    for (auto v : {Timesheets::Variant::Piecework, Timesheets::Variant::General, Timesheets::Variant::Maintenance,
                   Timesheets::Variant::Average}) {
        Dataset d(Timesheets::sheetSql(v));
        Timesheets::bindSheet(d, v, month);
        statements.append({Timesheets::variantInfo(v).queryName, bound(d)});
    }
    for (auto t : {Timesheets::Total::Piecework, Timesheets::Total::Maintenance, Timesheets::Total::Average,
                   Timesheets::Total::All}) {
        Dataset d(Timesheets::totalSql(t));
        Timesheets::bindTotal(d, t, month);
        // The totals have no query names, so each is labelled by its enum value as a number.
        statements.append({QStringLiteral("total %1").arg(int(t)), bound(d)});
    }
    // The list of years takes no parameters, so its text goes in as it is.
    statements.append({QStringLiteral("q_year"), Timesheets::yearsSql()});
    for (int kind : {7777, 7778}) {
        Dataset d(Timesheets::groupSheetSql(kind));
        Timesheets::bindGroupSheet(d, month);
        statements.append({Timesheets::groupSheetInfo(kind).queryName, bound(d)});
    }
    {
        Dataset d(Timesheets::payrollSql());
        Timesheets::bindPayroll(d, month);
        statements.append({QStringLiteral("H_Tabel (payroll)"), bound(d)});
        Dataset list(MaintenanceWork::listSql());
        list.setParam(QStringLiteral("d_date"), busiestMaintenanceDay());
        statements.append({QStringLiteral("fatigue (maintenance list)"), bound(list)});
    }
    // explain analyze really executes each statement, the rebuild's delete and insert included, so
    // each runs inside its own Transaction that is never committed here; a rebuild insert first
    // runs its delete in that same transaction.
    for (const auto &[name, sql] : statements) {
        Transaction t;
        if (rebuildInserts.contains(name))
            Command(rebuildInserts.value(name)).execute();
        std::printf("--- %s\n", qPrintable(name));
        for (const QString &line : Bench::plan(Statement{sql, {}}, QStringLiteral("explain (analyze, buffers)")))
            std::printf("%s\n", qPrintable(line));
    }
}

} // namespace

// Optional --plans and --groups flags may appear anywhere in the arguments; what remains is
// DATABASE SOCKET_DIR and, if a third argument is given, the run count of the reference walk,
// taken from the end (default 3), so "db /tmp 5" runs the old walk 5 times.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool plans = args.removeAll(QStringLiteral("--plans")) > 0;
    const bool groupsOnly = args.removeAll(QStringLiteral("--groups")) > 0;
    int referenceRuns = 3;
    if (args.size() > 2)
        referenceRuns = args.takeLast().toInt();
    const Bench::Target target = Bench::targetFromArguments(args);
    Bench::openProgramConnection(target);
    PGconn *raw = Bench::rawConnection(target);

    // The last whole month of the factory's records.
    const QDate last = selectValue(QStringLiteral("select max(data) from accounts_dep.smena")).toDate();
    // The month before the one holding the latest shift record, which is the last whole month in
    // the data.
    const MonthRange month = MonthRange::of(last.addMonths(-1));
    std::printf("month: %d.%d\n\n", month.month, month.year);
    // --plans only prints the server's plans and exits; --groups times only the grouped windows,
    // with 15 runs.
    if (plans) {
        printPlans(month);
        return 0;
    }
    if (groupsOnly) {
        groupedWindows(raw, month, 15);
        PQfinish(raw);
        return 0;
    }

    std::printf("Rebuild of a month (median ms; reference: the old walk, one round trip per statement)\n");
    std::printf("  %-12s %6s %11s %11s %11s %8s %s\n", "kind", "rows", "program", "reference", "statements", "speed-up",
                "same rows");
    for (auto kind : {HoursRebuild::Kind::Shifts, HoursRebuild::Kind::Maintenance}) {
        int rows = 0, statements = 0;
        QString programRows, referenceRows;
        // The set-based rebuild is timed over 7 runs (plus one warm-up), and its rows are
        // fingerprinted before the reference walk overwrites them; the walk's rows are
        // fingerprinted in turn, then one more rebuild leaves the program's rows in place. rows
        // and statements come from the last run of each.
        const double program = Bench::medianMs(7, [&] { rows = HoursRebuild::rebuild(kind, month); });
        programRows = fingerprint(kind, month);
        const double reference = Bench::medianMs(referenceRuns, [&] {
            statements = HoursRebuild::referenceRebuild(kind, month);
        });
        referenceRows = fingerprint(kind, month);
        HoursRebuild::rebuild(kind, month); // leave the program's rows
        // The speed-up is reference over program, so 900 ms against 30 ms prints 30x; "same rows"
        // compares the two fingerprints.
        std::printf("  %-12s %6d %11.1f %11.1f %11d %7.0fx %s\n",
                    kind == HoursRebuild::Kind::Shifts ? "shifts" : "maintenance", rows, program, reference, statements,
                    reference / program, programRows == referenceRows ? "yes" : "NO");
    }

    const int runs = 15;
    std::printf("\nOpening the windows' queries (median ms of %d)\n", runs);
    std::printf("  %-22s %6s %11s %11s %7s\n", "query", "rows", "program", "libpq", "ratio");
    {
        // The three shift queries are summed into one line for the whole shift timesheet.
        Timed all;
        for (int s = 1; s <= 3; ++s) {
            Dataset d(Timesheets::shiftSheetSql(s));
            Timesheets::bindShiftSheet(d, month);
            const Timed t = compare(raw, d, runs, qPrintable(QStringLiteral("H_Tabel_%1").arg(s)));
            all.program += t.program;
            all.raw += t.raw;
        }
        std::printf("  %-22s %6s %11.1f %11.1f %7.2f\n\n", "shift timesheet", "", all.program, all.raw,
                    all.program / all.raw);
    }
    // The four totals are summed once here and added to every sheet below: a sheet at 10 ms
    // program and 7 ms libpq, with totals at 6 and 4 ms, prints 16 and 11 ms and a ratio of 1.45.
    Timed totals;
    for (auto [kind, name] : {std::pair{Timesheets::Total::Piecework, "price"},
                              {Timesheets::Total::Maintenance, "price7"},
                              {Timesheets::Total::Average, "price8"},
                              {Timesheets::Total::All, "all_price"}}) {
        Dataset d(Timesheets::totalSql(kind));
        Timesheets::bindTotal(d, kind, month);
        const Timed t = compare(raw, d, runs, name);
        totals.program += t.program;
        totals.raw += t.raw;
    }
    std::printf("\n");
    for (auto variant : {Timesheets::Variant::Piecework, Timesheets::Variant::General, Timesheets::Variant::Maintenance,
                         Timesheets::Variant::Average}) {
        const Timesheets::VariantInfo &info = Timesheets::variantInfo(variant);
        Dataset d(Timesheets::sheetSql(variant));
        Timesheets::bindSheet(d, variant, month);
        const Timed t = compare(raw, d, runs, qPrintable(info.queryName));
        std::printf("  %-22s %6s %11.1f %11.1f %7.2f\n", qPrintable(QStringLiteral("  with the totals")), "",
                    t.program + totals.program, t.raw + totals.raw, (t.program + totals.program) / (t.raw + totals.raw));
    }
    std::printf("\n");
    // The grouped windows run last with the same 15 runs, after the rebuild has left the program's
    // rows in place.
    groupedWindows(raw, month, runs);
    PQfinish(raw);
    return 0;
}
