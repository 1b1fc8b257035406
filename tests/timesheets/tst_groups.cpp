#include "Unit30.h"
#include "Unit31.h"
#include "dataset.h"
#include "factory.h"
#include "groupingmodel.h"
#include "messages.h"
#include "monthpicker.h"
#include "rebuild.h"
#include "scopeguard.h"
#include "spreadsheet.h"
#include "sheetrows.h"
#include "testdb.h"
#include "timesheetbatch.h"
#include "timesheetqueries.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>

// The timesheets by nomenclature group and the general payroll timesheet:
// their queries for a month, the grouped grids with their "ИТОГО:" lines,
// the exports with group and grand totals, and the batch exports.
//
// December 2026, two groups: "Стеллажи" and "Шкафы".
//  - Андреев: maintenance work in "Шкафы" on the 3rd by day (8 h at 187.5)
//    and by night (3 h at 200.3333), in "Стеллажи" on the 10th (2 h at 100)
//    and piecework of "Стеллажи" on the same 10th worth the same 200.00;
//  - Борисов: maintenance work in "Шкафы" on the 31st (4 h at 150.25) and on
//    New Year's day (not December's);
//  - Васильев: average piecework in "Стеллажи" on the 15th (6 h at 99.99).
class TestGroups : public QObject
{
    Q_OBJECT
    TestDb *db = nullptr;
    TForm31 *form31 = nullptr;
    TForm30 *form30 = nullptr;
    int shelves = 0, cabinets = 0, a = 0, b = 0, c = 0;
    const QDate december{2026, 12, 12};

    void record(int worker, int kind, int group, int night, const QDate &day, int hours, const QString &price)
    {
        Factory(*db).record({worker, kind, group, day, hours, price, night});
    }

