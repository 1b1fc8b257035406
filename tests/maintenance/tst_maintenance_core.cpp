// Maintenance-work records: prices, the hours typed, the upkeep of the
// maintenance rows of the hours sheet, the recalculation of average piecework.
#include "connection.h"
#include "dberror.h"
#include "factory.h"
#include "hourssheet.h"
#include "maintenancework.h"
#include "rebuild.h"
#include "shiftentry.h"
#include "testdb.h"
#include "timesheetqueries.h"
#include "workstation.h"

#include <QSqlDatabase>
#include <QTest>
#include <QThread>

using namespace MaintenanceWork;

class TestMaintenanceCore : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("maintenance_core")};
    Factory f{db};
    int worker = 0, other = 0;
    int castings = 0, paint = 0;
    const QDate monday{2026, 12, 7};

    Record record(int hours, int group, int night = 0, int kind = kMaintenance, int who = 0, QDate day = {}) const
    {
        Record r;
        r.key = {who ? who : worker, kind, night, group};
        r.date = day.isValid() ? day : monday;
        r.hours = hours;
        r.basePrice = QStringLiteral("100");
        return r;
    }
    // The day cell of a maintenance row; "-" when there is no row, "" when empty.
    QString cell(int group, int night = 0, QDate day = {}, int kind = kMaintenance, int who = 0) const
    {
        day = day.isValid() ? day : monday;
        const QString where = QStringLiteral(" from accounts_dep.h_tabel where w_id=%1 and i_type=%2 and i_night=%3 "
                                             "and id_nom=%4 and month=%5 and year=%6")
                                  .arg(who ? who : worker)
                                  .arg(kind)
                                  .arg(night)
                                  .arg(group)
                                  .arg(day.month())
                                  .arg(day.year());
        const int rows = db.value(QStringLiteral("select count(*)") + where).toInt();
        if (rows != 1)
            return rows == 0 ? QStringLiteral("-") : QStringLiteral("%1 rows").arg(rows);
        return db.value(QStringLiteral("select d%1").arg(day.day()) + where).toString();
    }
    int lastId() const { return db.value(QStringLiteral("select max(id) from accounts_dep.fatigue")).toInt(); }
    // Record id as a list shows it now, for its dialog's change.
    Change shown(int id) const
    {
        const QString row = QStringLiteral(" from accounts_dep.fatigue where id=%1").arg(id);
        const auto v = [&](const char *column) { return db.value(QStringLiteral("select %1").arg(QLatin1String(column)) + row); };
        return {id, {{v("id_p").toInt(), v("id_o").toInt(), v("i_night").toInt(), v("id_nom").toLongLong()}, v("d_date").toDate()}};
    }

    // A workstation: a connection of its own, doing `steps` steps.
    class Station : public QThread
    {
    public:
        Station(const TestMaintenanceCore *t, QString name, int steps, std::function<void(const QString &, int)> step)
            : m_t(t), m_name(std::move(name)), m_steps(steps), m_step(std::move(step))
        {
        }
        QStringList errors;

    protected:
        void run() override
        {
            if (!Connection::open(m_name, Connection::connectionString(m_t->db.name(), TestDb::socketDir()))) {
                errors << QStringLiteral("no connection");
                return;
            }
            for (int i = 0; i < m_steps; ++i) {
                try {
                    m_step(m_name, i);
                } catch (const std::exception &e) {
                    errors << QString::fromUtf8(e.what());
                }
            }
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }

    private:
        const TestMaintenanceCore *m_t;
        QString m_name;
        int m_steps;
        std::function<void(const QString &, int)> m_step;
    };

