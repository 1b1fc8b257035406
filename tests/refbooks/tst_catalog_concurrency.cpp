// A product's delete while other workstations save positions: it waits for
// the positions' rows before it takes the hours sheet's months, so no two
// workstations wait for each other in a circle, and its cells stay the sums
// of what is left.
#include "catalog.h"
#include "dataset.h"
#include "dberror.h"
#include "factory.h"
#include "hourssheet.h"
#include "scopeguard.h"
#include "shiftentry.h"
#include "testdb.h"
#include "workstation.h"

#include <QTest>

#include <atomic>

class TestCatalogConcurrency : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("catalog_concurrency")};
    Factory f{db};
    int group = 0, cut = 0;
    int ivanov = 0, petrov = 0, sidorov = 0;
    int other = 0, otherOp = 0; // a product that stays
    const QDate today{2026, 12, 11};

    struct Product {
        int id = 0, op = 0;
    };
    Product product(const QString &mark)
    {
        Product p;
        p.id = f.product(mark, group);
        p.op = f.operation(p.id, cut, 0, {10});
        f.operation(p.id, cut, 1, {5});
        return p;
    }

    static ShiftEntry::Position position(int worker, int product, int op, const QDate &day, int hours, int shift = 1,
                                         int colour = 0)
    {
        ShiftEntry::Position p;
        p.workerId = worker;
        p.productId = product;
        p.operationId = op;
        p.unitPrice = 10;
        p.quantity = QStringLiteral("3");
        p.defects = QStringLiteral("0");
        p.hours = QString::number(hours);
        p.colour = colour;
        p.date = day;
        p.shift = shift;
        return p;
    }
    // Saved as the shift-entry dialog saves it, with its hours-sheet cell.
    int save(const ShiftEntry::Position &p)
    {
        [&] { QCOMPARE(ShiftEntry::save(p, std::nullopt, today), ShiftEntry::Outcome::Saved); }();
        return db.value(QStringLiteral("select max(id) from accounts_dep.smena")).toInt();
    }

    QVariant cell(int worker, const QDate &day, int shift = 1) const { return f.hoursCell(worker, shift, day); }
    int count(const QString &sql) const { return db.value(sql).toInt(); }

    // Shift rows of the hours sheet that do not hold their positions' sums:
    // a cell that differs, a worker, shift and month with positions and no
    // row, a second row of one key.
    int sheetErrors() const
    {
        QStringList cells;
        for (int d = 1; d <= 31; ++d)
            cells << QStringLiteral("h.d%1").arg(d);
        return count(QStringLiteral(
                         "select (select count(*) from accounts_dep.h_tabel h, generate_series(1, 31) d where h.i_type=0 "
                         "and h.smena between 1 and 4 and d <= extract(day from make_date(h.year, h.month, 1) + "
                         "interval '1 month' - interval '1 day') and (array[%1])[d] is distinct from (select "
                         "sum(s.time) from accounts_dep.smena s where s.w_id=h.w_id and s.smena=h.smena and "
                         "s.data=make_date(h.year, h.month, d))) "
                         "+ (select count(*) from (select distinct w_id, smena, date_trunc('month', data)::date m from "
                         "accounts_dep.smena) p where not exists (select 1 from accounts_dep.h_tabel h where "
                         "h.w_id=p.w_id and h.smena=p.smena and h.i_type=0 and make_date(h.year, h.month, 1)=p.m)) "
                         "+ (select count(*) from (select 1 from accounts_dep.h_tabel group by w_id, smena, i_type, "
                         "i_night, id_nom, month, year having count(*) > 1) k)")
                         .arg(cells.join(QStringLiteral(", "))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        group = f.group(QStringLiteral("Шкафы"));
        cut = f.kind(QStringLiteral("Резка"));
        ivanov = f.worker(QStringLiteral("Иванов Иван Иванович"));
        petrov = f.worker(QStringLiteral("Петров Пётр Петрович"));
        sidorov = f.worker(QStringLiteral("Сидоров Семён Семёнович"));
        other = f.product(QStringLiteral("СТ-2"), group);
        otherOp = f.operation(other, cut, 0, {7});
    }
    void init()
    {
        db.exec(QStringLiteral("delete from accounts_dep.smena; delete from accounts_dep.h_tabel"));
        // The same workers a year earlier, on the same days.
        for (int worker : {ivanov, petrov})
            for (int day : {3, 4, 5})
                f.position({worker, other, otherOp, QDate(2025, 12, day), 1, 7, 1, 0, 5});
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, month, year, smena, d3, d4, d5) "
                               "values(%1, 12, 2025, 1, 5, 5, 5), (%2, 12, 2025, 1, 5, 5, 5)")
                    .arg(ivanov)
                    .arg(petrov));
    }

    // Another workstation is changing a position of the product: it holds
    // the position's row and is about to take its worker's month. The delete
    // waits for that row holding none of the hours sheet's locks, so the
    // change goes through at once, and the delete then removes the position
    // where the change put it.
    void deleteWaitsForTheRowsBeforeTheMonths()
    {
        const Product doomed = product(QStringLiteral("СТ-1"));
        const int moving = save(position(ivanov, doomed.id, doomed.op, QDate(2026, 12, 3), 5));
        save(position(petrov, doomed.id, doomed.op, QDate(2026, 12, 4), 8));
        // Neighbours: Ivanov's other product on the same day, Petrov's
        // second shift of the same day.
        save(position(ivanov, other, otherOp, QDate(2026, 12, 3), 2));
        save(position(petrov, other, otherOp, QDate(2026, 12, 4), 3, 2));

        Workstation deleter(db, QStringLiteral("deleter"), [&](const QString &c) {
            Catalog::deleteProduct(doomed.id, {true, true, true}, c);
        });
        const QString mover = db.openExtraConnection(QStringLiteral("mover"));
        db.exec(QStringLiteral("begin"), mover);
        const auto rollBack = ScopeGuard([&] { db.exec(QStringLiteral("rollback"), mover); });
        db.exec(QStringLiteral("select id from accounts_dep.smena where id=%1 for update").arg(moving), mover);
        deleter.start();
        QVERIFY(!deleter.wait(500));
        QCOMPARE(db.advisoryLocks(QStringLiteral("granted")), 0); // the delete holds no month while it waits

        // The change takes its months at once and moves the position to the 5th.
        db.exec(QStringLiteral("select pg_advisory_xact_lock_shared(-1, 202612), pg_advisory_xact_lock(%1, 202612)")
                    .arg(ivanov),
                mover);
        db.exec(QStringLiteral("update accounts_dep.smena set data=make_date(2026, 12, 5), time=6 where id=%1; "
                               "update accounts_dep.h_tabel set d3=2, d5=6 where w_id=%2 and smena=1 and month=12 and "
                               "year=2026")
                    .arg(moving)
                    .arg(ivanov),
                mover);
        db.exec(QStringLiteral("commit"), mover);
        QVERIFY(deleter.wait(30000));
        QCOMPARE(deleter.errors, QStringList());

        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena where i_id=%1").arg(doomed.id)), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.oper where i_id=%1").arg(doomed.id)), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_gds_and_srv.gds_and_srv where id=%1").arg(doomed.id)), 0);
        QCOMPARE(cell(ivanov, QDate(2026, 12, 3)), QVariant(2)); // the other product's hours
        QVERIFY(cell(ivanov, QDate(2026, 12, 5)).isNull());     // where the change had put it
        QVERIFY(cell(petrov, QDate(2026, 12, 4)).isNull());
        QCOMPARE(cell(petrov, QDate(2026, 12, 4), 2), QVariant(3)); // the second shift stays
        QCOMPARE(cell(ivanov, QDate(2025, 12, 5)), QVariant(5));    // a year earlier stays
        QCOMPARE(sheetErrors(), 0);
    }

    // Positions of the product saved while the delete waits for a month:
    // of a month the delete holds, they go with the others; of a worker it
    // has not locked, the delete starts over and takes that month too.
    void positionsSavedWhileTheDeleteWaits_data()
    {
        QTest::addColumn<bool>("anotherWorker");
        QTest::newRow("the same worker's month") << false;
        QTest::newRow("another worker's month") << true;
    }
    void positionsSavedWhileTheDeleteWaits()
    {
        QFETCH(bool, anotherWorker);
        const Product doomed = product(QStringLiteral("СТ-3"));
        save(position(ivanov, doomed.id, doomed.op, QDate(2026, 12, 3), 5));
        save(position(petrov, other, otherOp, QDate(2026, 12, 9), 1));

        Workstation deleter(db, QStringLiteral("deleter"), [&](const QString &c) {
            Catalog::deleteProduct(doomed.id, {true, true, true}, c);
        });
        // A workstation in the middle of a save: it holds Ivanov's month.
        const QString saver = db.openExtraConnection(QStringLiteral("saver"));
        db.exec(QStringLiteral("begin"), saver);
        const auto rollBack = ScopeGuard([&] { db.exec(QStringLiteral("rollback"), saver); });
        db.exec(QStringLiteral("select pg_advisory_xact_lock_shared(-1, 202612), pg_advisory_xact_lock(%1, 202612)")
                    .arg(ivanov),
                saver);
        deleter.start();
        QVERIFY(!deleter.wait(500)); // waits for Ivanov's month

        // Meanwhile a position of the product is saved: by the workstation
        // the delete waits for, or by a third one for Petrov.
        if (anotherWorker) {
            QCOMPARE(ShiftEntry::save(position(petrov, doomed.id, doomed.op, QDate(2026, 12, 9), 4), std::nullopt, today),
                     ShiftEntry::Outcome::Saved);
            QCOMPARE(cell(petrov, QDate(2026, 12, 9)), QVariant(5));
        } else {
            const Statement insert = ShiftEntry::insertSql(position(ivanov, doomed.id, doomed.op, QDate(2026, 12, 9), 4), today);
            db.exec(withParameters(insert.sql, insert.params), saver);
            db.exec(QStringLiteral("update accounts_dep.h_tabel set d9=4 where w_id=%1 and smena=1 and month=12 and "
                                   "year=2026")
                        .arg(ivanov),
                    saver);
        }
        db.exec(QStringLiteral("commit"), saver);
        QVERIFY(deleter.wait(30000));
        QCOMPARE(deleter.errors, QStringList());

        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena where i_id=%1").arg(doomed.id)), 0);
        QVERIFY(cell(ivanov, QDate(2026, 12, 3)).isNull());
        QCOMPARE(cell(petrov, QDate(2026, 12, 9)), QVariant(1)); // Petrov's other product
        QVERIFY(anotherWorker || cell(ivanov, QDate(2026, 12, 9)).isNull());
        QCOMPARE(sheetErrors(), 0);
    }

    // Workstations changing the product's positions and saving others while
    // the product is deleted, round after round: nobody waits in a circle,
    // so the server breaks no deadlock, the delete goes through, the others
    // read only that a position is gone, and every cell is its positions' sum.
    void deleteRacingSaves()
    {
        const qint64 deadlocksBefore = db.deadlocks();
        const int workers[] = {ivanov, petrov, sidorov};
        for (int round = 0; round < 6; ++round) {
            const Product doomed = product(QStringLiteral("ПР-%1").arg(round));
            QList<int> positions;
            for (int w = 0; w < 3; ++w)
                for (int d = 1; d <= 4; ++d)
                    positions << save(position(workers[w], doomed.id, doomed.op, QDate(2026, 12, d), 1 + (w + d) % 8));

            std::atomic<bool> deleted = false;
            const auto saving = [&](int k) {
                return [&, k](const QString &c) {
                    for (int i = 0; !deleted || i < 8; ++i) {
                        const int worker = workers[(i + k) % 3];
                        const QDate day(2026, 12, 1 + (i + k) % 5);
                        try {
                            // A change of one of the product's positions,
                            // moving it to another worker or day.
                            ShiftEntry::save(position(worker, doomed.id, doomed.op, day, 1 + i % 8, 1, 100 * k + i),
                                             positions[(7 * k + i) % positions.size()], today, c);
                        } catch (const UserError &e) {
                            if (e.message() != ShiftEntry::kVanishedMessage)
                                throw;
                        }
                        // A position of the product that stays.
                        ShiftEntry::save(position(worker, other, otherOp, day, 1, 1, 1000 * round + 100 * k + i),
                                         std::nullopt, today, c);
                    }
                };
            };
            Workstation a(db, QStringLiteral("saver_a"), saving(0)), b(db, QStringLiteral("saver_b"), saving(1)),
                c(db, QStringLiteral("saver_c"), saving(2));
            Workstation deleter(db, QStringLiteral("deleter"), [&](const QString &connection) {
                QThread::msleep(20);
                try {
                    Catalog::deleteProduct(doomed.id, {true, true, true}, connection);
                } catch (...) {
                    deleted = true;
                    throw;
                }
                deleted = true;
            });
            for (Workstation *w : {&a, &b, &c, &deleter})
                w->start();
            for (Workstation *w : {&a, &b, &c, &deleter})
                QVERIFY(w->wait(120000));
            QCOMPARE(a.errors + b.errors + c.errors + deleter.errors, QStringList());
            QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena where i_id=%1").arg(doomed.id)), 0);
            QCOMPARE(sheetErrors(), 0);
        }
        QCOMPARE(db.deadlocks() - deadlocksBefore, 0);
        QVERIFY(count(QStringLiteral("select count(*) from accounts_dep.smena where i_id=%1").arg(other)) > 0);
    }

    // A delete that the server cancels for another workstation's sake runs
    // once more from its start; cancelled again, the user reads why in
    // Russian, and the operations, the positions, the product and the hours
    // sheet are all as they were.
    void conflictRunsTheDeleteOnceMore_data()
    {
        QTest::addColumn<int>("refused");
        QTest::newRow("once") << 1;
        QTest::newRow("twice") << 2;
    }
    void conflictRunsTheDeleteOnceMore()
    {
        QFETCH(int, refused);
        const Product doomed = product(QStringLiteral("СТ-4"));
        save(position(ivanov, doomed.id, doomed.op, QDate(2026, 12, 3), 5));
        save(position(ivanov, other, otherOp, QDate(2026, 12, 3), 2));
        save(position(petrov, doomed.id, doomed.op, QDate(2026, 12, 4), 8));
        // The server cancels the first `refused` runs when they write a cell.
        db.exec(QStringLiteral(
                    "create sequence public.refusals; "
                    "create function public.refuse() returns trigger language plpgsql as $$ begin "
                    "if nextval('public.refusals') <= %1 then raise exception 'deadlock detected' using errcode = "
                    "'deadlock_detected'; end if; return new; end $$; "
                    "create trigger refuse before update on accounts_dep.h_tabel for each row execute function "
                    "public.refuse()")
                    .arg(refused));
        const auto drop = ScopeGuard([&] {
            db.exec(QStringLiteral("drop trigger refuse on accounts_dep.h_tabel; drop function public.refuse(); "
                                   "drop sequence public.refusals"));
        });
        const QString sheetBefore =
            db.value(QStringLiteral("select string_agg(h::text, ';' order by id) from accounts_dep.h_tabel h")).toString();

        QString error;
        try {
            Catalog::deleteProduct(doomed.id, {true, true, true});
        } catch (const DbError &e) {
            error = e.message();
        }
        const int left = count(QStringLiteral("select count(*) from accounts_dep.smena where i_id=%1").arg(doomed.id));
        if (refused == 1) {
            QCOMPARE(error, QString());
            QCOMPARE(left, 0);
            QCOMPARE(cell(ivanov, QDate(2026, 12, 3)), QVariant(2));
            QVERIFY(cell(petrov, QDate(2026, 12, 4)).isNull());
            QCOMPARE(sheetErrors(), 0);
        } else {
            QCOMPARE(error, kConflictMessage);
            QCOMPARE(left, 2);
            QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.oper where i_id=%1").arg(doomed.id)), 2);
            QCOMPARE(count(QStringLiteral("select count(*) from cmn_gds_and_srv.gds_and_srv where id=%1").arg(doomed.id)), 1);
            QCOMPARE(db.value(QStringLiteral("select string_agg(h::text, ';' order by id) from accounts_dep.h_tabel h"))
                         .toString(),
                     sheetBefore);
        }
        // Run once more, and no more than that.
        QCOMPARE(count(QStringLiteral("select last_value from public.refusals")), refused == 1 ? 3 : 2);
    }
};

QTEST_GUILESS_MAIN(TestCatalogConcurrency)
#include "tst_catalog_concurrency.moc"
