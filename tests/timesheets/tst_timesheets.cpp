/*
 * Tests the shift timesheet window (TForm19) and the money timesheet window (TForm27) against one
 * test database seeded in initTestCase: positions and maintenance records around December 2026,
 * with hours sheets rebuilt for November 2026, December 2026 and January 2027. Most tests set a
 * month, call the window's change handler or prepareVariant to open its datasets, check them, and
 * call closeQueries before the next test. Exports write into a recording spreadsheet installed
 * with ProviderScope, and modal dialogs are answered through Modal::Scope. Tests that add
 * positions, records or hours sheet rows remove them at the end, because later tests count the
 * shared data.
 */
#include "Unit15.h"
#include "Unit19.h"
#include "Unit27.h"
#include "dataset.h"
#include "dbgrid.h"
#include "errordisplay.h"
#include "hourssheet.h"
#include "factory.h"
#include "messages.h"
#include "modal.h"
#include "monthpicker.h"
#include "rebuild.h"
#include "spreadsheet.h"
#include "sheetrows.h"
#include "testdb.h"
#include "timesheetbatch.h"
#include "timesheetqueries.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSettings>
#include <QFileDialog>
#include <QTest>

using Timesheets::Variant;
Q_DECLARE_METATYPE(Timesheets::Variant)

// The shift timesheet and the piecework and general timesheet: what their
// queries select for a month, how the month's columns look, the exports of
// every variant, and the batch commands.
class TestTimesheets : public QObject
{
    Q_OBJECT
    TestDb *db = nullptr;
    // Created in initTestCase, also stored in the globals Form19 and Form27, and deleted in
    // cleanupTestCase.
    TForm19 *form19 = nullptr;
    TForm27 *form27 = nullptr;
    // Ids from Factory: workers a, b and c and the product group; product and operation are the
    // only product and operation the positions use.
    int a = 0, b = 0, c = 0, groupA = 0;
    int product = 0, operation = 0;