private Q_SLOTS:
    void initTestCase()
    {
        worker = f.worker(QStringLiteral("Кузнецов Пётр Ильич"));
        other = f.worker(QStringLiteral("Орлова Анна Сергеевна"));
        castings = f.group(QStringLiteral("Литьё"));
        paint = f.group(QStringLiteral("Покраска"));
        db.openExtraConnection(QStringLiteral("elsewhere")); // another workstation
    }
    void init() { db.exec(QStringLiteral("delete from accounts_dep.fatigue; delete from accounts_dep.h_tabel; delete from accounts_dep.smena")); }

    void prices_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("holiday");
        QTest::addColumn<bool>("night");
        QTest::addColumn<QString>("price");
        QTest::newRow("weekday") << "100" << false << false << "100";
        QTest::newRow("day off") << "100" << true << false << "200";
        QTest::newRow("night") << "100" << false << true << "120";
        QTest::newRow("day off at night") << "100" << true << true << "240";
        QTest::newRow("no binary error") << "0.1" << false << true << "0.12";
        QTest::newRow("four decimals") << "123.4567" << true << true << "296.29608";
        QTest::newRow("price record as numeric text") << "85.500000" << false << true << "102.6";
    }
    void prices()
    {
        QFETCH(QString, base);
        QFETCH(bool, holiday);
        QFETCH(bool, night);
        QFETCH(QString, price);
        QCOMPARE(priceText(base, holiday, night), price);
    }

    // The hour's price is kept as the save computed it: 8 night hours at a
    // base of 100.0047 are 960.05 in the record's and the timesheet's amount
    // (120.00564 an hour), not the 960.04 of a price cut to 4 decimals. A
    // day-off record of the same base beside it fits 4 decimals and reads
    // as before.
    void storedPriceKeepsItsDigits()
    {
        Record night = record(8, castings, 1);
        night.basePrice = QStringLiteral("100.0047");
        save(night, std::nullopt);
        const int nightId = lastId();
        Record dayOff = record(8, castings, 0, kMaintenance, 0, QDate(2026, 12, 12));
        dayOff.basePrice = QStringLiteral("100.0047");
        dayOff.holiday = true;
        save(dayOff, std::nullopt);
        const int dayOffId = lastId();
        const auto stored = [this](int id, const QString &column) {
            return db.value(QStringLiteral("select %1 from accounts_dep.fatigue where id=%2").arg(column).arg(id)).toString();
        };
        QCOMPARE(stored(nightId, QStringLiteral("round(cnt*price, 2)")), QStringLiteral("960.05"));
        Dataset sheet;
        sheet.setSql(Timesheets::sheetSql(Timesheets::Variant::Maintenance));
        Timesheets::bindSheet(sheet, Timesheets::Variant::Maintenance, MonthRange(2026, 12));
        sheet.open();
        QCOMPARE(sheet.recordCount(), 2);
        QStringList amounts; // by night flag
        for (int row = 1; row <= sheet.recordCount(); ++row) {
            sheet.setRecNo(row);
            amounts << sheet.text(QStringLiteral("s_night")) + QLatin1Char(' ') + sheet.text(QStringLiteral("f_price"));
        }
        amounts.sort();
        QCOMPARE(amounts, (QStringList{QStringLiteral("дн. 1600.08"), QStringLiteral("ноч. 960.05")}));
        QCOMPARE(stored(nightId, QStringLiteral("price")), QStringLiteral("120.00564"));
        QCOMPARE(stored(dayOffId, QStringLiteral("price")), QStringLiteral("200.0094"));
    }

    void hoursTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("hours"); // 0: refused
        QTest::newRow("ordinary") << "8" << 8;
        QTest::newRow("a whole day") << "24" << 24;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("more than a day") << "25" << 0;
        QTest::newRow("huge") << "99999999999999" << 0;
        QTest::newRow("letters") << "8ч" << 0;
        QTest::newRow("negative") << "-3" << 0;
    }
    void hoursTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, hours);
        if (hours) {
            QCOMPARE(checkHours(typed), hours);
            return;
        }
        try {
            checkHours(typed);
            QFAIL("accepted");
        } catch (const UserError &e) {
            QVERIFY(!e.message().isEmpty());
        }
    }

    // Numbers longer than 64 bits hold, or than an int, are too many hours,
    // never 0 hours nor what is left of them after an overflow; leading
    // zeros do not count.
    void hoursPastTheirColumn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("hours"); // 0: refused as too many
        QTest::newRow("19 digits") << "9999999999999999999" << 0;
        QTest::newRow("8 past 64 bits") << "18446744073709551624" << 0;
        QTest::newRow("8 past 32 bits") << "4294967304" << 0;
        QTest::newRow("zeros before a whole day") << "0000000000000000000024" << 24;
    }
    void hoursPastTheirColumn()
    {
        QFETCH(QString, typed);
        QFETCH(int, hours);
        QString refused;
        try {
            QCOMPARE(checkHours(typed), hours);
        } catch (const UserError &e) {
            refused = e.message();
        }
        QCOMPARE(refused, hours ? QString() : QStringLiteral("В поле «Часы» не более 24: столько часов в сутках."));
    }

    // A second record of the key on the same day adds to the same row; a
    // delete leaves the row's other days and other groups' rows alone.
    void upkeepSumsAndEmpties()
    {
        save(record(3, castings), std::nullopt);
        save(record(5, castings), std::nullopt);
        const int second = lastId();
        save(record(2, castings, 0, kMaintenance, 0, monday.addDays(1)), std::nullopt);
        save(record(4, paint), std::nullopt);
        QCOMPARE(cell(castings), QStringLiteral("8"));
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 2);
        QCOMPARE(db.value(QStringLiteral("select price from accounts_dep.fatigue where id=%1").arg(second)).toString(),
                 QStringLiteral("100.0000"));

        remove(second);
        QCOMPARE(cell(castings), QStringLiteral("3"));
        remove(db.value(QStringLiteral("select id from accounts_dep.fatigue where cnt=3")).toInt());
        QCOMPARE(cell(castings), QString());                      // empty, not 0
        QCOMPARE(cell(castings, 0, monday.addDays(1)), QStringLiteral("2")); // the next day stays
        QCOMPARE(cell(paint), QStringLiteral("4"));               // another group's row stays
        QVERIFY(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where smena<>0 or i_type not in (7777)"))
                    .toInt()
                == 0);
    }

    // A change that moves a record to another group or worker empties the
    // cell it leaves; day and night are rows of their own.
    void changeMovesTheRecord()
    {
        save(record(6, castings), std::nullopt);
        const int id = lastId();
        save(record(6, castings, 1), std::nullopt); // a night record of the same group
        save(record(7, paint), shown(id));
        QCOMPARE(cell(castings), QString());
        QCOMPARE(cell(paint), QStringLiteral("7"));
        QCOMPARE(cell(castings, 1), QStringLiteral("6"));
        Record moved = record(7, paint, 0, kAveragePiecework, other);
        save(moved, shown(id));
        QCOMPARE(cell(paint), QString());
        QCOMPARE(cell(paint, 0, {}, kAveragePiecework, other), QStringLiteral("7"));
        // The record keeps its own day whatever date the list shows.
        moved.date = monday.addDays(3);
        save(moved, shown(id));
        QCOMPARE(db.value(QStringLiteral("select d_date from accounts_dep.fatigue where id=%1").arg(id)).toDate(), monday);
    }

    // A record deleted on another workstation: nothing is written.
    void vanishedRecord()
    {
        save(record(6, castings), std::nullopt);
        const int id = lastId();
        const Change opened = shown(id);
        db.exec(QStringLiteral("delete from accounts_dep.fatigue where id=%1").arg(id));
        QVERIFY_THROWS_EXCEPTION(UserError, save(record(2, paint), opened));
        QVERIFY_THROWS_EXCEPTION(UserError, remove(id));
        QCOMPARE(cell(paint), QStringLiteral("-"));
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.fatigue")).toInt(), 0);
    }

    // A failure after the record is written takes the record back with it.
    void atomic()
    {
        db.exec(QStringLiteral("create function accounts_dep.refuse() returns trigger language plpgsql as "
                               "$$ begin raise exception 'отказ'; end $$; "
                               "create trigger refuse before insert on accounts_dep.h_tabel "
                               "for each row execute function accounts_dep.refuse()"));
        QVERIFY_THROWS_EXCEPTION(DbError, save(record(5, castings), std::nullopt));
        db.exec(QStringLiteral("drop trigger refuse on accounts_dep.h_tabel; drop function accounts_dep.refuse()"));
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.fatigue")).toInt(), 0);
    }

    // A save waits for a workstation that holds the worker's month, and
    // gives up with the Russian sentence when it holds on too long.
    void busyWorkerMonth()
    {
        const QString holder = db.openExtraConnection(QStringLiteral("holder"));
        db.exec(QStringLiteral("begin; select pg_advisory_xact_lock(%1, %2)")
                    .arg(worker)
                    .arg(HoursSheet::monthKey(monday.year(), monday.month())),
                holder);
        db.exec(QStringLiteral("set lock_timeout = '200ms'"));
        try {
            save(record(5, castings), std::nullopt);
            QFAIL("saved past the lock");
        } catch (const UserError &e) {
            QCOMPARE(e.message(), HoursSheet::kWorkerMonthBusy);
        }
        db.exec(QStringLiteral("rollback"), holder);
        db.exec(QStringLiteral("reset lock_timeout"));
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.fatigue")).toInt(), 0);
    }

    // A change keeps the record's own day, whatever date its list shows: it
    // locks the months of that day, of the worker the record leaves and of
    // the worker it goes to, and not the month of the list's date.
    void changeLocksTheMonthOfTheRecordsDay_data()
    {
        QTest::addColumn<bool>("toOther");  // whose month another workstation holds: the new worker's or the old one's
        QTest::addColumn<int>("month");     // of that lock
        QTest::addColumn<bool>("saved");
        QTest::newRow("new worker, the record's month") << true << 12 << false;
        QTest::newRow("old worker, the record's month") << false << 12 << false;
        QTest::newRow("new worker, the list's month") << true << 11 << true;
    }
    void changeLocksTheMonthOfTheRecordsDay()
    {
        QFETCH(bool, toOther);
        QFETCH(int, month);
        QFETCH(bool, saved);
        save(record(6, castings), std::nullopt);
        const int id = lastId();
        // The worker it goes to has hours on the same day of the month before.
        const QDate november(2026, 11, monday.day());
        save(record(3, castings, 0, kMaintenance, other, november), std::nullopt);
        const QString sheetBefore = db.value(QStringLiteral("select string_agg(h::text, ';' order by id) from accounts_dep.h_tabel h")).toString();

        const QString holder = db.openExtraConnection(QStringLiteral("holder"));
        db.exec(QStringLiteral("begin; select pg_advisory_xact_lock(%1, %2)").arg(toOther ? other : worker).arg(2026 * 100 + month),
                holder);
        db.exec(QStringLiteral("set lock_timeout = '200ms'"));
        // The list shows a day of November when the change is saved.
        QString error;
        try {
            save(record(6, castings, 0, kMaintenance, other, november), shown(id));
        } catch (const UserError &e) {
            error = e.message();
        }
        db.exec(QStringLiteral("rollback"), holder);
        db.exec(QStringLiteral("reset lock_timeout"));

        if (!saved) {
            QCOMPARE(error, HoursSheet::kWorkerMonthBusy);
            QCOMPARE(db.value(QStringLiteral("select id_p from accounts_dep.fatigue where id=%1").arg(id)).toInt(), worker);
            QCOMPARE(db.value(QStringLiteral("select string_agg(h::text, ';' order by id) from accounts_dep.h_tabel h")).toString(),
                     sheetBefore);
            return;
        }
        QCOMPARE(error, QString());
        QCOMPARE(db.value(QStringLiteral("select d_date from accounts_dep.fatigue where id=%1").arg(id)).toDate(), monday);
        QCOMPARE(cell(castings), QString());                                   // left
        QCOMPARE(cell(castings, 0, {}, kMaintenance, other), QStringLiteral("6")); // arrived, on its own day
        QCOMPARE(cell(castings, 0, november, kMaintenance, other), QStringLiteral("3"));
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 3);
    }

    // A record that another workstation moved or deleted while its dialog
    // was open here: the save says so and writes nothing over it.
    void changeOfARecordChangedElsewhere_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("message");
        QTest::newRow("moved to another group") << "group" << kRecordMoved;
        QTest::newRow("moved to another worker") << "worker" << kRecordMoved;
        QTest::newRow("moved at night") << "night" << kRecordMoved;
        QTest::newRow("deleted") << "delete" << kRecordGone;
        QTest::newRow("moved while this save waits") << "moving" << kRecordMoved;
    }
    void changeOfARecordChangedElsewhere()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, message);
        save(record(6, castings), std::nullopt);
        const int id = lastId();
        save(record(2, castings, 0, kMaintenance, 0, monday.addDays(1)), std::nullopt); // the next day
        const Change opened = shown(id);

        const QString station = QStringLiteral("elsewhere");
        QString error;
        const Record mine = record(9, castings);
        if (elsewhere == QLatin1String("moving")) {
            // The other workstation holds the record while this save starts.
            db.exec(QStringLiteral("begin"), station);
            db.exec(QStringLiteral("update accounts_dep.fatigue set id_nom=%1 where id=%2").arg(paint).arg(id), station);
            Workstation here(db, QStringLiteral("here"), [&](const QString &c) { save(mine, opened, c); });
            here.start();
            QVERIFY(!here.wait(500));
            db.exec(QStringLiteral("commit"), station);
            QVERIFY(here.wait(30000));
            error = here.errors.value(0);
        } else {
            if (elsewhere == QLatin1String("group"))
                save(record(6, paint), opened, station);
            else if (elsewhere == QLatin1String("worker"))
                save(record(6, castings, 0, kMaintenance, other), opened, station);
            else if (elsewhere == QLatin1String("night"))
                db.exec(QStringLiteral("update accounts_dep.fatigue set i_night=1 where id=%1").arg(id), station);
            else
                remove(id, station);
            const QString recordBefore = db.value(QStringLiteral("select f::text from accounts_dep.fatigue f where id=%1").arg(id)).toString();
            const QString sheetBefore = db.value(QStringLiteral("select string_agg(h::text, ';' order by id) from accounts_dep.h_tabel h")).toString();
            try {
                save(mine, opened);
            } catch (const UserError &e) {
                error = e.message();
            }
            QCOMPARE(db.value(QStringLiteral("select f::text from accounts_dep.fatigue f where id=%1").arg(id)).toString(),
                     recordBefore);
            QCOMPARE(db.value(QStringLiteral("select string_agg(h::text, ';' order by id) from accounts_dep.h_tabel h")).toString(),
                     sheetBefore);
        }
        QCOMPARE(error, message);
        QVERIFY(db.value(QStringLiteral("select count(*) from accounts_dep.fatigue where cnt=9")).toInt() == 0);
        QCOMPARE(cell(castings, 0, monday.addDays(1)), QStringLiteral("2"));
    }

    // Three workstations at once: one keeps maintenance records, one shift
    // positions, one rebuilds the month again and again. Afterwards every
    // cell is its records' sum and no key has a second row: the hours sheet
    // is exactly what a rebuild of the month makes of the records.
    void maintenanceShiftAndRebuildAtOnce()
    {
        const int product = f.product(QStringLiteral("РМ-7"), castings);
        const int op = f.operation(product, f.kind(QStringLiteral("Резка")), 0, {10});
        const MonthRange december(2026, 12);
        static constexpr int kSteps = 80;
        Station keeper(this, QStringLiteral("keeper"), kSteps, [&](const QString &c, int i) {
            save(record(1 + i % 4, i % 2 ? castings : paint, i % 3 == 0, kMaintenance, i % 2 ? worker : other,
                        QDate(2026, 12, 1 + i % 6)),
                 std::nullopt, c);
        });
        Station foreman(this, QStringLiteral("foreman"), kSteps, [&](const QString &c, int i) {
            ShiftEntry::Position p;
            p.workerId = i % 2 ? worker : other;
            p.productId = product;
            p.operationId = op;
            p.unitPrice = 10;
            p.quantity = QStringLiteral("2");
            p.defects = QStringLiteral("0");
            p.hours = QString::number(1 + i % 5);
            p.colour = i;
            p.date = QDate(2026, 12, 1 + i % 6);
            ShiftEntry::save(p, std::nullopt, QDate(2026, 12, 31), c);
        });
        // A key of either kind with a second row of the month.
        const auto duplicates = [this] {
            return db.value(QStringLiteral("select count(*) from (select 1 from accounts_dep.h_tabel where month=12 and "
                                           "year=2026 group by w_id, smena, i_type, i_night, id_nom having count(*) > 1) d"))
                .toInt();
        };
        keeper.start();
        foreman.start();
        // The payroll office rebuilds the month again and again while they work.
        int rebuilds = 0, worst = 0;
        while (!keeper.isFinished() || !foreman.isFinished()) {
            HoursRebuild::rebuild(rebuilds % 2 ? HoursRebuild::Kind::Shifts : HoursRebuild::Kind::Maintenance, december);
            ++rebuilds;
            worst = std::max(worst, duplicates());
        }
        keeper.wait();
        foreman.wait();
        QVERIFY(rebuilds > 1);
        QCOMPARE(worst, 0);
        QCOMPARE(keeper.errors + foreman.errors, QStringList());
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.fatigue")).toInt(), kSteps);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(), kSteps);

        QStringList days;
        for (int d = 1; d <= 31; ++d)
            days << QStringLiteral("d%1").arg(d);
        const QString sheet = QStringLiteral(
                                  "select string_agg(row(w_id, month, year, smena, i_type, i_night, id_nom, %1)::text, ';' "
                                  "order by w_id, smena, i_type, i_night, id_nom) from accounts_dep.h_tabel")
                                  .arg(days.join(QStringLiteral(", ")));
        const QString kept = db.value(sheet).toString();
        HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, december);
        HoursRebuild::rebuild(HoursRebuild::Kind::Maintenance, december);
        QCOMPARE(kept, db.value(sheet).toString());
        QVERIFY(!kept.isEmpty());
    }

    // Average piecework of December: the period runs to 1 January of the next
    // year; each record keeps its own surcharges; nothing else changes.
    void recalculationForDecember()
    {
        const int group = castings;
        const int product = f.product(QStringLiteral("КР-1"), group);
        const int kind = f.kind(QStringLiteral("Сборка"));
        const int op = f.operation(product, kind, 0, {10});
        // December: (10-0)*10 + (5-1)*20 on 8 + 8 hours; January is outside.
        f.position({worker, product, op, QDate(2026, 12, 1), 1, 10, 10, 0, 8});
        f.position({worker, product, op, QDate(2026, 12, 31), 1, 20, 5, 1, 8});
        f.position({worker, product, op, QDate(2027, 1, 1), 1, 1000, 10, 0, 8});
        save(record(4, group, 0, kAveragePiecework, 0, QDate(2026, 12, 7)), std::nullopt);
        const int plain = lastId();
        Record extra = record(4, group, 1, kAveragePiecework, 0, QDate(2026, 12, 12));
        extra.holiday = true;
        save(extra, std::nullopt);
        const int both = lastId();
        save(record(4, group, 0, kAveragePiecework, other, QDate(2026, 12, 8)), std::nullopt); // no positions
        const int idle = lastId();
        save(record(4, group, 0, kMaintenance, 0, QDate(2026, 12, 9)), std::nullopt);
        const int maintenance = lastId();
        save(record(4, group, 0, kAveragePiecework, 0, QDate(2026, 11, 30)), std::nullopt);
        const int november = lastId();
        const QString hoursBefore = db.value(QStringLiteral("select string_agg(h::text, ';' order by id) from accounts_dep.h_tabel h")).toString();

        QCOMPARE(recalculateAveragePiecework(12, 2026), 3);
        const auto price = [&](int id) {
            return db.value(QStringLiteral("select price from accounts_dep.fatigue where id=%1").arg(id)).toString();
        };
        QCOMPARE(price(plain), QStringLiteral("11.2500"));  // 180 / 16
        QCOMPARE(price(both), QStringLiteral("24.7500"));   // 180 * 2.2 / 16
        QCOMPARE(price(idle), QStringLiteral("0.0000"));
        QCOMPARE(price(maintenance), QStringLiteral("100.0000"));
        QCOMPARE(price(november), QStringLiteral("100.0000"));
        QCOMPARE(db.value(QStringLiteral("select string_agg(h::text, ';' order by id) from accounts_dep.h_tabel h")).toString(),
                 hoursBefore);
    }

    // A month's piecework past 10^8 in a single hour, as a client that
    // checks nothing may write it, still gives its average-piecework price.
    void recalculationPastAHundredMillion()
    {
        const int product = f.product(QStringLiteral("КР-9"), castings);
        const int op = f.operation(product, f.kind(QStringLiteral("Гибка")), 0, {150});
        f.position({worker, product, op, QDate(2027, 3, 2), 1, 150, 1000000, 0, 1}); // 150 000 000 in one hour
        const int id = f.record({worker, kAveragePiecework, castings, QDate(2027, 3, 9), 4});
        QCOMPARE(recalculateAveragePiecework(3, 2027), 1);
        QVERIFY(db.value(QStringLiteral("select price = 150000000 from accounts_dep.fatigue where id=%1").arg(id)).toBool());
    }

    // Two workstations saving records of one new key at the same moment
    // make one row whose cells are the sums.
    void twoWorkstations()
    {
        const auto saving = [this](int from) {
            return [this, from](const QString &c, int i) {
                save(record(1 + (from + i) % 3, castings, 0, kMaintenance, 0, QDate(2026, 12, 1 + (from + i) % 10)),
                     std::nullopt, c);
            };
        };
        Station a(this, QStringLiteral("copy_a"), 20, saving(0)), b(this, QStringLiteral("copy_b"), 20, saving(20));
        a.start();
        b.start();
        a.wait();
        b.wait();
        QCOMPARE(a.errors + b.errors, QStringList());
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 1);
        for (int d = 1; d <= 10; ++d) {
            const QDate day(2026, 12, d);
            QCOMPARE(cell(castings, 0, day),
                     db.value(QStringLiteral("select sum(cnt) from accounts_dep.fatigue where d_date='%1'")
                                  .arg(day.toString(Qt::ISODate)))
                         .toString());
        }
    }
};

QTEST_GUILESS_MAIN(TestMaintenanceCore)
#include "tst_maintenance_core.moc"