    // The grid as its user reads it: "# group", data lines and "ИТОГО:"
    // lines, each the texts of the given columns.
    static QStringList lines(const GroupingProxyModel &m, const QList<int> &columns)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r) {
            if (m.lineKind(r) == GroupingProxyModel::LineKind::Group) {
                out << QStringLiteral("# ") + m.index(r, m.captionColumn()).data().toString();
                continue;
            }
            QStringList cells;
            for (int col : columns)
                cells << m.index(r, col).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Rows of a recorded workbook, cells joined by '|', trailing empties dropped.
    static QStringList sheetRows(const Spreadsheet::RecordingApplication &app)
    {
        QStringList out;
        for (const QStringList &row : app.grid(1)) {
            QStringList cells = row;
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // A row of the timesheet by groups in the workbook: worker, flag, one day's hours.
    static QString groupRow(const QString &fio, int number, const QString &night, int day, const QString &hours,
                            const QString &money, const QString &hourPrice)
    {
        QStringList cells{QString(), fio, QString::number(number), night};
        for (int d = 1; d <= 31; ++d)
            cells << (d == day ? hours : QString());
        cells << hours << money << hourPrice;
        return cells.join(QLatin1Char('|'));
    }
    static QString totalRow(int column, const QStringList &values, const QString &first = {})
    {
        QStringList cells{first, first.isEmpty() ? QStringLiteral("ИТОГО:") : QString()};
        while (cells.size() < column - 1)
            cells << QString();
        cells += values;
        return cells.join(QLatin1Char('|'));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The workbooks' folder is chosen: the windows export at once.
        Spreadsheet::setExportFolder(QDir::temp().filePath(QStringLiteral("tabel-test-books")));
        db = new TestDb(QStringLiteral("groups"));
        Factory f(*db);
        cabinets = f.group(QStringLiteral("Шкафы"));
        shelves = f.group(QStringLiteral("  Стеллажи ")); // blanks around a caption do not show
        const int product = f.product(QStringLiteral("СТ-2"), shelves);
        const int operation = f.operation(product, f.kind(QStringLiteral("Сварка")), 0, {12.5});
        a = f.worker(QStringLiteral("Андреев Андрей"));
        b = f.worker(QStringLiteral("Борисов Борис"));
        c = f.worker(QStringLiteral("Васильев Василий"));
        record(a, 7777, cabinets, 0, QDate(2026, 12, 3), 8, QStringLiteral("187.5"));
        record(a, 7777, cabinets, 1, QDate(2026, 12, 3), 3, QStringLiteral("200.3333"));
        record(a, 7777, shelves, 0, QDate(2026, 12, 10), 2, QStringLiteral("100"));
        record(b, 7777, cabinets, 0, QDate(2026, 12, 31), 4, QStringLiteral("150.25"));
        record(b, 7777, cabinets, 0, QDate(2027, 1, 1), 5, QStringLiteral("150.25"));
        record(c, 7778, shelves, 0, QDate(2026, 12, 15), 6, QStringLiteral("99.99"));
        Factory::Position p;
        p.worker = a;
        p.product = product;
        p.operation = operation;
        p.day = QDate(2026, 12, 10);
        p.price = 12.5;
        p.quantity = 16; // 200.00, the same as the day's maintenance work
        f.position(p);
        for (const MonthRange &m : {MonthRange(2026, 12), MonthRange(2027, 1)}) {
            HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, m);
            HoursRebuild::rebuild(HoursRebuild::Kind::Maintenance, m);
        }
        form31 = new TForm31;
        Form31 = form31;
        form30 = new TForm30;
        Form30 = form30;
    }
    void cleanupTestCase()
    {
        delete form30;
        delete form31;
        Form30 = nullptr;
        Form31 = nullptr;
        delete db;
    }

    // Each window's query, bound for a month by the window, gives the rows
    // of the same statement with the month written in by hand.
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
        for (int kind : {7777, 7778}) {
            form31->prepareKind(kind, m.first());
            QCOMPARE(form31->windowTitle(), Timesheets::groupSheetInfo(kind).caption);
            QCOMPARE(form31->property("tag").toInt(), kind);
            QCOMPARE(SheetRows::of(*form31->current()), SheetRows::direct(Timesheets::groupSheetSql(kind), m));
            form31->closeQueries();
        }
        form30->prepareMonth(m.first());
        QCOMPARE(SheetRows::of(*form30->current()), SheetRows::direct(Timesheets::payrollSql(), m));
        form30->closeQueries();
    }

    // Every row of a group carries the group's month amount of the kind, all
    // workers together ("f_price_nom", the export's group total): the same as
    // the group's records summed for that row alone; another month, another
    // kind and another group stay out.
    void groupAmounts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("maintenance, December")
            << 7777 << 12
            << QStringList{QStringLiteral("Стеллажи|Андреев А.|дн.|200.00|200.00"),
                           QStringLiteral("Шкафы|Андреев А.|дн.|2702.00|2702.00"),
                           QStringLiteral("Шкафы|Андреев А.|ноч.|2702.00|2702.00"),
                           QStringLiteral("Шкафы|Борисов Б.|дн.|2702.00|2702.00")};
        QTest::newRow("average piecework, December")
            << 7778 << 12 << QStringList{QStringLiteral("Стеллажи|Васильев В.|дн.|599.94|599.94")};
        QTest::newRow("maintenance, January")
            << 7777 << 1 << QStringList{QStringLiteral("Шкафы|Борисов Б.|дн.|751.25|751.25")};
    }
    void groupAmounts()
    {
        QFETCH(int, kind);
        QFETCH(int, month);
        QFETCH(QStringList, rows);
        const MonthRange m(month == 1 ? 2027 : 2026, month);
        const QString perRow =
            QStringLiteral("select q.s_nom, q.fio, q.s_night, q.f_price_nom, (select "
                           "sum(coalesce(f3.cnt*f3.price,0))::numeric(20,2) from accounts_dep.fatigue f3 where "
                           "f3.d_date<:d_date7 and f3.d_date>=:d_date8 and f3.id_nom=q.id_nom and f3.id_o=%1) from (%2) q "
                           "order by q.s_nom, q.fio, q.s_night")
                .arg(kind)
                .arg(Timesheets::groupSheetSql(kind));
        QCOMPARE(SheetRows::direct(perRow, m), rows);
    }

    // A worker's hours and amount of the group and shift and his average
    // price of the shift, joined to the rows once per key, are what the
    // sums over his records give for each row alone (other workers, shifts,
    // groups, kinds and months stay out: the other kind's records of the
    // same workers and groups are added for the check).
    void workerSumsAsPerRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("month");
        QTest::newRow("maintenance, December") << 7777 << 12;
        QTest::newRow("average piecework, December") << 7778 << 12;
        QTest::newRow("maintenance, January") << 7777 << 1;
    }
    void workerSumsAsPerRow()
    {
        QFETCH(int, kind);
        QFETCH(int, month);
        const MonthRange m(month == 1 ? 2027 : 2026, month);
        // Neighbours of the sheet's rows: the other kind's records of the same
        // workers, groups, shifts and months (the sheet itself, made from the
        // hours rows, stays as it is).
        db->exec(QStringLiteral("begin"));
        const ScopeGuard rollback([this] { db->exec(QStringLiteral("rollback")); });
        record(a, 7778, cabinets, 0, QDate(2026, 12, 4), 2, QStringLiteral("111"));
        record(c, 7777, shelves, 0, QDate(2026, 12, 16), 3, QStringLiteral("77"));
        record(b, 7778, cabinets, 0, QDate(2027, 1, 2), 4, QStringLiteral("55"));
        const QString records =
            QStringLiteral("from accounts_dep.fatigue f where f.d_date<:d_date1 and f.d_date>=:d_date2 and f.id_p=q.id and "
                           "f.id_o=%1 and f.i_night=q.i_night")
                .arg(kind);
        const QString perRow =
            QStringLiteral("select count(*), count(*) filter (where q.i_time is not distinct from (select sum(f.cnt) RECORDS "
                           "and f.id_nom=q.id_nom) and q.f_price is not distinct from (select "
                           "sum(f.cnt*f.price)::numeric(20,2) RECORDS and f.id_nom=q.id_nom) and q.average_price = (select "
                           "case when coalesce(sum(f.cnt),0)::numeric(20,2)=0 then 0 else "
                           "coalesce(sum((f.cnt*f.price))/sum(f.cnt),0)::numeric(20,2) end RECORDS)) from (SHEET) q")
                .replace(QStringLiteral("RECORDS"), records)
                .replace(QStringLiteral("SHEET"), Timesheets::groupSheetSql(kind));
        const QStringList counts = SheetRows::direct(perRow, m);
        QCOMPARE(counts.size(), 1);
        const QStringList both = counts.first().split(QLatin1Char('|'));
        QVERIFY(both.first().toInt() > 0);
        QCOMPARE(both.last(), both.first());
    }

    // The grids: a line naming each group, its rows in the query's order
    // and the bold "ИТОГО:" line with the group's sums; December's 31st in,
    // New Year's day out; a worker with day and night hours has two rows,
    // a worker of two groups is in both.
    void groupedGrids()
    {
        form31->prepareKind(7777, december);
        GroupingProxyModel &g31 = *form31->Grouping;
        QStringList shown = lines(g31, {1, 3, 35, 36, 37});
        // The order of one worker's day and night rows is the server's.
        std::sort(shown.begin() + 4, shown.begin() + 7);
        QCOMPARE(shown, (QStringList{
                            "# Стеллажи",
                            "Андреев А.|дн.|200,00|2|170,00",
                            "ИТОГО:||200,00||",
                            "# Шкафы",
                            "Андреев А.|дн.|1500,00|8|170,00",
                            "Андреев А.|ноч.|601,00|3|200,33",
                            "Борисов Б.|дн.|601,00|4|150,25",
                            "ИТОГО:||2702,00||",
                        }));
        const int total = g31.rowCount() - 1;
        QVERIFY(g31.index(total, 1).data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(form31->DBGridEh1->isColumnHidden(0), true); // the grouping key
        QCOMPARE(g31.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Таб. №"));
        QCOMPARE(g31.headerData(3, Qt::Horizontal).toString(), QStringLiteral("!"));
        // A data line keeps its row of the query.
        form31->DBGridEh1->setCurrentIndex(g31.index(1, 1));
        QCOMPARE(form31->DBGridEh1->currentSourceRow(), 0);
        // The 5th and 6th are a weekend (red), days after the 31st do not exist.
        QCOMPARE(g31.headerData(4 + 4, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
        form31->closeQueries();

        // November has 30 days: the 31st stays, blank, its title silver.
        form31->prepareKind(7778, QDate(2026, 11, 1));
        QCOMPARE(g31.rowCount(), 0);
        QVERIFY(!form31->DBGridEh1->isColumnHidden(34));
        QCOMPARE(g31.headerData(34, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(192, 192, 192));
        form31->closeQueries();

        form30->prepareMonth(december);
        QCOMPARE(lines(*form30->Grouping, {0, 2, 4}), (QStringList{
                                                          "# Стеллажи",
                                                          "Андреев Андрей|400,00|333,33",
                                                          "Васильев Василий|599,94|499,95",
                                                          "ИТОГО:|999,94|833,28",
                                                          "# Шкафы",
                                                          "Андреев Андрей|2101,00|1750,83",
                                                          "Борисов Борис|601,00|500,83",
                                                          "ИТОГО:|2702,00|2251,66",
                                                      }));
        form30->closeQueries();
    }

    // "Обновить" shows what was saved since the window opened.
    void refresh()
    {
        form30->prepareMonth(december);
        form31->prepareKind(7778, december);
        record(b, 7778, cabinets, 0, QDate(2026, 12, 20), 1, QStringLiteral("50"));
        HoursRebuild::rebuild(HoursRebuild::Kind::Maintenance, MonthRange(2026, 12));
        form31->Button5Click();
        form30->Button5Click();
        QCOMPARE(form31->Grouping->groupCount(), 2);
        QCOMPARE(form30->Grouping->groupSum(1, 2).toFixed(2), QStringLiteral("2752.00"));
        db->exec(QStringLiteral("delete from accounts_dep.fatigue where d_date='2026-12-20'"));
        HoursRebuild::rebuild(HoursRebuild::Kind::Maintenance, MonthRange(2026, 12));
        form31->Button5Click();
        QCOMPARE(form31->Grouping->groupCount(), 1);
        form31->closeQueries();
        form30->closeQueries();
    }

    // The exports: group lines, rows, each group's total and the grand total
    // as numbers, the progress caption counting the rows from the third on.
    void exports_data()
    {
        QTest::addColumn<int>("kind"); // 0: the general payroll timesheet
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("progress");
        QStringList days{QString(), QStringLiteral("Фамилия И.О."), QStringLiteral("Таб. №"), QString()};
        for (int d = 1; d <= 31; ++d)
            days << QString::number(d);
        days << QStringLiteral("Итого (ч.)") << QStringLiteral("Итого (р.)") << QStringLiteral("Час (р.)");
        const auto heading = [&days](const QString &first) {
            QStringList h = days;
            h[0] = first;
            return h.join(QLatin1Char('|'));
        };
        QTest::newRow("maintenance work")
            << 7777
            << QStringList{QStringLiteral("Декабрь 2026"),
                           heading(QStringLiteral("ХОЗ. РАБОТЫ")),
                           QStringLiteral("Стеллажи"),
                           groupRow("Андреев А.", a, "дн.", 10, "2", "200.00", "170.00"),
                           totalRow(37, {"200"}),
                           QStringLiteral("Шкафы"),
                           groupRow("Андреев А.", a, "дн.", 3, "8", "1500.00", "170.00"),
                           groupRow("Андреев А.", a, "ноч.", 3, "3", "601.00", "200.33"),
                           groupRow("Борисов Б.", b, "дн.", 31, "4", "601.00", "150.25"),
                           totalRow(37, {"2702"}),
                           totalRow(37, {"2902"}, QStringLiteral("ИТОГО:"))}
            << QStringLiteral("Excel (7 из ...)");
        QTest::newRow("average piecework")
            << 7778
            << QStringList{QStringLiteral("Декабрь 2026"),
                           heading(QStringLiteral("СР. СДЕЛЬНАЯ")),
                           QStringLiteral("Стеллажи"),
                           groupRow("Васильев В.", c, "дн.", 15, "6", "599.94", "99.99"),
                           totalRow(37, {"599.94"}),
                           totalRow(37, {"599.94"}, QStringLiteral("ИТОГО:"))}
            << QStringLiteral("Excel (2 из ...)");
        QTest::newRow("general payroll")
            << 0
            << QStringList{QStringLiteral("Декабрь 2026"),
                           QStringLiteral("Общая ЗП|Фамилия И.О.|Таб. №|Сумма (р.)|Сумма без РК (р.)"),
                           QStringLiteral("Стеллажи"),
                           QStringLiteral("|Андреев Андрей|%1|400.00|333.33").arg(a),
                           QStringLiteral("|Васильев Василий|%1|599.94|499.95").arg(c),
                           totalRow(4, {"999.94", "833.28"}),
                           QStringLiteral("Шкафы"),
                           QStringLiteral("|Андреев Андрей|%1|2101.00|1750.83").arg(a),
                           QStringLiteral("|Борисов Борис|%1|601.00|500.83").arg(b),
                           totalRow(4, {"2702", "2251.66"}),
                           totalRow(4, {"3701.94", "3084.94"}, QStringLiteral("ИТОГО:"))}
            << QStringLiteral("Excel (7 из ...)");
    }
    void exports()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        QFETCH(QString, progress);
        Spreadsheet::RecordingApplication app;
        Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
        Msg::Recorder boxes;
        GroupedSheetWindow *form = form30;
        if (kind)
            form31->prepareKind(kind, december);
        else
            form30->prepareMonth(december);
        if (kind)
            form = form31;
        const int n = form->current()->recordCount();
        form->current()->setRecNo(n);
        // Runs while the export lets the window repaint: "Обновить" and
        // "Excel" wait for its end.
        int held = -1;
        QMetaObject::invokeMethod(
            form, [&] { held = !form->Button5->isEnabled() && !form->Button2->isEnabled() && !form->Picker->isEnabled(); },
            Qt::QueuedConnection);
        form->Button2Click();
        QCOMPARE(held, 1);
        QVERIFY(form->Button5->isEnabled() && form->Button2->isEnabled());
        QStringList written = sheetRows(app);
        if (kind == 7777) // the server's order of a worker's day and night rows
            std::sort(written.begin() + 6, written.begin() + 8);
        QCOMPARE(written, expected);
        QCOMPARE(form->Button2->text(), progress);
        QCOMPARE(form->current()->recNo(), n);
        // Names are texts, amounts and totals numbers; headings and totals bold.
        const int last = int(expected.size());
        const int moneyColumn = kind ? 37 : 4;
        QCOMPARE(app.cell(1, 4, 2)->numberFormat, QStringLiteral("@"));
        QVERIFY(app.cell(1, 4, moneyColumn)->numberFormat != QLatin1String("@"));
        QVERIFY(!app.cell(1, 4, moneyColumn)->bold);
        QVERIFY(app.cell(1, last, moneyColumn)->bold && app.cell(1, last, moneyColumn)->numberFormat != QLatin1String("@"));
        QVERIFY(app.cell(1, 3, 1)->bold);
        QVERIFY(boxes.boxes.isEmpty());
        form->closeQueries();
    }

    // A month without records: the two heading rows, an "ИТОГО:" line with
    // 0 in row 4 and the grand "ИТОГО:" with 0 in row 5.
    void emptyMonth_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("maintenance work") << 7777;
        QTest::newRow("average piecework") << 7778;
        QTest::newRow("general payroll") << 0;
    }
    void emptyMonth()
    {
        QFETCH(int, kind);
        Spreadsheet::RecordingApplication app;
        Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
        GroupedSheetWindow *form = form30;
        if (kind) {
            form31->prepareKind(kind, QDate(2026, 11, 1));
            form = form31;
        } else {
            form30->prepareMonth(QDate(2026, 11, 1));
        }
        form->Button2Click();
        const QStringList written = sheetRows(app);
        QCOMPARE(written.size(), 5);
        QCOMPARE(written.value(0), QStringLiteral("Ноябрь 2026"));
        QCOMPARE(written.value(2), QString());
        QCOMPARE(written.value(3), kind ? totalRow(37, {"0"}) : totalRow(4, {"0", "0"}));
        QCOMPARE(written.value(4), kind ? totalRow(37, {"0"}, "ИТОГО:") : totalRow(4, {"0", "0"}, "ИТОГО:"));
        QCOMPARE(form->Button2->text(), QStringLiteral("Excel (0 из ...)"));
        form->closeQueries();
    }

    // The batch exports write the same workbooks.
    void batch_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("cells"); // "C9=3701.94"
        QTest::newRow("maintenance-groups") << "maintenance-groups" << QStringList{"AK5=200", "AK10=2702", "AK11=2902", "AK7=1500"};
        QTest::newRow("average-groups") << "average-groups" << QStringList{"AK4=599.94", "AK6=599.94"};
        QTest::newRow("payroll") << "payroll" << QStringList{"D4=400", "E6=833.28", "D11=3701.94", "E11=3084.94"};
    }
    void batch()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, cells);
        QTemporaryDir dir;
        const auto connected = [](const QString &, const QString &, QString *) { return true; };
        QVERIFY2(TimesheetBatch::handles(QStringList{QStringLiteral("export"), what}), qPrintable(what));
        const QString xlsx = dir.filePath(what + QStringLiteral(".xlsx"));
        QCOMPARE(TimesheetBatch::run({"export", what, "--month", "12", "--year", "2026", "--xlsx", xlsx}, connected), 0);
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY(unzip.waitForFinished());
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        // The workbook holds doubles: a value reads back as the number written.
        for (const QString &cell : cells) {
            const QStringList parts = cell.split(QLatin1Char('='));
            const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*><v>([^<]*)</v></c>").arg(parts[0]));
            const QRegularExpressionMatch m = re.match(xml);
            QVERIFY2(m.hasMatch(), qPrintable(cell));
            QCOMPARE(QString::number(m.captured(1).toDouble(), 'g', 15), parts[1]);
        }
    }
};

QTEST_MAIN(TestGroups)
#include "tst_groups.moc"
