// Closed months: the database keeps a closed month's positions, records and
// hours-sheet rows as they are, for every writer; only reopening lifts it.
#include "closedmonths.h"
#include "dberror.h"
#include "factory.h"
#include "maintenancework.h"
#include "monthend.h"
#include "rebuild.h"
#include "testdb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

class TestClosedMonths : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("closed_months")};
    // Members are initialised in declaration order, so db has created the database and opened its
    // connections before the Factory built on it is made.
    Factory f{db};
    const MonthRange november{2026, 11};
    // Ids of the fixtures that initTestCase makes; they stay zero until it runs.
    int worker = 0, group = 0, product = 0, op = 0;
    // A position and a record inside November 2026, and neighbours that
    // differ by a day or a year: the last day of October, the first of
    // December, November a year before.
    int novPosition = 0, novRecord = 0, octPosition = 0, decRecord = 0, lastYearPosition = 0;

    // The statement's SQLSTATE and sentence; empty when it went through.
    std::pair<QString, QString> attempt(const QString &sql)
    {
        // Only a DbError becomes a pair; any other exception thrown by Command leaves the test
        // slot.
        try {
            Command c(sql);
            c.execute();
            return {};
        } catch (const DbError &e) {
            return {e.sqlState(), e.message()};
        }
    }

