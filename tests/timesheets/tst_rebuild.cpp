#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "factory.h"
#include "hourssheet.h"
#include "rebuild.h"
#include "rebuildreference.h"
#include "shiftentry.h"
#include "testdb.h"

#include <QSqlDatabase>
#include <QTest>
#include <QThread>

using HoursRebuild::Kind;

// The month's rebuild of the hours sheet: the same rows as the old program's
// walk, nothing changed when it fails, and no stale cell or second row when
// shift saves run beside it.
class TestRebuild : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("rebuild")};
    Factory f{db};
    int product = 0, operation = 0, a = 0, b = 0, c = 0;
    int groupA = 0, groupB = 0;

    // Every row of the hours sheet as text, without its id, sorted.
    QStringList sheet(const QString &where = QStringLiteral("true")) const
    {
        Dataset rows(QStringLiteral("select w_id, month, year, smena, i_type, i_night, id_nom, d1, d2, d3, d4, d5, d6, "
                                    "d7, d8, d9, d10, d11, d12, d13, d14, d15, d16, d17, d18, d19, d20, d21, d22, d23, "
                                    "d24, d25, d26, d27, d28, d29, d30, d31 from accounts_dep.h_tabel where ")
                     + where);
        rows.open();
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < rows.fieldNames().size(); ++col) {
                const QVariant v = rows.valueAt(r, col);
                cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            }
            out << cells.join(QLatin1Char(' '));
        }
        out.sort();
        return out;
    }

    void position(int worker, const QDate &day, int shift, int hours)
    {
        Factory::Position p;
        p.worker = worker;
        p.product = product;
        p.operation = operation;
        p.day = day;
        p.shift = shift;
        p.hours = hours;
        f.position(p);
    }

    void record(int worker, int kind, int night, int group, const QDate &day, int hours)
    {
        f.record({worker, kind, group, day, hours, QStringLiteral("150.25"), night});
    }

    // The factory's records of February 2024 (a leap year) and December
    // 2026, with neighbours just outside both months and in the same months
    // a year before, and hours sheet rows that are stale, wrong or of the
    // other kind.
    void fill()
    {
        db.exec(QStringLiteral("delete from accounts_dep.smena; delete from accounts_dep.fatigue; "
                               "delete from accounts_dep.h_tabel"));
        for (const QDate &month : {QDate(2024, 2, 1), QDate(2026, 12, 1)}) {
            const int last = month.daysInMonth();
            position(a, month.addDays(2), 2, 7);            // the 3rd
            position(a, month.addDays(9), 2, 8);            // the 10th
            position(a, month.addDays(4), 1, 4);            // two positions of one day
            position(a, month.addDays(4), 1, 5);
            position(b, month.addDays(last - 1), 3, 11);    // the last day
            position(b, month.addDays(last - 1), 4, 2);     // overtime
            position(b, month.addDays(6), 1, 0);            // a day with records and no hours
            position(b, month.addDays(8), 5, 3);            // a shift the program does not write
            position(c, month.addDays(-1), 1, 8);           // the day before
            position(c, month.addMonths(1), 1, 8);          // the day after
            record(a, 7777, 0, groupA, month.addDays(1), 8);
            record(a, 7777, 0, groupA, month.addDays(1), 2);
            record(a, 7777, 1, groupA, month.addDays(1), 6); // night: a row of its own
            record(a, 7777, 0, groupB, month.addDays(3), 4); // another group: another row
            record(b, 7778, 0, groupA, month.addDays(last - 1), 9);
            record(c, 7777, 0, groupA, month.addMonths(1), 8); // next month
            // Rows a rebuild must remove or put right.
            db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d1) values(%1, 1, %2, %3, 8)")
                        .arg(c)
                        .arg(month.month())
                        .arg(month.year()));
            db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d3, d4) values(%1, 2, %2, %3, 1, 5)")
                        .arg(a)
                        .arg(month.month())
                        .arg(month.year()));
            db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, i_type, i_night, id_nom, month, year, d9) "
                                   "values(%1, 7778, 0, %2, %3, %4, 3)")
                        .arg(c)
                        .arg(groupA)
                        .arg(month.month())
                        .arg(month.year()));
            // The same month a year before: its records, and its rows of
            // both kinds as they stand, right or not.
            const QDate yearBefore = month.addYears(-1);
            position(a, yearBefore.addDays(2), 2, 6);
            position(c, yearBefore.addDays(4), 1, 3);
            record(a, 7777, 0, groupA, yearBefore.addDays(1), 5);
            db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d3, d4) values(%1, 2, %3, "
                                   "%4, 6, 1), (%2, 1, %3, %4, 3, null)")
                        .arg(a)
                        .arg(c)
                        .arg(yearBefore.month())
                        .arg(yearBefore.year()));
            db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, i_type, i_night, id_nom, month, year, d2, d9) "
                                   "values(%1, 7777, 0, %2, %3, %4, 5, null), (%5, 7778, 0, %2, %3, %4, null, 3)")
                        .arg(a)
                        .arg(groupA)
                        .arg(yearBefore.month())
                        .arg(yearBefore.year())
                        .arg(c));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        groupA = f.group(QStringLiteral("Шкафы"));
        groupB = f.group(QStringLiteral("Стеллажи"));
        product = f.product(QStringLiteral("ШМ-30"), groupA);
        operation = f.operation(product, f.kind(QStringLiteral("Сварка")), 0, {10});
        a = f.worker(QStringLiteral("Андреев Андрей"));
        b = f.worker(QStringLiteral("Борисов Борис"));
        c = f.worker(QStringLiteral("Васильев Василий"));
    }

    // The rows are those of the old walk, for both kinds and both months;
    // the other kind's rows and the other months stay as they were.
    void sameRowsAsTheOldWalk_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::newRow("shifts, February of a leap year") << int(Kind::Shifts) << 2024 << 2;
        QTest::newRow("shifts, December") << int(Kind::Shifts) << 2026 << 12;
        QTest::newRow("maintenance, February of a leap year") << int(Kind::Maintenance) << 2024 << 2;
        QTest::newRow("maintenance, December") << int(Kind::Maintenance) << 2026 << 12;
    }
    void sameRowsAsTheOldWalk()
    {
        QFETCH(int, kind);
        QFETCH(int, year);
        QFETCH(int, month);
        const MonthRange m(year, month);
        const QString own = QStringLiteral("month=%1 and year=%2 and %3")
                                .arg(month)
                                .arg(year)
                                .arg(Kind(kind) == Kind::Shifts ? QStringLiteral("smena>0") : QStringLiteral("smena=0"));
        const QString rest = QStringLiteral("not (%1)").arg(own);

        fill();
        HoursRebuild::referenceRebuild(Kind(kind), m);
        const QStringList expected = sheet(own);
        fill();
        const QStringList untouched = sheet(rest);
        const int written = HoursRebuild::rebuild(Kind(kind), m);
        QCOMPARE(sheet(own), expected);
        QCOMPARE(sheet(rest), untouched);
        QCOMPARE(written, int(expected.size()));
    }

    // What the month looks like, cell by cell, after a shift rebuild.
    void shiftRowsOfAMonth()
    {
        fill();
        HoursRebuild::rebuild(Kind::Shifts, MonthRange(2024, 2));
        const auto cell = [this](int worker, int shift, int day) {
            return db.value(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=%2 and smena=%3 and "
                                           "month=2 and year=2024")
                                .arg(day)
                                .arg(worker)
                                .arg(shift));
        };
        QCOMPARE(cell(a, 2, 3).toInt(), 7);
        QCOMPARE(cell(a, 2, 10).toInt(), 8);
        QVERIFY(cell(a, 2, 4).isNull()); // the wrong cell is gone
        QCOMPARE(cell(a, 1, 5).toInt(), 9); // 4 + 5
        QCOMPARE(cell(b, 3, 29).toInt(), 11);
        QCOMPARE(cell(b, 4, 29).toInt(), 2);
        QVERIFY(!cell(b, 1, 7).isNull());
        QCOMPARE(cell(b, 1, 7).toInt(), 0);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where w_id=%1 and smena>0 and "
                                         "month=2 and year=2024").arg(c)).toInt(), 0); // stale row removed
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where smena>0 and i_type<>0")).toInt(), 0);
    }

    // Every shift above 0 makes shift rows, so the day columns hold the
    // hours whose money the timesheets count; shift 0 makes none, since the
    // maintenance rebuild would delete it. A rebuild run again gives the
    // same rows.
    void shiftRowsOfEveryShiftAboveZero()
    {
        fill();
        position(b, QDate(2026, 12, 9), 0, 6);
        HoursRebuild::rebuild(Kind::Shifts, MonthRange(2026, 12));
        const QString shifts = QStringLiteral("smena>0 and month=12 and year=2026");
        QCOMPARE(db.value(QStringLiteral("select d9 from accounts_dep.h_tabel where w_id=%1 and smena=5 and ").arg(b)
                          + shifts)
                     .toInt(),
                 3);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where smena=0 and i_type=0")).toInt(), 0);
        const QStringList once = sheet(shifts);
        HoursRebuild::rebuild(Kind::Shifts, MonthRange(2026, 12));
        QCOMPARE(sheet(shifts), once);
    }

    void maintenanceRowsOfAMonth()
    {
        fill();
        HoursRebuild::rebuild(Kind::Maintenance, MonthRange(2026, 12));
        QCOMPARE(sheet(QStringLiteral("smena=0 and month=12 and year=2026")),
                 QStringList({
                     QStringLiteral("%1 12 2026 0 7777 0 %2 - 10 - - - - - - - - - - - - - - - - - - - - - - - - - - - - -").arg(a).arg(groupA),
                     QStringLiteral("%1 12 2026 0 7777 0 %2 - - - 4 - - - - - - - - - - - - - - - - - - - - - - - - - - -").arg(a).arg(groupB),
                     QStringLiteral("%1 12 2026 0 7777 1 %2 - 6 - - - - - - - - - - - - - - - - - - - - - - - - - - - - -").arg(a).arg(groupA),
                     QStringLiteral("%1 12 2026 0 7778 0 %2 - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - 9").arg(b).arg(groupA),
                 }));
    }

    // A failure half-way (the server refuses a row, or the connection dies
    // after the delete) leaves the month exactly as it was.
    void failureChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("the server refuses a row") << QStringLiteral("raise exception 'строка табеля запрещена'");
        QTest::newRow("the connection dies") << QStringLiteral("perform pg_terminate_backend(pg_backend_pid())");
    }
    void failureChangesNothing()
    {
        QFETCH(QString, action);
        fill();
        const QStringList before = sheet();
        db.exec(QStringLiteral("create function accounts_dep.refuse() returns trigger language plpgsql as $$ begin "
                               "if new.w_id = %1 then %2; end if; return new; end $$")
                    .arg(b)
                    .arg(action));
        db.exec(QStringLiteral("create trigger refuse before insert on accounts_dep.h_tabel for each row execute "
                               "function accounts_dep.refuse()"));
        const QString other = db.openExtraConnection(QStringLiteral("dying"));
        bool failed = false;
        try {
            HoursRebuild::rebuild(Kind::Shifts, MonthRange(2026, 12), {}, other);
        } catch (const DbError &e) {
            failed = true;
            QVERIFY(!HoursRebuild::failureText(Kind::Shifts, MonthRange(2026, 12), e.message()).isEmpty());
        }
        QSqlDatabase::database(other, false).close();
        QSqlDatabase::removeDatabase(other);
        db.exec(QStringLiteral("drop trigger refuse on accounts_dep.h_tabel; drop function accounts_dep.refuse()"));
        QVERIFY(failed);
        QCOMPARE(sheet(), before);
    }

    void failureText()
    {
        QCOMPARE(HoursRebuild::failureText(Kind::Shifts, MonthRange(2024, 3), QStringLiteral("нет связи")),
                 QStringLiteral("Табель по сменам за март 2024 г. не перестроен, в базе ничего не изменено.\nнет связи"));
    }

    // Another workstation holds the month (a save in progress) longer than
    // the session waits: the rebuild says so and changes nothing.
    void busyMonth()
    {
        fill();
        const QStringList before = sheet();
        const QString other = db.openExtraConnection(QStringLiteral("saver"));
        db.exec(QStringLiteral("begin; select pg_advisory_xact_lock_shared(%1, 202612)").arg(HoursSheet::kMonthLockKey), other);
        db.exec(QStringLiteral("set lock_timeout = '300ms'"));
        QString message;
        try {
            HoursRebuild::rebuild(Kind::Shifts, MonthRange(2026, 12));
        } catch (const UserError &e) {
            message = e.message();
        }
        db.exec(QStringLiteral("set lock_timeout = 0"));
        db.exec(QStringLiteral("rollback"), other);
        QCOMPARE(message, HoursSheet::kMonthBusy);
        QCOMPARE(sheet(), before);
    }

    // Shift saves and deletes on another connection while the month is
    // rebuilt again and again: every day cell is the sum of that day's positions and no
    // key has a second row, after every rebuild and at the end.
    void savesBesideRebuilds()
    {
        db.exec(QStringLiteral("delete from accounts_dep.smena; delete from accounts_dep.fatigue; "
                               "delete from accounts_dep.h_tabel"));
        class Saver : public QThread
        {
        public:
            Saver(const TestRebuild *t) : m_t(t) {}
            QStringList errors;
            int saved = 0;
            int deleted = 0;

        protected:
            void run() override
            {
                const QString name = QStringLiteral("saver_thread");
                if (!Connection::open(name, Connection::connectionString(m_t->db.name(), TestDb::socketDir()))) {
                    errors << QStringLiteral("no connection");
                    return;
                }
                for (int i = 0; i < 120; ++i) {
                    ShiftEntry::Position p;
                    p.workerId = i % 2 ? m_t->a : m_t->b;
                    p.productId = m_t->product;
                    p.operationId = m_t->operation;
                    p.unitPrice = 10;
                    p.quantity = QString::number(1 + i);
                    p.defects = QStringLiteral("0");
                    p.hours = QString::number(1 + i % 5);
                    p.colour = i; // never a duplicate
                    p.date = QDate(2026, 12, 1 + i % 31);
                    p.shift = 1 + i % 3;
                    try {
                        if (ShiftEntry::save(p, std::nullopt, QDate(2026, 12, 31), name)
                            == ShiftEntry::Outcome::Saved)
                            ++saved;
                        if (i % 4 == 3) {
                            // The day sheet's delete of the position just saved.
                            Transaction tx(name);
                            HoursSheet::lockWorkerMonths({{p.workerId, p.date}}, name);
                            Command del(QStringLiteral("delete from accounts_dep.smena where color=%1").arg(i));
                            del.setConnectionName(name);
                            deleted += del.execute();
                            HoursSheet::updateDayCell(p.workerId, p.shift, p.date, name);
                            tx.commit();
                        }
                    } catch (const std::exception &e) {
                        errors << QString::fromUtf8(e.what());
                    }
                }
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }

        private:
            const TestRebuild *m_t;
        } saver(this);

        const auto duplicates = [this] {
            return db.value(QStringLiteral("select count(*) from (select w_id, smena from accounts_dep.h_tabel where "
                                           "month=12 and year=2026 group by w_id, smena having count(*) > 1) d")).toInt();
        };
        saver.start();
        int rebuilds = 0;
        while (!saver.isFinished()) {
            HoursRebuild::rebuild(Kind::Shifts, MonthRange(2026, 12));
            ++rebuilds;
            QCOMPARE(duplicates(), 0);
        }
        QVERIFY(saver.wait(60000));
        QCOMPARE(saver.errors, QStringList{});
        QCOMPARE(saver.saved, 120);
        QCOMPARE(saver.deleted, 30);
        QVERIFY(rebuilds > 1);
        QCOMPARE(duplicates(), 0);
        // Each day cell against the positions' sum, both ways.
        QCOMPARE(db.value(QStringLiteral(
                              "with cells as (select h.w_id, h.smena, d.day::int as day, d.hours from accounts_dep.h_tabel h, "
                              "lateral unnest(array[d1,d2,d3,d4,d5,d6,d7,d8,d9,d10,d11,d12,d13,d14,d15,d16,d17,d18,d19,d20,"
                              "d21,d22,d23,d24,d25,d26,d27,d28,d29,d30,d31]) with ordinality d(hours, day) where h.month=12 "
                              "and h.year=2026 and d.hours is not null), sums as (select w_id, smena, extract(day from data)::int "
                              "as day, sum(time) as hours from accounts_dep.smena group by 1, 2, 3) select count(*) from cells "
                              "full join sums using (w_id, smena, day) where cells.hours is distinct from sums.hours"))
                     .toInt(),
                 0);
        // The final state is what a fresh rebuild makes.
        const QStringList now = sheet();
        HoursRebuild::rebuild(Kind::Shifts, MonthRange(2026, 12));
        QCOMPARE(sheet(), now);
    }
};

QTEST_GUILESS_MAIN(TestRebuild)
#include "tst_rebuild.moc"