    // Fills a Factory::Position field by field; its parameters hide the members product and
    // operation, so callers pass those explicitly.
    void position(Factory &f, int product, int operation, int worker, const QDate &day, int shift, int hours,
                  double price, int quantity)
    {
        Factory::Position p;
        p.worker = worker;
        p.product = product;
        p.operation = operation;
        p.day = day;
        p.shift = shift;
        p.hours = hours;
        p.price = price;
        p.quantity = quantity;
        f.position(p);
    }
    // Each record goes through a new Factory on the shared database, always in group groupA; the
    // price is passed as decimal text.
    void record(int worker, int kind, int night, const QDate &day, int hours, const QString &price)
    {
        Factory(*db).record({worker, kind, groupA, day, hours, price, night});
    }


private Q_SLOTS:
    void initTestCase()
    {
        // The workbooks' folder is chosen: the windows export at once.
        Spreadsheet::setExportFolder(QDir::temp().filePath(QStringLiteral("tabel-test-books")));
        db = new TestDb(QStringLiteral("timesheets"));
        Factory f(*db);
        groupA = f.group(QStringLiteral("Шкафы"));
        product = f.product(QStringLiteral("ШМ-30"), groupA);
        operation = f.operation(product, f.kind(QStringLiteral("Сварка")), 0, {10});
        a = f.worker(QStringLiteral("Андреев Андрей"));
        b = f.worker(QStringLiteral("Борисов Борис"));
        c = f.worker(QStringLiteral("Васильев Василий"));
        // December 2026 begins on a Tuesday: the 5th and 6th are a weekend.
        position(f, product, operation, a, QDate(2026, 12, 1), 1, 8, 12.5, 10);
        // Saturday the 5th, 9 hours: the weekend and over-8 case for shiftTimesheetColumns.
        position(f, product, operation, a, QDate(2026, 12, 5), 1, 9, 12.5, 3);
        // 7 × 0.3333 = 2.3331, the fraction that shows whether the piecework sum is rounded only
        // once.
        position(f, product, operation, a, QDate(2026, 12, 31), 2, 4, 0.3333, 7);
        // b has a position with 0 hours on the 2nd, worth 1 × 10 = 10.
        position(f, product, operation, b, QDate(2026, 12, 2), 1, 0, 10, 1);
        position(f, product, operation, b, QDate(2027, 1, 1), 1, 8, 10, 100); // next year's
        position(f, product, operation, c, QDate(2026, 11, 30), 2, 8, 10, 100); // last month's
        // a's records on the 3rd: 8 day hours at 187.5 = 1500 and 3 night hours at 200.3333 =
        // 600.9999, 2100.9999 in all.
        record(a, 7777, 0, QDate(2026, 12, 3), 8, QStringLiteral("187.5"));
        record(a, 7777, 1, QDate(2026, 12, 3), 3, QStringLiteral("200.3333"));
        // 6 × 99.99 = 599.94, the figure decemberValues expects in LabelPrice8.
        record(b, 7778, 0, QDate(2026, 12, 31), 6, QStringLiteral("99.99"));
        // The months before and after are rebuilt too, so November and January hold c's and b's
        // rows, which December's statements must leave out.
        for (const MonthRange &m : {MonthRange(2026, 11), MonthRange(2026, 12), MonthRange(2027, 1)}) {
            HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, m);
            HoursRebuild::rebuild(HoursRebuild::Kind::Maintenance, m);
        }
        // A worker with hours sheet row of shift 2 and no position in the month.
        db->exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d7) values(%1, 2, 12, 2026, 5)").arg(c));

        // Form15 is needed by Form19's export and print; hoursExport and printTitle check its
        // H_Tabel and QRLabel33.
        Form15 = new TForm15;
        form19 = new TForm19;
        Form19 = form19;
        form27 = new TForm27;
        Form27 = form27;
    }
    void cleanupTestCase()
    {
        // The windows are deleted before the database, and the globals are nulled so no later code
        // reaches a deleted window.
        delete form27;
        delete form19;
        delete Form15;
        Form15 = nullptr;
        Form19 = nullptr;
        Form27 = nullptr;
        delete db;
    }

    // The fixed year list always reaches the current month.
    void yearList_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("last");
        // 2019 gives a list ending at 2025, 2007..2025 being 19 years; later dates end the list
        // one year past today's.
        QTest::newRow("before 2025: the nineteen years") << QDate(2019, 5, 1) << QStringLiteral("2025");
        QTest::newRow("2025") << QDate(2025, 12, 31) << QStringLiteral("2026");
        QTest::newRow("December 2026") << QDate(2026, 12, 12) << QStringLiteral("2027");
    }
    void yearList()
    {
        QFETCH(QDate, today);
        QFETCH(QString, last);
        // timesheetYears takes the date as an argument, so the rows need no clock.
        const QStringList years = timesheetYears(today);
        QCOMPARE(years.first(), QStringLiteral("2007"));
        QCOMPARE(years.last(), last);
        QVERIFY(years.size() >= 19);
        QVERIFY(years.contains(QString::number(today.year())));
    }

    // Each window query, bound for a month by the window, gives the rows of
    // the same statement with the month written in by hand.
    void queriesOfAMonth_data()
    {
        QTest::addColumn<int>("month");
        QTest::newRow("November") << 11;
        QTest::newRow("December") << 12;
    }
    void queriesOfAMonth()
    {
        QFETCH(int, month);
        const MonthRange m(2026, month);
        // After the picker is set, ComboBox1Change opens H_Tabel_1..3 for that month.
        form19->Picker->setMonth(m);
        form19->ComboBox1Change();
        const Dataset *shifts[] = {form19->H_Tabel_1, form19->H_Tabel_2, form19->H_Tabel_3};
        // Shift s is held by H_Tabel_s, index s - 1 in the array.
        for (int s = 1; s <= 3; ++s)
            QCOMPARE(SheetRows::of(*shifts[s - 1]), SheetRows::direct(Timesheets::shiftSheetSql(s), m));
        for (Variant v : {Variant::Piecework, Variant::General, Variant::Average, Variant::Maintenance}) {
            // prepareVariant opens the variant's sheet and its four totals for the month of the
            // given day; closeQueries must run before the next variant.
            form27->prepareVariant(v, m.first());
            QCOMPARE(SheetRows::of(*form27->current()), SheetRows::direct(Timesheets::sheetSql(v), m));
            // All four total queries are compared for every variant: price, price7, price8 and
            // all_price, each with its own statement.
            for (auto [query, total] : {std::pair{form27->price, Timesheets::Total::Piecework},
                                        {form27->price7, Timesheets::Total::Maintenance},
                                        {form27->price8, Timesheets::Total::Average},
                                        {form27->all_price, Timesheets::Total::All}})
                QCOMPARE(SheetRows::of(*query), SheetRows::direct(Timesheets::totalSql(total), m));
            form27->closeQueries();
        }
        form19->closeQueries();
    }

    // What December shows: the 31st in, New Year's day out; the worker
    // without positions is not on the shift tab; exact money.
    void decemberValues()
    {
        form19->Picker->setMonth(MonthRange(2026, 12));
        form19->ComboBox1Change();
        QCOMPARE(form19->H_Tabel_2->recordCount(), 1); // a's 31st; c has no position
        QCOMPARE(form19->DBGrid2->cellText(0, QStringLiteral("d31")), QStringLiteral("4"));
        // Row 0 is a, whose shift 1 hours are 8 on the 1st and 9 on the 5th: 17.
        QCOMPARE(form19->DBGrid1->cellText(0, QStringLiteral("summ")), QStringLiteral("17"));
        form19->closeQueries();

        form27->prepareVariant(Variant::Piecework, QDate(2026, 12, 12));
        // locate makes a's row current; if a were missing the check stops the test.
        QVERIFY(form27->current()->locate(QStringLiteral("id"), a));
        // 10*12.5 + 3*12.5 + 7*0.3333 = 164.8331, rounded once to 164.83
        QCOMPARE(form27->current()->text(QStringLiteral("f_price")), QStringLiteral("164.83"));
        // 164.83 plus b's 1 × 10 from the 2nd, written with a comma: 174,83.
        QCOMPARE(form27->LabelPrice->text(), QStringLiteral("174,83"));
        QCOMPARE(form27->LabelPrice7->text(), QStringLiteral("2101,00")); // 8*187.5 + 3*200.3333 = 2100.9999
        // b's 6 × 99.99; LabelAll is 174.83 + 2101.00 + 599.94 = 2875.77.
        QCOMPARE(form27->LabelPrice8->text(), QStringLiteral("599,94"));
        QCOMPARE(form27->LabelAll->text(), QStringLiteral("2875,77"));
        form27->closeQueries();

        // A month with positions and no maintenance records: the total is the piecework.
        form27->prepareVariant(Variant::Piecework, QDate(2026, 11, 1));
        // November has c's position but no maintenance record, so LabelPrice7 stays empty instead
        // of showing a zero.
        QCOMPARE(form27->LabelPrice7->text(), QString());
        QCOMPARE(form27->LabelAll->text(), form27->LabelPrice->text());
        QVERIFY(!form27->LabelAll->text().isEmpty());
        form27->closeQueries();
    }

    // The day columns follow the month: weekends red, days after the end
    // silver titles and invisible, locked cells; 8 hours bold, more on green.
    void shiftTimesheetColumns()
    {
        form19->Picker->setMonth(MonthRange(2026, 12));
        form19->ComboBox1Change();
        DatasetModel *model = form19->DBGrid1->datasetModel();
        const auto column = [](int day) { return day + 1; }; // fio and the worker number come first
        const QColor red(255, 0, 0), silver(192, 192, 192), green(192, 220, 192);
        // December 2026 begins on a Tuesday, so the 5th is Saturday (red header) and the 7th
        // Monday (no colour at all).
        QCOMPARE(model->headerData(column(5), Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), red);
        QVERIFY(!model->headerData(column(7), Qt::Horizontal, Qt::ForegroundRole).isValid());
        // a: 8 hours on the 1st (bold), 9 on Saturday the 5th (bold, green, red), none on the 2nd (silver)
        QVERIFY(model->data(model->index(0, column(1)), Qt::FontRole).value<QFont>().bold());
        // Exactly 8 hours on the 1st: bold but no background, since green is only for more than 8.
        QVERIFY(!model->data(model->index(0, column(1)), Qt::BackgroundRole).isValid());
        QCOMPARE(model->data(model->index(0, column(5)), Qt::BackgroundRole).value<QColor>(), green);
        QCOMPARE(model->data(model->index(0, column(5)), Qt::ForegroundRole).value<QColor>(), red);
        // a has no hours on the 2nd, so it is silver; the 6th, a Sunday without hours, stays red.
        QCOMPARE(model->data(model->index(0, column(2)), Qt::ForegroundRole).value<QColor>(), silver);
        QCOMPARE(model->data(model->index(0, column(6)), Qt::ForegroundRole).value<QColor>(), red);

        // November has 30 days.
        form19->ComboBox1->setCurrentIndex(10);
        form19->ComboBox1Change();
        model = form19->DBGrid1->datasetModel();
        // Day 31 is past November's end and gets a silver header; the 30th, a Monday, has no
        // colour.
        QCOMPARE(model->headerData(column(31), Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), silver);
        QVERIFY(!model->headerData(column(30), Qt::Horizontal, Qt::ForegroundRole).isValid());
        // The grid can be empty; when it has a row, day 31's text is painted in the window colour
        // and cannot be seen.
        if (model->rowCount() > 0)
            QCOMPARE(model->data(model->index(0, column(31)), Qt::ForegroundRole).value<QColor>(),
                     QApplication::palette().color(QPalette::Window));
        form19->closeQueries();
    }

    void moneyTimesheetColumns_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("night");
        QTest::addColumn<bool>("hourPrice");
        // Columns: caption, the window's "tag" property, the name width before the 48 the test
        // takes off, and whether the night and hour-price columns show.
        QTest::newRow("piecework") << Variant::Piecework << "Табель сделка (27)" << 9 << 238 << false << true;
        QTest::newRow("general") << Variant::General << "Общий табель (27)" << 17 << 304 << false << false;
        QTest::newRow("average") << Variant::Average << "Табель ср. сдельная (27)" << 15 << 208 << true << true;
        QTest::newRow("maintenance") << Variant::Maintenance << "Табель хоз. работы (27)" << 14 << 208 << true << true;
    }
    void moneyTimesheetColumns()
    {
        QFETCH(Variant, variant);
        QFETCH(QString, caption);
        QFETCH(int, tag);
        QFETCH(int, width);
        QFETCH(bool, night);
        QFETCH(bool, hourPrice);
        // March 2023 has 31 days, so every day column shows and the name column has its base
        // width.
        form27->prepareVariant(variant, QDate(2023, 3, 10));
        QCOMPARE(form27->windowTitle(), caption);
        QCOMPARE(form27->property("tag").toInt(), tag);
        // The worker number stands beside the name, in room the name gives.
        QVERIFY(!form27->DBGrid->isColumnHidden(1));
        QCOMPARE(form27->DBGrid->datasetModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Таб. №"));
        // The expected name width is the row's figure less 48; piecework 238 becomes 190.
        width -= 48;
        // Column 2 is the night column and 36 the hour price; days 1..31 are columns 3..33.
        QCOMPARE(form27->DBGrid->isColumnHidden(2), !night);
        QCOMPARE(form27->DBGrid->isColumnHidden(36), !hourPrice);
        QCOMPARE(form27->nameColumnWidth(), width);
        for (int d = 1; d <= 31; ++d)
            QVERIFY(!form27->DBGrid->isColumnHidden(d + 2));

        // February of a common year hides 29..31 and gives their room to the names.
        form27->ComboBox1->setCurrentIndex(1);
        form27->ComboBox1Change();
        for (int d = 1; d <= 31; ++d)
            QCOMPARE(form27->DBGrid->isColumnHidden(d + 2), d > 28);
        // The three hidden days add 60: piecework goes from 190 to 250.
        QCOMPARE(form27->nameColumnWidth(), width + 60);
        // Back to March (index 2) the width returns to its base, so it is worked out again and not
        // added to.
        form27->ComboBox1->setCurrentIndex(2);
        form27->ComboBox1Change();
        QCOMPARE(form27->nameColumnWidth(), width);
        QVERIFY(!form27->DBGrid->isColumnHidden(33));
        form27->closeQueries();
    }

    // The year of the opener stands even when no hours sheet row has it.
    void recordedYears()
    {
        // No hours sheet row is of 2031, yet the year combo shows it and month() is April 2031.
        form27->prepareVariant(Variant::Piecework, QDate(2031, 4, 1));
        QCOMPARE(form27->cb_year->currentText(), QStringLiteral("2031"));
        QCOMPARE(form27->month(), MonthRange(2031, 4));
        QStringList years;
        for (int i = 0; i < form27->cb_year->count(); ++i)
            years << form27->cb_year->itemText(i);
        // The years found in h_tabel at this point in the run, 2026 and 2027, and then the
        // opener's 2031.
        QCOMPARE(years, (QStringList{"2026", "2027", "2031"}));
        form27->closeQueries();
    }

    // The years are read through the index, a skip from year to year: the
    // same list as reading every hours sheet row, gaps, many rows of a year
    // and rows without a year included.
    void recordedYearsSkipped()
    {
        // Lists the first column of a statement on the main connection, with "-" for a null, so a
        // null year would show as a difference.
        const auto years = [](const QString &sql) {
            QStringList out;
            QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(kMainConnection)));
            if (!q.exec(sql))
                qWarning() << q.lastError().text();
            while (q.next())
                out << (q.value(0).isNull() ? QStringLiteral("-") : q.value(0).toString());
            return out;
        };
        const QString all = QStringLiteral("select distinct ht.year from accounts_dep.h_tabel ht where ht.year is not "
                                           "null order by year");
        QCOMPARE(years(Timesheets::yearsSql()), years(all));
        // In one transaction: two rows of March 2019 give one year twice, and 2023 leaves a gap;
        // the rollback takes them away for later tests.
        db->exec(QStringLiteral("begin; insert into accounts_dep.h_tabel(w_id, smena, month, year, d1) values"
                                "(%1, 1, 3, 2019, 1), (%1, 2, 3, 2019, 1), (%1, 1, 12, 2023, 1)").arg(a));
        const QStringList expected{"2019", "2023", "2026", "2027"};
        QCOMPARE(years(all), expected);
        QCOMPARE(years(Timesheets::yearsSql()), expected);
        db->exec(QStringLiteral("rollback"));
    }

    // The export of each variant: the heading, the variant's columns, numbers as numbers.
    void moneyExport_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<QString>("row");
        // The worker number stands beside the name.
        QTest::newRow("piecework") << Variant::Piecework
                                   << QStringLiteral("Андреев А.|%1||8||||9||||||||||||||||||||||||||4|21|164.83|7.85").arg(a);
        // The general row has no hour price; the 3rd shows a's 8 + 3 maintenance hours, and 32 =
        // 21 + 11, 2265.83 = 164.83 + 2101.00.
        QTest::newRow("general") << Variant::General
                                 << QStringLiteral("Андреев А.|%1||8||11||9||||||||||||||||||||||||||4|32|2265.83").arg(a);
        // Only a's day record is in this row ("дн."): 8 hours, 1500.00, 1500 / 8 = 187.50.
        QTest::newRow("maintenance") << Variant::Maintenance
                                     << QStringLiteral("Андреев А.|%1|дн.|||8|||||||||||||||||||||||||||||8|1500.00|187.50").arg(a);
        QTest::newRow("average") << Variant::Average
                                 << QStringLiteral("Борисов Б.|%1|дн.|||||||||||||||||||||||||||||||6|6|599.94|99.99").arg(b);
    }
    void moneyExport()
    {
        QFETCH(Variant, variant);
        QFETCH(QString, row);
        // While the scope lasts, exports write into app, which records every cell and call.
        Spreadsheet::RecordingApplication app;
        Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
        // Collects message boxes; the export must raise none.
        Msg::Recorder boxes;
        form27->prepareVariant(variant, QDate(2026, 12, 12));
        const int n = form27->current()->recordCount();
        // The current record is moved to the last row first, so the test can check that the export
        // comes back to it.
        form27->current()->setRecNo(n);
        form27->Button2Click();
        const QVector<QStringList> grid = app.grid(1);
        // Row 0 of sheet 1 is the month heading, row 1 the column heading, data from row 2.
        QCOMPARE(grid.value(0).value(0), QStringLiteral("Декабрь 2026"));
        QStringList heading{QStringLiteral("Фамилия И.О."), QStringLiteral("Таб. №"), QString()};
        for (int d = 1; d <= 31; ++d)
            heading << QString::number(d);
        heading << QStringLiteral("Итого (ч.)") << QStringLiteral("Итого (р.)");
        if (variant != Variant::General)
            heading << QStringLiteral("Час (р.)");
        QCOMPARE(grid.value(1), heading);
        QCOMPARE(grid.value(2).join(QLatin1Char('|')), row);
        // Under the rows, after an empty one, the window's four totals of
        // the month, each as the window shows it.
        QCOMPARE(grid.size(), n + 7);
        QCOMPARE(grid.value(n + 2), QStringList());
        QStringList titles, amounts;
        for (int r = n + 3; r <= n + 6; ++r) {
            titles << grid.value(r).value(0);
            // Column 35 holds the amount; moneyText writes it as the label does, so the two
            // compare as text.
            amounts << Timesheets::moneyText(grid.value(r).value(35));
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("Сделка:"), QStringLiteral("Хоз. работы:"),
                                      QStringLiteral("Ср. сдельная:"), QStringLiteral("Итого:")}));
        QCOMPARE(amounts, (QStringList{form27->LabelPrice->text(), form27->LabelPrice7->text(),
                                       form27->LabelPrice8->text(), form27->LabelAll->text()}));
        // Only names and headings are text; the numbers are numbers, money
        // with thousands in groups and two decimals.
        const auto *numberCell = app.cell(1, 3, 36);
        QVERIFY(numberCell && numberCell->numberFormat == Spreadsheet::kMoneyFormat);
        QVERIFY(app.cell(1, 3, 35)->numberFormat.isEmpty());
        QCOMPARE(app.cell(1, 3, 1)->numberFormat, QStringLiteral("@"));
        // The page setup is checked by its recorded text: two frozen rows and columns, landscape,
        // fit to width, rows 1-2 repeated.
        QVERIFY(app.calls.contains(QStringLiteral("WorkSheets(1).PageSetup: закреплено строк 2, столбцов 2, альбомная, "
                                                  "по ширине страницы, повтор строк 1-2")));
        // The caption tells the rows exported out of all rows, n of n once the export has ended.
        QCOMPARE(form27->Button2->text(), QStringLiteral("Excel (%1 из %1)").arg(n));
        QCOMPARE(form27->current()->recNo(), n); // back where it was
        QVERIFY(boxes.boxes.isEmpty());
        form27->closeQueries();
    }

    // The first "Excel" asks for the workbooks' folder, later ones use it;
    // the workbook is named after the window and the month.
    void workbookFolderAndName()
    {
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("Книги"));
        // Removing the stored folder makes exportFolderChosen false, so the next export has to
        // ask.
        QSettings().remove(QStringLiteral("Книги Excel/папка"));
        QVERIFY(!Spreadsheet::exportFolderChosen());
        QStringList opened;
        // The opener is replaced so written workbooks are listed, not opened; the previous one is
        // set back after.
        const Spreadsheet::Opener previous = Spreadsheet::setOpener([&opened](const QString &file) {
            opened << file;
            return true;
        });
        int asked = 0;
        {
            // Leaving the question exports nothing; the next "Excel" asks again.
            Modal::Scope leave([&](QDialog *) {
                ++asked;
                return int(QDialog::Rejected);
            });
            form27->prepareVariant(Variant::Piecework, QDate(2026, 12, 12));
            form27->Button2Click();
            QCOMPARE(asked, 1);
            QVERIFY(opened.isEmpty());
        }
        {
            // Only a QFileDialog is answered, after its folder is made; other dialogs are rejected
            // without counting. Only the first of the two clicks may ask, so asked ends at 2.
            Modal::Scope scope([&](QDialog *d) {
                auto *chooser = qobject_cast<QFileDialog *>(d);
                if (!chooser)
                    return int(QDialog::Rejected);
                ++asked;
                QDir().mkpath(chosen);
                chooser->selectFile(chosen);
                return int(QDialog::Accepted);
            });
            // Two exports of one window and month: the second name gets " (2)" because the first
            // file exists.
            form27->Button2Click();
            form27->Button2Click();
        }
        Spreadsheet::setOpener(previous);
        QCOMPARE(asked, 2);
        QCOMPARE(QDir(Spreadsheet::exportFolder()), QDir(chosen));
        QCOMPARE(opened, (QStringList{QDir(chosen).filePath(QStringLiteral("2026-12 Табель сделка.xlsx")),
                                      QDir(chosen).filePath(QStringLiteral("2026-12 Табель сделка (2).xlsx"))}));
        form27->closeQueries();
        // Sets the initTestCase folder again for the tests that follow.
        Spreadsheet::setExportFolder(QDir::temp().filePath(QStringLiteral("tabel-test-books")));
    }

    void hoursExport()
    {
        Spreadsheet::RecordingApplication app;
        Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
        form19->Picker->setMonth(MonthRange(2026, 12));
        form19->ComboBox1Change();
        // Exports the shift window's month into the recording.
        form19->Button2Click();
        const QVector<QStringList> grid = app.grid(1);
        QCOMPARE(grid.value(0).value(0), QStringLiteral("Декабрь 2026"));
        QCOMPARE(grid.value(1).value(0), QStringLiteral("Фамилия И.О."));
        QCOMPARE(grid.value(1).value(1), QStringLiteral("Таб. №"));
        // Name, number, days 1..31 in columns 2..32, then the total in column 33.
        QCOMPARE(grid.value(1).value(33), QStringLiteral("Итого"));
        // Every worker with hours sheet rows, c included; all kinds of row
        // count; then the month's total line.
        QCOMPARE(grid.size(), 6);
        QCOMPARE(grid.value(2).value(0), QStringLiteral("Андреев А."));
        QCOMPARE(grid.value(2).value(1), QString::number(a));
        QCOMPARE(grid.value(2).value(33), QStringLiteral("32")); // 21 of shifts, 11 of maintenance work
        // b: 6 hours of the record on the 31st; his 0-hour position adds nothing.
        QCOMPARE(grid.value(3).value(33), QStringLiteral("6"));
        QCOMPARE(grid.value(4).value(0), QStringLiteral("Васильев В."));
        QCOMPARE(grid.value(4).value(8), QStringLiteral("5"));
        QCOMPARE(grid.value(5).value(0), QStringLiteral("ИТОГО:"));
        // 32 + 6 + 5 = 43.
        QCOMPARE(grid.value(5).value(33), QStringLiteral("43"));
        QCOMPARE(form19->Button2->text(), QStringLiteral("Excel (3 из 3)"));
        // Form15's H_Tabel must be closed again once the export ends.
        QVERIFY(!Form15->H_Tabel->isOpen());
        form19->closeQueries();
    }

    void printTitle()
    {
        form19->Picker->setMonth(MonthRange(2024, 3));
        form19->ComboBox1Change();
        int previews = 0;
        // Every dialog is counted and closed with 0; only one may appear.
        Modal::Scope scope([&](QDialog *dialog) {
            ++previews;
            if (qobject_cast<QPrintPreviewDialog *>(dialog)) {
                // The checks run in void lambdas because QCOMPARE and QVERIFY return on failure,
                // which the int-returning handler could not do.
                [&] { QCOMPARE(Form15->QRLabel33->caption(), QStringLiteral("Март 2024 г.")); }();
                [&] { QVERIFY(Form15->H_Tabel->isOpen()); }();
            }
            return 0;
        });
        form19->Button6Click();
        QCOMPARE(previews, 1);
        // After the preview, Form15's dataset is closed again.
        QVERIFY(!Form15->H_Tabel->isOpen());
        form19->closeQueries();
    }

    // The buttons' rebuilds: the bar is hidden again, the sheet reopened;
    // a failure is told and changes nothing.
    void rebuildButtons()
    {
        Msg::Recorder boxes;
        form19->Picker->setMonth(MonthRange(2026, 12));
        form19->ComboBox1Change();
        // Rebuilds December's shifts: then the bar is hidden, the sheet reopened, and shift 2
        // still has one row.
        form19->Button1Click();
        QVERIFY(form19->PB->isHidden());
        QVERIFY(form19->H_Tabel_1->isOpen());
        QCOMPARE(form19->H_Tabel_2->recordCount(), 1);
        QVERIFY(boxes.boxes.isEmpty());
        form19->closeQueries();

        form27->prepareVariant(Variant::Maintenance, QDate(2026, 12, 1));
        // A trigger that raises on every insert into h_tabel makes the rebuild fail; it is dropped
        // right after the click so the second click can succeed.
        db->exec(QStringLiteral("create function accounts_dep.refuse() returns trigger language plpgsql as $$ begin "
                                "raise exception 'запрещено'; end $$; create trigger refuse before insert on "
                                "accounts_dep.h_tabel for each row execute function accounts_dep.refuse()"));
        // The count of smena 0 rows before the failed rebuild; it must be the same after.
        const int before = db->value(QStringLiteral("select count(*) from accounts_dep.h_tabel where smena=0")).toInt();
        form27->Button3Click();
        db->exec(QStringLiteral("drop trigger refuse on accounts_dep.h_tabel; drop function accounts_dep.refuse()"));
        QCOMPARE(db->value(QStringLiteral("select count(*) from accounts_dep.h_tabel where smena=0")).toInt(), before);
        QCOMPARE(boxes.boxes.size(), 1);
        // Only the start of the one message is checked.
        QVERIFY(boxes.boxes.first().text.startsWith(
            QStringLiteral("Табель хоз. работ и ср. сдельной за декабрь 2026 г. не перестроен, в базе ничего не изменено.")));
        QVERIFY(form27->PB->isHidden());
        QVERIFY(form27->current()->isOpen());
        // Without the trigger the same button rebuilds with no new message, and the sheet shows 2
        // rows.
        form27->Button3Click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(form27->current()->recordCount(), 2);
        form27->closeQueries();
    }

    // A month's statements give the same rows whatever the same month of
    // another year holds: positions, maintenance records and hours sheet rows
    // of December 2025, of the same workers, shifts, kinds and days.
    void monthStatementsKeepToTheirYear_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("binding");
        // binding keeps the bind function in its tens and the variant or total in its units, e.g.
        // Sheet with variant v is 10 + int(v); the test takes them apart with / 10 and % 10.
        enum { Shift, Sheet, Total, Group, Payroll, HoursByDay };
        for (int s = 1; s <= 2; ++s) // shift 3 is the same text, and December has no row of it
            QTest::addRow("shift timesheet, shift %d", s) << Timesheets::shiftSheetSql(s) << int(Shift) * 10 + s;
        const std::pair<Variant, const char *> variants[] = {{Variant::Piecework, "piecework"},
                                                             {Variant::General, "general"},
                                                             {Variant::Average, "average piecework"},
                                                             {Variant::Maintenance, "maintenance work"}};
        for (const auto &[v, name] : variants)
            QTest::addRow("%s timesheet", name) << Timesheets::sheetSql(v) << int(Sheet) * 10 + int(v);
        const std::pair<Timesheets::Total, const char *> totals[] = {{Timesheets::Total::Piecework, "piecework"},
                                                                     {Timesheets::Total::Maintenance, "maintenance"},
                                                                     {Timesheets::Total::Average, "average"},
                                                                     {Timesheets::Total::All, "all"}};
        for (const auto &[t, name] : totals)
            QTest::addRow("total, %s", name) << Timesheets::totalSql(t) << int(Total) * 10 + int(t);
        // The kind goes into the statement text; the binding sets only the month.
        for (int kind : {7777, 7778})
            QTest::addRow("by group, %d", kind) << Timesheets::groupSheetSql(kind) << int(Group) * 10;
        QTest::newRow("payroll") << Timesheets::payrollSql() << int(Payroll) * 10;
        QTest::newRow("hours by day") << HoursSheet::hoursByDaySql() << int(HoursByDay) * 10;
    }
    void monthStatementsKeepToTheirYear()
    {
        QFETCH(QString, sql);
        QFETCH(int, binding);
        const MonthRange december(2026, 12);
        const auto rows = [&] {
            // A new dataset on each call, so the two reads share nothing but the database.
            Dataset d(sql);
            const int which = binding % 10;
            switch (binding / 10) {
            case 0: Timesheets::bindShiftSheet(d, december); break;
            case 1: Timesheets::bindSheet(d, Variant(which), december); break;
            case 2: Timesheets::bindTotal(d, Timesheets::Total(which), december); break;
            case 3: Timesheets::bindGroupSheet(d, december); break;
            case 4: Timesheets::bindPayroll(d, december); break;
            default: Timesheets::bindHoursByDay(d, december); break;
            }
            d.open();
            return SheetRows::of(d);
        };
        const QStringList alone = rows();
        // An empty December would make the comparison pass on nothing, so it must have rows.
        QVERIFY(!alone.isEmpty());

        Factory f(*db);
        const QDate yearBefore(2025, 12, 1);
        // The same days, workers and shifts as December 2026, and shift 3 as well, so only the
        // year tells them apart.
        for (const int day : {1, 5, 31}) {
            position(f, product, operation, a, yearBefore.addDays(day - 1), 1, 6, 11, 4);
            position(f, product, operation, a, yearBefore.addDays(day - 1), 2, 5, 12, 3);
            position(f, product, operation, b, yearBefore.addDays(day - 1), 3, 7, 13, 2);
            position(f, product, operation, c, yearBefore.addDays(day - 1), 2, 2, 14, 1);
        }
        record(a, 7777, 0, yearBefore.addDays(2), 5, QStringLiteral("111.11"));
        record(a, 7777, 1, yearBefore.addDays(2), 2, QStringLiteral("122.22"));
        record(b, 7778, 0, yearBefore.addDays(30), 4, QStringLiteral("133.33"));
        HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, MonthRange(2025, 12));
        HoursRebuild::rebuild(HoursRebuild::Kind::Maintenance, MonthRange(2025, 12));
        const QStringList beside = rows();
        // Cleared before the comparison, because a failing QCOMPARE returns at once and would
        // leave the rows behind.
        db->exec(QStringLiteral("delete from accounts_dep.smena where data < '2026-01-01'; delete from "
                                "accounts_dep.fatigue where d_date < '2026-01-01'; delete from accounts_dep.h_tabel "
                                "where year = 2025"));
        QCOMPARE(beside, alone);
    }

    // A position worth more than 10^8, written by a client that checks
    // nothing: the shift timesheet and the piecework and general timesheet
    // still open and export the month, every amount to the kopeck.
    void amountsPastAHundredMillion()
    {
        Factory f(*db);
        const int g = f.worker(QStringLiteral("Громов Глеб"));
        const int d = f.worker(QStringLiteral("Дмитриев Денис"));
        position(f, product, operation, g, QDate(2027, 2, 3), 1, 8, 20000000, 10); // 200 000 000
        position(f, product, operation, g, QDate(2027, 2, 4), 1, 4, 0.3333, 7);    // 2.3331
        position(f, product, operation, d, QDate(2027, 2, 5), 2, 8, 150, 1000000); // 150 000 000
        record(g, 7777, 0, QDate(2027, 2, 5), 24, QStringLiteral("5000000.25"));     // 120 000 006
        const MonthRange february(2027, 2);
        HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, february);
        HoursRebuild::rebuild(HoursRebuild::Kind::Maintenance, february);
        Msg::Recorder boxes;

        form19->Picker->setMonth(february);
        // Opening must pass ErrorDisplay::guard, which has to report success.
        QVERIFY(ErrorDisplay::guard([&] { form19->ComboBox1Change(); }));
        QVERIFY(form19->H_Tabel_1->locate(QStringLiteral("w_id"), g));
        // 200 000 000 + 2.3331 = 200 000 002.3331, shown as 200000002.33; over the 12 hours that
        // is 16666666.86.
        QCOMPARE(form19->H_Tabel_1->text(QStringLiteral("cena_all")), QStringLiteral("200000002.33"));
        QCOMPARE(form19->H_Tabel_1->text(QStringLiteral("average_price")), QStringLiteral("16666666.86")); // over 12 h
        QVERIFY(form19->H_Tabel_2->locate(QStringLiteral("w_id"), d));
        QCOMPARE(form19->H_Tabel_2->text(QStringLiteral("cena_all")), QStringLiteral("150000000.00"));
        form19->closeQueries();

        struct Sheet {
            Variant variant;
            QString price;     // Громов's "Итого (р.)"
            QString hourPrice; // and "Час (р.)"
        };
        // General adds the maintenance 24 × 5000000.25 = 120000006.00: 200000002.33 + 120000006.00
        // = 320000008.33, with no hour price.
        const Sheet sheets[] = {{Variant::Piecework, QStringLiteral("200000002.33"), QStringLiteral("16666666.86")},
                                {Variant::General, QStringLiteral("320000008.33"), QString()},
                                {Variant::Maintenance, QStringLiteral("120000006.00"), QStringLiteral("5000000.25")}};
        for (const Sheet &sheet : sheets) {
            QVERIFY(ErrorDisplay::guard([&] { form27->prepareVariant(sheet.variant, february.first()); }));
            // Month totals: 200000002.33 + 150000000 = 350000002.33 piecework, and with 120000006
            // that makes 470000008.33.
            QCOMPARE(form27->LabelPrice->text(), QStringLiteral("350000002,33"));
            QCOMPARE(form27->LabelPrice7->text(), QStringLiteral("120000006,00"));
            QCOMPARE(form27->LabelAll->text(), QStringLiteral("470000008,33"));
            Spreadsheet::RecordingApplication app;
            Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
            QVERIFY(ErrorDisplay::guard([&] { form27->Button2Click(); }));
            QStringList row;
            // Громов's row is found by name among the other workers' rows.
            for (const QStringList &r : app.grid(1))
                if (r.value(0) == QStringLiteral("Громов Г."))
                    row = r;
            QCOMPARE(row.value(35), sheet.price);
            QCOMPARE(row.value(36), sheet.hourPrice);
            form27->closeQueries();
        }
        // None of the three sheets may raise a message box.
        QCOMPARE(boxes.texts(), QStringList{});

        // The month-end's export of the general timesheet.
        QTemporaryDir dir;
        const QString xlsx = dir.filePath(QStringLiteral("общий.xlsx"));
        const auto connected = [](const QString &, const QString &, QString *) { return true; };
        // The batch command gets a connect function that reports success at once; 0 is its success
        // code.
        QCOMPARE(TimesheetBatch::run({"export", "general", "--month", "2", "--year", "2027", "--xlsx", xlsx}, connected), 0);
        QProcess unzip;
        // An xlsx is a zip archive; unzip -p prints sheet1.xml so the value can be found as a
        // number element.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY(unzip.waitForFinished());
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        QVERIFY2(xml.contains(QLatin1String("<v>320000008.33</v>")), qPrintable(xml.left(3000)));

        // February 2027 is cleared so later tests see only the seeded months.
        db->exec(QStringLiteral("delete from accounts_dep.smena where data >= '2027-02-01' and data < '2027-03-01'; "
                                "delete from accounts_dep.fatigue where d_date >= '2027-02-01' and d_date < '2027-03-01'; "
                                "delete from accounts_dep.h_tabel where year = 2027 and month = 2"));
    }

    // The batch commands: the same rebuild, workbook and printed sheet.
    void batch()
    {
        QTemporaryDir dir;
        const auto connected = [](const QString &, const QString &, QString *) { return true; };
        // 0 is success; an unknown kind, month 13 and this hours export all give 2.
        QCOMPARE(TimesheetBatch::run({"rebuild", "shifts", "--month", "12", "--year", "2026"}, connected), 0);
        QCOMPARE(TimesheetBatch::run({"rebuild", "everything", "--month", "12", "--year", "2026"}, connected), 2);
        QCOMPARE(TimesheetBatch::run({"rebuild", "shifts", "--month", "13", "--year", "2026"}, connected), 2);
        QCOMPARE(TimesheetBatch::run({"export", "hours", "--month", "12", "--year", "2026"}, connected), 2);
        // handles says which argument lists the batch code takes: export piecework yes, export
        // products no.
        QVERIFY(TimesheetBatch::handles({"export", "piecework"}));
        QVERIFY(!TimesheetBatch::handles({"export", "products"}));

        const QString xlsx = dir.filePath(QStringLiteral("сделка.xlsx"));
        QCOMPARE(TimesheetBatch::run({"export", "piecework", "--month", "12", "--year", "2026", "--xlsx", xlsx}, connected), 0);
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY(unzip.waitForFinished());
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        // AJ is column 36, so AJ3 is the first data row's money, a's 164.83 as in decemberValues.
        QVERIFY2(xml.contains(QRegularExpression(QStringLiteral("<c r=\"AJ3\"[^>]*><v>164.83</v></c>"))), qPrintable(xml.left(3000)));

        const QString pdf = dir.filePath(QStringLiteral("часы.pdf"));
        // The hours report is printed to PDF, and pdftotext reads back the month title that
        // printTitle checks in the window.
        QCOMPARE(TimesheetBatch::run({"report", "hours", "--month", "3", "--year", "2024", "--pdf", pdf}, connected), 0);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Март 2024 г.")));
    }
};

QTEST_MAIN(TestTimesheets)
#include "tst_timesheets.moc"