private Q_SLOTS:
    // Runs once, before the first init, so every fixture and rebuild below writes into months that
    // are not yet closed.
    void initTestCase()
    {
        group = f.group(QStringLiteral("Литьё"));
        product = f.product(QStringLiteral("КР-1"), group);
        op = f.operation(product, f.kind(QStringLiteral("Сварка")), 0, {10});
        worker = f.worker(QStringLiteral("Кузнецов Пётр Ильич"));
        novPosition = f.position({worker, product, op, QDate(2026, 11, 1), 1, 10, 5, 0, 8});
        novRecord = f.record({worker, 7777, group, QDate(2026, 11, 30), 4, QStringLiteral("120")});
        octPosition = f.position({worker, product, op, QDate(2026, 10, 31), 1, 10, 5, 0, 8});
        decRecord = f.record({worker, 7777, group, QDate(2026, 12, 1), 4, QStringLiteral("120")});
        lastYearPosition = f.position({worker, product, op, QDate(2025, 11, 15), 1, 10, 5, 0, 8});
        // Builds the hours-sheet rows of November 2026 (both kinds) and November 2025, so the
        // h_tabel statements of the data table find rows to change and programWritersRefused has
        // rows to compare.
        HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, november);
        HoursRebuild::rebuild(HoursRebuild::Kind::Maintenance, november);
        HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, MonthRange(2025, 11));
    }
    // Runs before each test slot: cases reopen November or close other months, and this puts back
    // the state where November 2026 alone is closed.
    void init()
    {
        db.exec(QStringLiteral("delete from accounts_dep.closed_month"));
        // Returns true here because the table was just emptied.
        QVERIFY(ClosedMonths::close(november));
    }

    void closingIsOnceAndReopeningLiftsIt()
    {
        QVERIFY(ClosedMonths::isClosed(november));
        QVERIFY(!ClosedMonths::isClosed(MonthRange(2025, 11)));
        // A second close of a closed month reports false instead of adding a row.
        QVERIFY(!ClosedMonths::close(november)); // already closed
        QCOMPARE(ClosedMonths::list(), QVector<MonthRange>{november});
        // Both values come from the same owner's connection, so closed_by must hold the account
        // that closed the month.
        QCOMPARE(db.value(QStringLiteral("select closed_by from accounts_dep.closed_month")).toString(),
                 db.value(QStringLiteral("select session_user")).toString());
        QVERIFY(ClosedMonths::reopen(november));
        // Reopening an open month reports false, like a second close.
        QVERIFY(!ClosedMonths::reopen(november));
        // Runs outside any transaction, so once reopened this change commits and the November
        // position keeps kol_vo=6 for the later cases.
        QCOMPARE(attempt(QStringLiteral("update accounts_dep.smena set kol_vo=6 where id=%1").arg(novPosition)).first,
                 QString());
    }

    // Every change that touches November 2026, by any statement, is refused
    // with the sentence naming the month; the same change a day or a year
    // away goes through.
    void changesOfTheClosedMonthRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        // Placeholders: %1 the day, %2 worker, %3 product, %4 operation.
        const QString pos = QStringLiteral("insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, kol_vo, "
                                           "brak, \"time\") values ('%1', 1, %2, %3, %4, 10, 1, 0, 1)");
        // Placeholders: %1 worker, %2 group, %3 the day, %4 month number, %5 year.
        const QString rec = QStringLiteral("insert into accounts_dep.fatigue(id_p, id_o, id_nom, d_date, i_mnth, i_year, "
                                           "cnt, price) values (%1, 7777, %2, '%3', %4, %5, 1, 100)");
        QTest::newRow("position added") << pos.arg(QStringLiteral("2026-11-15")).arg(worker).arg(product).arg(op) << true;
        QTest::newRow("position added a day before") << pos.arg(QStringLiteral("2026-10-31")).arg(worker).arg(product).arg(op) << false;
        QTest::newRow("position added a year before") << pos.arg(QStringLiteral("2025-11-15")).arg(worker).arg(product).arg(op) << false;
        QTest::newRow("position changed") << QStringLiteral("update accounts_dep.smena set kol_vo=6 where id=%1").arg(novPosition) << true;
        // Refused even though the new day is in December: the old day lies in the closed month.
        QTest::newRow("position moved out") << QStringLiteral("update accounts_dep.smena set data='2026-12-01' where id=%1").arg(novPosition) << true;
        // Refused because the new day, 2 November, lies in the closed month, though the old one is
        // 31 October.
        QTest::newRow("position moved in") << QStringLiteral("update accounts_dep.smena set data='2026-11-02' where id=%1").arg(octPosition) << true;
        QTest::newRow("position deleted") << QStringLiteral("delete from accounts_dep.smena where id=%1").arg(novPosition) << true;
        QTest::newRow("other position changed") << QStringLiteral("update accounts_dep.smena set kol_vo=7 where id=%1").arg(lastYearPosition) << false;
        QTest::newRow("record added") << rec.arg(worker).arg(group).arg(QStringLiteral("2026-11-30")).arg(11).arg(2026) << true;
        QTest::newRow("record added a day after") << rec.arg(worker).arg(group).arg(QStringLiteral("2026-12-01")).arg(12).arg(2026) << false;
        QTest::newRow("record changed") << QStringLiteral("update accounts_dep.fatigue set cnt=5 where id=%1").arg(novRecord) << true;
        QTest::newRow("record deleted") << QStringLiteral("delete from accounts_dep.fatigue where id=%1").arg(novRecord) << true;
        QTest::newRow("record of december changed") << QStringLiteral("update accounts_dep.fatigue set cnt=5 where id=%1").arg(decRecord) << false;
        // h_tabel rows are picked by their month and year columns, not by a date.
        QTest::newRow("hours cell written") << QStringLiteral("update accounts_dep.h_tabel set d1=9 where month=11 and year=2026") << true;
        QTest::newRow("hours row of last year") << QStringLiteral("update accounts_dep.h_tabel set d15=9 where month=11 and year=2025") << false;
        QTest::newRow("hours rows deleted") << QStringLiteral("delete from accounts_dep.h_tabel where month=11 and year=2026") << true;
    }
    void changesOfTheClosedMonthRefused()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        // The begin and rollback wrap the statement so an allowed change is undone and every row
        // starts from the same fixtures; after a refused statement PostgreSQL keeps the
        // transaction aborted until the rollback.
        db.exec(QStringLiteral("begin"));
        const auto [state, message] = attempt(sql);
        db.exec(QStringLiteral("rollback"));
        if (!refused) {
            QCOMPARE(state, QString());
            return;
        }
        // TB001 is the SQLSTATE every refusal of a closed month must carry.
        QCOMPARE(state, QStringLiteral("TB001"));
        QVERIFY2(message.startsWith(QStringLiteral("Месяц «ноябрь 2026 г.» закрыт")), qPrintable(message));
        // No Latin letter at all: the user sees only the Russian sentence, with no English server
        // text or SQL in it.
        QVERIFY2(!message.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(message));
    }

    // The program's own writers: the maintenance save tells the month and
    // writes nothing; the rebuild of the month is refused, the month's rows
    // stay; a rebuild of another month goes on.
    void programWritersRefused()
    {
        // The whole of h_tabel as one text, in id order, taken before the two writers run, so the
        // comparison afterwards proves that neither wrote nor deleted a row.
        const QString rows = db.value(QStringLiteral("select string_agg(t::text, ';' order by id) from accounts_dep.h_tabel t")).toString();
        MaintenanceWork::Record r;
        r.key = {worker, 7777, 0, group};
        r.date = QDate(2026, 11, 20);
        r.hours = 3;
        r.basePrice = QStringLiteral("100");
        try {
            // Must throw; reaching the QFAIL means the record was written.
            MaintenanceWork::save(r, std::nullopt);
            QFAIL("saved into a closed month");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("ноябрь 2026")), qPrintable(e.message()));
        }
        try {
            HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, november);
            QFAIL("rebuilt a closed month");
        } catch (const DbError &e) {
            QVERIFY2(isClosedMonth(e), qPrintable(e.message()));
        }
        QCOMPARE(db.value(QStringLiteral("select string_agg(t::text, ';' order by id) from accounts_dep.h_tabel t")).toString(), rows);
        // November 2025 is open and holds lastYearPosition, so its rebuild goes on and reports
        // more than zero.
        QVERIFY(HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, MonthRange(2025, 11)) > 0);
    }

    // month-end --close closes the month once its files are written; run
    // again on the closed month it writes the files without rebuilding.
    void monthEndCloses()
    {
        // init closed November; month-end --close must find it open so that it has a month to
        // close.
        QVERIFY(ClosedMonths::reopen(november));
        // The connector does nothing and reports success, so the run goes on without being handed
        // other connection details.
        const BatchConnector connected = [](const QString &, const QString &, QString *) { return true; };
        QTemporaryDir dir;
        const QStringList args{QStringLiteral("month-end"), QStringLiteral("--month"), QStringLiteral("11"),
                               QStringLiteral("--year"), QStringLiteral("2026"), QStringLiteral("--dir"), dir.path()};
        QCOMPARE(MonthEnd::run(args + QStringList{QStringLiteral("--close")}, connected), 0);
        QVERIFY(ClosedMonths::isClosed(november));
        QVERIFY(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("2026-11 Табель сделка.xlsx"))));
        // A run without --close on the closed month still exits with 0.
        QCOMPARE(MonthEnd::run(args, connected), 0); // closed: files again, no rebuild
        // --close given twice is expected to end with exit code 2.
        QCOMPARE(MonthEnd::run(args + QStringList{QStringLiteral("--close"), QStringLiteral("--close")}, connected), 2);
        // Only the named month is closed; December stays open.
        QVERIFY(!ClosedMonths::isClosed(MonthRange(2026, 12)));
    }
};

// Builds the application and runs the private slots in declaration order, with init before each.
QTEST_MAIN(TestClosedMonths)
#include "tst_closedmonths.moc"
