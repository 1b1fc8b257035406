// Two workers of one name ("Александров А.В.", the same full name too) stay
// two rows, each with his own hours and money and his worker number, in
// every timesheet and export that lists workers.
#include "dataset.h"
#include "excelwriter.h"
#include "factory.h"
#include "hourssheet.h"
#include "messages.h"
#include "rebuild.h"
#include "spreadsheet.h"
#include "testdb.h"
#include "timesheetexport.h"
#include "timesheetqueries.h"

#include <QTest>

// Lets the data table of sheetExports carry a Timesheets::Variant in a QVariant column and lets
// QFETCH read it back.
Q_DECLARE_METATYPE(Timesheets::Variant)

class TestNamesakes : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("namesakes")};
    Factory f{db};
    // The one month that the setup rebuilds and every export reads. The December of a year before
    // stays outside it.
    const MonthRange december{2026, 12};
    // Worker ids are set by initTestCase and used in every expected row, so they are 0 until it
    // runs.
    int first = 0, second = 0, other = 0;

    // "name|number|…": the export's rows of the two namesakes and the
    // neighbour, in the order written.
    static QStringList rowsOf(const Spreadsheet::RecordingApplication &app, const QVector<int> &columns)
    {
        QStringList rows;
        for (const QStringList &row : app.grid(1)) {
            // The name sits in column 0 in the hours and sheet exports and in column 1 in the
            // payroll. Checking both keeps the helper shared, and it skips header and other rows.
            if (!row.value(0).startsWith(QStringLiteral("Александров")) && !row.value(1).startsWith(QStringLiteral("Александров"))
                && !row.value(0).startsWith(QStringLiteral("Борисов")) && !row.value(1).startsWith(QStringLiteral("Борисов")))
                continue;
            QStringList picked;
            // QStringList::value gives an empty string past the row's end, so a short row yields
            // empty fields instead of failing.
            for (int c : columns)
                picked << row.value(c);
            rows << picked.join(QLatin1Char('|'));
        }
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const int group = f.group(QStringLiteral("Каркасы"));
        const int product = f.product(QStringLiteral("КР-1"), group);
        const int op = f.operation(product, f.kind(QStringLiteral("Сварка")), 0, {10});
        first = f.worker(QStringLiteral("Александров Алексей Викторович"));
        second = f.worker(QStringLiteral("Александров Алексей Викторович"));
        other = f.worker(QStringLiteral("Борисов Борис"));
        // Every expected list puts first before second, so the test relies on the second id being
        // the larger one.
        QVERIFY(first < second);
        // Quantity 5 at price 10 gives the 50.00 of money, and the last field gives the 8 hours.
        f.position({first, product, op, QDate(2026, 12, 1), 1, 10, 5, 0, 8});
        f.position({second, product, op, QDate(2026, 12, 2), 1, 10, 7, 0, 4});
        f.position({other, product, op, QDate(2026, 12, 2), 1, 10, 1, 0, 1});
        // Quantity 100 in the year before must not reach December. If it did, first's 8 hours
        // would read 16.
        f.position({first, product, op, QDate(2025, 12, 1), 1, 10, 100, 0, 8}); // a year before
        // Second's 2 hours at 100 are counted only where records count. In the general sheet that
        // makes 4+2=6 hours and 70+2×100=270.00 of money, while piecework keeps 4 and 70.00.
        f.record({second, 7777, group, QDate(2026, 12, 3), 2, QStringLiteral("100")});
        HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, december);
        HoursRebuild::rebuild(HoursRebuild::Kind::Maintenance, december);
        // Builds hours-sheet rows for the year before as well, so the exports must filter them out
        // by year.
        HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, MonthRange(2025, 12));
    }

    void hoursExport()
    {
        Spreadsheet::RecordingApplication app;
        // Hands the writer the recording application, so what it writes can be read back through
        // app.grid.
        Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
        ExcelWriter writer;
        QVERIFY(Timesheets::exportHours(writer, december, {}));
        // Column 33 carries the month's hours: 8 for first, 4 from shifts plus 2 from the record
        // for second.
        QCOMPARE(rowsOf(app, {0, 1, 33}),
                 (QStringList{QStringLiteral("Александров А.В.|%1|8").arg(first),
                              QStringLiteral("Александров А.В.|%1|6").arg(second),
                              QStringLiteral("Борисов Б.|%1|1").arg(other)}));
    }

    void sheetExports_data()
    {
        QTest::addColumn<Timesheets::Variant>("variant");
        QTest::addColumn<QStringList>("rows"); // name|number|hours|money
        QTest::newRow("piecework") << Timesheets::Variant::Piecework
                                   << QStringList{QStringLiteral("Александров А.В.|%1|8|50.00").arg(first),
                                                  QStringLiteral("Александров А.В.|%1|4|70.00").arg(second),
                                                  QStringLiteral("Борисов Б.|%1|1|10.00").arg(other)};
        QTest::newRow("general") << Timesheets::Variant::General
                                 << QStringList{QStringLiteral("Александров А.В.|%1|8|50.00").arg(first),
                                                QStringLiteral("Александров А.В.|%1|6|270.00").arg(second),
                                                QStringLiteral("Борисов Б.|%1|1|10.00").arg(other)};
    }
    void sheetExports()
    {
        QFETCH(Timesheets::Variant, variant);
        QFETCH(QStringList, rows);
        // The query, its binding to the month and open must come in this order before the export
        // reads the dataset.
        Dataset sheet(Timesheets::sheetSql(variant));
        Timesheets::bindSheet(sheet, variant, december);
        sheet.open();
        Spreadsheet::RecordingApplication app;
        Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
        ExcelWriter writer;
        QVERIFY(Timesheets::exportSheet(sheet, variant, writer, december.caption(), december, {}));
        // Columns 34 and 35 hold the hours and money that each variant's expected rows list.
        QCOMPARE(rowsOf(app, {0, 1, 34, 35}), rows);
    }

    // The general payroll timesheet kept the namesakes' money in one row.
    void payroll()
    {
        Dataset sheet(Timesheets::payrollSql());
        Timesheets::bindPayroll(sheet, december);
        sheet.open();
        Spreadsheet::RecordingApplication app;
        Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
        ExcelWriter writer;
        QVERIFY(Timesheets::exportPayroll(sheet, writer, december.caption(), {}));
        // The payroll lists full names, so only the worker numbers in column 2 tell the namesakes
        // apart.
        QCOMPARE(rowsOf(app, {1, 2, 3}),
                 (QStringList{QStringLiteral("Александров Алексей Викторович|%1|50.00").arg(first),
                              QStringLiteral("Александров Алексей Викторович|%1|270.00").arg(second),
                              QStringLiteral("Борисов Борис|%1|10.00").arg(other)}));
    }
};

QTEST_MAIN(TestNamesakes)
#include "tst_namesakes.moc"
