#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "factory.h"
#include "hourssheet.h"
#include "shiftentry.h"
#include "testdb.h"
#include "workstation.h"

#include <QSqlDatabase>
#include <QTest>
#include <QThread>

#include <functional>

// Several copies of the program saving positions of the same worker and
// month at the same moment: one hours-sheet row per worker, shift and month,
// every day cell the sum of that day's positions, and no position twice.
class TestShiftEntryConcurrency : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("shiftentry_concurrency")};
    Factory f{db};
    int worker = 0, product = 0, operation = 0;
    const QDate today{2026, 12, 11};

    // Position i of 50: 25 days of December, two colours a day, 1 to 7 hours.
    ShiftEntry::Position position(int i) const
    {
        ShiftEntry::Position p;
        p.workerId = worker;
        p.productId = product;
        p.operationId = operation;
        p.unitPrice = 10;
        p.quantity = QStringLiteral("3");
        p.defects = QStringLiteral("0");
        p.hours = QString::number(1 + i % 7);
        p.colour = i / 25;
        p.date = QDate(2026, 12, 1 + i % 25);
        p.shift = 1;
        return p;
    }

    // A copy of the program: a connection of its own, saving positions.
    class Copy : public QThread
    {
    public:
        Copy(const TestShiftEntryConcurrency *test, QString name, QList<int> which)
            : m_test(test), m_name(std::move(name)), m_which(std::move(which))
        {
        }
        int saved = 0;
        int duplicates = 0;
        QStringList errors;

    protected:
        void run() override
        {
            if (!Connection::open(m_name, Connection::connectionString(m_test->db.name(), TestDb::socketDir()))) {
                errors << QStringLiteral("no connection");
                return;
            }
            for (int i : m_which) {
                try {
                    if (ShiftEntry::save(m_test->position(i), std::nullopt, m_test->today, m_name)
                        == ShiftEntry::Outcome::Saved)
                        ++saved;
                    else
                        ++duplicates;
                } catch (const DbError &e) {
                    errors << e.message();
                }
            }
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }

    private:
        const TestShiftEntryConcurrency *m_test;
        QString m_name;
        QList<int> m_which;
    };

    QVariant cell(int w, int day, int year = 2026) const
    {
        return db.value(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=%2 and smena=1 and month=12 "
                                       "and year=%3")
                            .arg(day)
                            .arg(w)
                            .arg(year));
    }

    int saveOn(int day, int hours, int w = 0)
    {
        ShiftEntry::Position p = position(0);
        p.workerId = w ? w : worker;
        p.date = QDate(2026, 12, day);
        p.hours = QString::number(hours);
        [&] { QCOMPARE(ShiftEntry::save(p, std::nullopt, today), ShiftEntry::Outcome::Saved); }();
        return db.value(QStringLiteral("select max(id) from accounts_dep.smena")).toInt();
    }

    void checkHoursSheet()
    {
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 1);
        for (int day = 1; day <= 31; ++day) {
            const QVariant cellValue = db.value(QStringLiteral("select d%1 from accounts_dep.h_tabel").arg(day));
            const QVariant sum = db.value(
                QStringLiteral("select sum(time) from accounts_dep.smena where data=make_date(2026, 12, %1)").arg(day));
            QCOMPARE(cellValue.isNull(), sum.isNull());
            QCOMPARE(cellValue.toInt(), sum.toInt());
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        const int g = f.group(QStringLiteral("Шкафы"));
        product = f.product(QStringLiteral("ШМ-30"), g);
        operation = f.operation(product, f.kind(QStringLiteral("Сварка")), 0, {10});
        worker = f.worker(QStringLiteral("Сидоров Семён Семёнович"));
    }

    void init() { db.exec(QStringLiteral("delete from accounts_dep.smena; delete from accounts_dep.h_tabel")); }

    void twoCopiesSaveTheSamePositions()
    {
        QList<int> all;
        for (int i = 0; i < 50; ++i)
            all << i;
        Copy a(this, QStringLiteral("copy_a"), all);
        Copy b(this, QStringLiteral("copy_b"), all);
        a.start();
        b.start();
        QVERIFY(a.wait(60000));
        QVERIFY(b.wait(60000));
        QCOMPARE(a.errors + b.errors, QStringList{});
        QCOMPARE(a.saved + b.saved, 50);
        QCOMPARE(a.duplicates + b.duplicates, 50);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(), 50);
        checkHoursSheet();
    }

    void saveWaitsForTheOtherCopy()
    {
        // Another copy is in the middle of saving a position of the same
        // worker and month: it holds the month and has written its row.
        const QString other = db.openExtraConnection(QStringLiteral("other"));
        db.exec(QStringLiteral("begin"), other);
        db.exec(QStringLiteral("select pg_advisory_xact_lock(%1, 202612)").arg(worker), other);
        db.exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, ok) "
                               "values(%1, %2, %3, 10, 1, 0, make_date(2026, 12, 3), 1, 9, 4, 'no')")
                    .arg(worker)
                    .arg(product)
                    .arg(operation),
                other);
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d3) values(%1, 1, 12, 2026, 4)").arg(worker),
                other);

        Copy copy(this, QStringLiteral("copy_c"), {2}); // the 3rd, 3 hours
        copy.start();
        QVERIFY(!copy.wait(500));
        QCOMPARE(db.advisoryLocks(QStringLiteral("not granted")), 1);
        db.exec(QStringLiteral("commit"), other);
        QVERIFY(copy.wait(30000));
        QCOMPARE(copy.errors, QStringList{});
        QCOMPARE(copy.saved, 1);
        QCOMPARE(db.value(QStringLiteral("select d3 from accounts_dep.h_tabel")).toInt(), 7);
        checkHoursSheet();
    }

    // Whatever order a writer lists its workers and months in, it takes
    // their locks in one order, ascending by worker, then month: waiting
    // for the first of them it holds none of the others, so no two writers
    // can wait for each other in a circle.
    void locksInOneOrder_data()
    {
        QTest::addColumn<QList<int>>("listed"); // pairs: worker (0 the lower id, 1 the higher), month
        QTest::addColumn<int>("first");         // index of the pair locked first
        QTest::newRow("two workers, the higher first") << QList<int>{1, 12, 0, 12} << 1;
        QTest::newRow("two workers, the lower first") << QList<int>{0, 12, 1, 12} << 0;
        QTest::newRow("two months, the later first") << QList<int>{0, 12, 0, 11} << 1;
        QTest::newRow("worker before month") << QList<int>{1, 11, 0, 12} << 1;
        QTest::newRow("three, twice one of them") << QList<int>{1, 12, 0, 12, 1, 11, 1, 12} << 1;
    }
    void locksInOneOrder()
    {
        QFETCH(QList<int>, listed);
        QFETCH(int, first);
        const int other = f.worker(QStringLiteral("Кузнецов Олег Петрович"));
        const int workers[] = {std::min(worker, other), std::max(worker, other)};
        QVector<HoursSheet::WorkerMonth> months;
        for (int i = 0; i < listed.size(); i += 2)
            months.append({workers[listed[i]], QDate(2026, listed[i + 1], 1)});

        // Another workstation holds the month that comes first.
        const QString holder = db.openExtraConnection(QStringLiteral("holder"));
        db.exec(QStringLiteral("begin; select pg_advisory_xact_lock(%1, %2)")
                    .arg(months[first].workerId)
                    .arg(HoursSheet::monthKey(2026, months[first].day.month())),
                holder);
        Workstation writer(db, QStringLiteral("writer"), [&](const QString &c) {
            Transaction tx(c);
            HoursSheet::lockWorkerMonths(months, c);
        });
        writer.start();
        QVERIFY(!writer.wait(500));
        const int workerMonthsHeld = db.advisoryLocks(QStringLiteral("granted and mode='ExclusiveLock'"));
        db.exec(QStringLiteral("rollback"), holder);
        QVERIFY(writer.wait(30000));
        QCOMPARE(writer.errors, QStringList{});
        QCOMPARE(workerMonthsHeld, 1); // the holder's only
    }

    // Two copies moving positions between the same two workers in opposite
    // directions at the same moment: each lists the two workers' months in
    // the other's order, and neither waits for the other in a circle.
    void opposedMovesBetweenTwoWorkers()
    {
        const int other = f.worker(QStringLiteral("Кузнецов Олег Петрович"));
        const int higher = std::max(worker, other), lower = std::min(worker, other);
        const qint64 deadlocksBefore = db.deadlocks();
        const int x = saveOn(3, 2, lower);
        const int y = saveOn(4, 3, higher);
        const auto move = [&](int id, int to, int day, int hours) {
            return [&, id, to, day, hours](const QString &c) {
                ShiftEntry::Position p = position(0);
                p.workerId = to;
                p.date = QDate(2026, 12, day);
                p.hours = QString::number(hours);
                ShiftEntry::save(p, id, today, c);
            };
        };
        const QString holder = db.openExtraConnection(QStringLiteral("holder"));
        for (int round = 0; round < 2; ++round) {
            // Another workstation holds the higher worker's month. The copy
            // that lists that month first starts first and waits for it in
            // front of the other.
            db.exec(QStringLiteral("begin; select pg_advisory_xact_lock(%1, 202612)").arg(higher), holder);
            Workstation a(db, QStringLiteral("copy_a"), move(x, round ? lower : higher, 3, 1 + round));
            Workstation b(db, QStringLiteral("copy_b"), move(y, round ? higher : lower, 4, 1 + round));
            Workstation &listsHigherFirst = round ? b : a, &listsLowerFirst = round ? a : b;
            listsHigherFirst.start();
            QTRY_COMPARE_WITH_TIMEOUT(db.advisoryLocks(QStringLiteral("not granted")), 1, 10000);
            listsLowerFirst.start();
            QTRY_COMPARE_WITH_TIMEOUT(db.advisoryLocks(QStringLiteral("not granted")), 2, 10000);
            db.exec(QStringLiteral("rollback"), holder);
            QVERIFY(a.wait(30000));
            QVERIFY(b.wait(30000));
            QCOMPARE(a.errors + b.errors, QStringList{});
        }
        QCOMPARE(db.deadlocks() - deadlocksBefore, 0);
        // Both are back where they started, the cells with them.
        QCOMPARE(cell(lower, 3).toInt(), 2);
        QCOMPARE(cell(higher, 4).toInt(), 2);
        QVERIFY(cell(higher, 3).isNull());
        QVERIFY(cell(lower, 4).isNull());
    }

    void changeAndDeleteLeaveAnotherYearAlone()
    {
        // The same worker, shift and month a year earlier, with hours on the
        // same day.
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d3) values(%1, 1, 12, 2025, 5)")
                    .arg(worker));
        const int id = saveOn(3, 2);
        QCOMPARE(cell(worker, 3).toInt(), 2);
        ShiftEntry::Position p = position(0);
        p.date = QDate(2026, 12, 4);
        p.hours = QStringLiteral("6");
        QCOMPARE(ShiftEntry::save(p, id, today), ShiftEntry::Outcome::Saved);
        QVERIFY(cell(worker, 3).isNull());
        QCOMPARE(cell(worker, 4).toInt(), 6);
        QVERIFY(ShiftEntry::remove(id));
        QVERIFY(cell(worker, 4).isNull());
        QCOMPARE(cell(worker, 3, 2025).toInt(), 5);
        QVERIFY(cell(worker, 4, 2025).isNull());
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where year=2025")).toInt(), 1);
    }

    void deleteRacingAChangeOfTheSamePosition()
    {
        const int other = f.worker(QStringLiteral("Кузнецов Олег Петрович"));
        const int id = saveOn(3, 5);
        // Another workstation is moving the position to another worker and
        // day and has not committed yet: it holds the row and both months.
        const QString mover = db.openExtraConnection(QStringLiteral("mover"));
        db.exec(QStringLiteral("begin"), mover);
        ShiftEntry::Position p = position(0);
        p.workerId = other;
        p.date = QDate(2026, 12, 5);
        p.hours = QStringLiteral("5");
        db.exec(QStringLiteral("select id from accounts_dep.smena where id=%1 for update").arg(id), mover);
        db.exec(QStringLiteral("select pg_advisory_xact_lock_shared(-1, 202612), pg_advisory_xact_lock(%1, 202612), "
                               "pg_advisory_xact_lock(%2, 202612)")
                    .arg(std::min(worker, other))
                    .arg(std::max(worker, other)),
                mover);
        const Statement move = ShiftEntry::updateSql(p, id, today);
        db.exec(withParameters(move.sql, move.params), mover);
        db.exec(QStringLiteral("update accounts_dep.h_tabel set d3=NULL where w_id=%1 and smena=1 and month=12 and year=2026; "
                               "insert into accounts_dep.h_tabel(w_id, smena, month, year, d5) values(%2, 1, 12, 2026, 5)")
                    .arg(worker)
                    .arg(other),
                mover);

        // This workstation's list still shows the position on the 3rd.
        std::optional<ShiftEntry::Place> deleted;
        Workstation station(db, QStringLiteral("deleter"), [&](const QString &c) { deleted = ShiftEntry::remove(id, c); });
        station.start();
        QVERIFY(!station.wait(500)); // waits for the move
        db.exec(QStringLiteral("commit"), mover);
        QVERIFY(station.wait(30000));
        QCOMPARE(station.errors, QStringList{});
        QVERIFY(deleted);
        QCOMPARE(deleted->workerId, other);
        QCOMPARE(deleted->date, QDate(2026, 12, 5));
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(), 0);
        QVERIFY(cell(worker, 3).isNull());
        QVERIFY(cell(other, 5).isNull());
    }

    // Whatever order a change names its workers and months in, the locks are
    // taken in the protocol's one order: the months shared and ascending,
    // then each worker's month once, ascending by worker and month.
    void locksInTheProtocolsOrder()
    {
        const QVector<Statement> pieces = HoursSheet::workerMonthLockSql(
            {{9, QDate(2027, 1, 5)}, {3, QDate(2026, 12, 31)}, {9, QDate(2026, 12, 1)}, {3, QDate(2026, 12, 7)}});
        QCOMPARE(pieces.size(), 1);
        QCOMPARE(withParameters(pieces[0].sql, pieces[0].params),
                 QStringLiteral("select pg_advisory_xact_lock_shared((-1), 202612), pg_advisory_xact_lock_shared((-1), "
                                "202701), pg_advisory_xact_lock(3, 202612), pg_advisory_xact_lock(9, 202612), "
                                "pg_advisory_xact_lock(9, 202701)"));
    }

    // A change of more workers than one statement may list (a product's
    // delete) still takes every lock.
    void locksOfManyWorkers()
    {
        QVector<HoursSheet::WorkerMonth> months;
        for (int w = 1200; w >= 1; --w) {
            months.append({w, QDate(2027, 1, 3)});
            months.append({w, QDate(2026, 12, 3)});
        }
        Transaction tx;
        HoursSheet::lockWorkerMonths(months);
        QCOMPARE(db.value(QStringLiteral("select count(*) from pg_locks where locktype='advisory' and granted and "
                                         "pid=pg_backend_pid()"))
                     .toInt(),
                 2 + 2400);
    }

    void changeOfAPositionDeletedMeanwhile()
    {
        const int id = saveOn(3, 5);
        const QString remover = db.openExtraConnection(QStringLiteral("remover"));
        db.exec(QStringLiteral("begin"), remover);
        db.exec(QStringLiteral("delete from accounts_dep.smena where id=%1").arg(id), remover);

        ShiftEntry::Position p = position(0);
        p.date = QDate(2026, 12, 6);
        p.hours = QStringLiteral("7");
        Workstation station(db, QStringLiteral("changer"), [&](const QString &c) { ShiftEntry::save(p, id, today, c); });
        station.start();
        QVERIFY(!station.wait(500));
        db.exec(QStringLiteral("commit"), remover);
        QVERIFY(station.wait(30000));
        QCOMPARE(station.errors, QStringList{ShiftEntry::kVanishedMessage});
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(), 0);
        QVERIFY(cell(worker, 6).isNull()); // nothing written
    }
};

QTEST_MAIN(TestShiftEntryConcurrency)
#include "tst_shiftentry_concurrency.moc"
