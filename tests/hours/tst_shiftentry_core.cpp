#include "dataset.h"
#include "dberror.h"
#include "factory.h"
#include "shiftentry.h"
#include "testdb.h"

#include <QTest>

#include <algorithm>

// The save of a shift position without its dialog: each limit takes its
// maximum and refuses what lies beyond, numbers too long for 64 bits
// included; and a save keeps the one hours-sheet cell of its worker, shift
// and day, whatever rows of the worker's other shifts, years and kinds stand
// beside it.
class TestShiftEntryCore : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("shiftentry_core")};
    Factory f{db};
    int worker = 0, other = 0, product = 0, operation = 0;
    const QDate monday{2026, 12, 7};

    ShiftEntry::Position position(const QString &quantity, const QString &hours, double price = 10) const
    {
        ShiftEntry::Position p;
        p.workerId = worker;
        p.productId = product;
        p.operationId = operation;
        p.unitPrice = price;
        p.quantity = quantity;
        p.defects = QStringLiteral("0");
        p.hours = hours;
        p.date = monday;
        p.shift = 1;
        return p;
    }

    int positions() const { return db.value(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(); }

    // Every row of the hours sheet as text, without its id, sorted.
    QStringList sheet() const
    {
        Dataset rows(QStringLiteral("select concat_ws('|', w_id, month, year, smena, i_type, i_night, id_nom, "
                                    "array_to_string(array[d1, d2, d3, d4, d5, d6, d7, d8, d9, d10, d11, d12, d13, d14, "
                                    "d15, d16, d17, d18, d19, d20, d21, d22, d23, d24, d25, d26, d27, d28, d29, d30, "
                                    "d31], ' ', '-')) from accounts_dep.h_tabel"));
        rows.open();
        QStringList out;
        for (int r = 0; r < rows.recordCount(); ++r)
            out << rows.valueAt(r, 0).toString();
        out.sort();
        return out;
    }

    QVariant cell(int day, int shift = 1) const
    {
        return db.value(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=%2 and smena=%3 and month=12 "
                                       "and year=2026")
                            .arg(day)
                            .arg(worker)
                            .arg(shift));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const int g = f.group(QStringLiteral("Шкафы"));
        product = f.product(QStringLiteral("ШМ-30"), g);
        operation = f.operation(product, f.kind(QStringLiteral("Сварка")), 0, {10});
        worker = f.worker(QStringLiteral("Сидоров Семён Семёнович"));
        other = f.worker(QStringLiteral("Тихонов Тимофей"));
    }

    void init() { db.exec(QStringLiteral("delete from accounts_dep.smena; delete from accounts_dep.h_tabel")); }

    // What the save takes and what it refuses before anything is written:
    // every maximum (the amount's too), the value past it, and numbers of 19
    // digits and more, which 64 bits do not hold and which must never be read
    // as 0 or as what is left of them after an overflow.
    void limits_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("defects");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<int>("colour");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("message"); // empty: saved
        const QString quantity = QStringLiteral("Слишком большое число в поле «Кол-во»: не более 1000000.");
        const QString defects = QStringLiteral("Слишком большое число в поле «Брак»: не более 32767.");
        const QString hours = QStringLiteral("Слишком большое число в поле «Время»: не более 24.");
        QTest::newRow("every maximum, the amount at its limit")
            << "1000000" << "32767" << "24" << 2147483647 << 10.0 << "";
        QTest::newRow("leading zeros before a maximum")
            << "0000000000000000001000000" << "0" << "0000000000000000000024" << 0 << 10.0 << "";
        QTest::newRow("a million pieces at 150 р.")
            << "1000000" << "0" << "8" << 0 << 150.0 << "Сумма позиции 150 000 000,00 р. (кол-во × цена) превышает "
                                                        "10 000 000 р.: проверьте количество и цену. Позиция не записана.";
        QTest::newRow("an amount just past the limit")
            << "500000" << "0" << "8" << 0 << 20.0001 << "Сумма позиции 10 000 050,00 р. (кол-во × цена) превышает "
                                                         "10 000 000 р.: проверьте количество и цену. Позиция не записана.";
        QTest::newRow("the limit by a price of 4 decimals")
            << "400000" << "0" << "8" << 0 << 25.00004 << ""; // written as 25: 10 000 000
        QTest::newRow("quantity of 19 digits") << "9999999999999999999" << "0" << "8" << 0 << 10.0 << quantity;
        QTest::newRow("quantity that is 1 past 64 bits") << "18446744073709551617" << "0" << "8" << 0 << 10.0 << quantity;
        QTest::newRow("defects of 19 digits") << "1" << "1000000000000000000" << "8" << 0 << 10.0 << defects;
        QTest::newRow("hours that are 8 past 64 bits") << "1" << "0" << "18446744073709551624" << 0 << 10.0 << hours;
        QTest::newRow("hours that are 8 past 32 bits") << "1" << "0" << "4294967304" << 0 << 10.0 << hours;
    }
    void limits()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, defects);
        QFETCH(QString, hours);
        QFETCH(int, colour);
        QFETCH(double, price);
        QFETCH(QString, message);
        ShiftEntry::Position p = position(quantity, hours, price);
        p.defects = defects;
        p.colour = colour;
        QString refused;
        try {
            QCOMPARE(ShiftEntry::save(p, std::nullopt, monday), ShiftEntry::Outcome::Saved);
        } catch (const UserError &e) {
            refused = e.message();
        } catch (const DbError &e) {
            refused = e.message(); // what the server refused, never the program's sentence
        }
        QCOMPARE(refused, message);
        if (!message.isEmpty()) {
            QCOMPARE(positions(), 0);
            QVERIFY(sheet().isEmpty());
            return;
        }
        // Written as typed, the hours in the day's cell.
        QCOMPARE(db.value(QStringLiteral("select concat_ws('|', kol_vo, brak, time, color) from accounts_dep.smena"))
                     .toString(),
                 QStringLiteral("%1|%2|%3|%4")
                     .arg(quantity.toLongLong())
                     .arg(defects.toLongLong())
                     .arg(hours.toLongLong())
                     .arg(colour));
        QCOMPARE(cell(7).toLongLong(), hours.toLongLong());
    }

    // The colour is an integer column: its largest value is taken, the next
    // one refused.
    void colourPastInteger()
    {
        QCOMPARE(ShiftEntry::checkNumbers(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"),
                                          QStringLiteral("2147483647")),
                 2147483647);
        for (const QString &colour : {QStringLiteral("2147483648"), QStringLiteral("99999999999999999999999")}) {
            QString refused;
            try {
                ShiftEntry::checkNumbers(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"), colour);
            } catch (const UserError &e) {
                refused = e.message();
            }
            QCOMPARE(refused, QStringLiteral("Слишком большое число в поле «Цвет»: не более 2147483647."));
        }
    }

    // A save, a second save and a delete of shift 2 on the 7th write only the
    // worker's shift-2 row of December 2026. Beside it stand the same
    // worker's rows of the shifts before and after, of the same month a year
    // before, of the month before and of maintenance work, and another
    // worker's row, each with positions behind it on a day that differs in
    // one key only.
    void upkeepKeepsToItsCell()
    {
        using P = Factory::Position;
        f.position(P{worker, product, operation, monday, 1, 10, 1, 0, 6});                // the shift before
        f.position(P{worker, product, operation, monday, 3, 10, 1, 0, 9});                // the shift after
        f.position(P{worker, product, operation, monday.addYears(-1), 2, 10, 1, 0, 3});   // a year before
        f.position(P{worker, product, operation, monday.addMonths(-1), 2, 10, 1, 0, 1});  // the month before
        f.position(P{other, product, operation, monday, 2, 10, 1, 0, 4});                 // another worker
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, i_type, month, year, d7) values "
                               "(%1, 1, 0, 12, 2026, 6), (%1, 3, 0, 12, 2026, 9), (%1, 2, 0, 12, 2025, 3), "
                               "(%1, 2, 0, 11, 2026, 1), (%2, 2, 0, 12, 2026, 4), (%1, 0, 7777, 12, 2026, 2)")
                    .arg(worker)
                    .arg(other));
        const QStringList neighbours = sheet();
        const auto own = [&] {
            QStringList rows = sheet();
            for (const QString &row : neighbours)
                rows.removeOne(row);
            return rows;
        };
        const auto untouched = [&] {
            const QStringList rows = sheet();
            return std::all_of(neighbours.begin(), neighbours.end(), [&](const QString &r) { return rows.contains(r); });
        };
        ShiftEntry::Position first = position(QStringLiteral("3"), QStringLiteral("5"));
        first.shift = 2;
        ShiftEntry::Position second = first;
        second.hours = QStringLiteral("2");
        second.colour = 1;

        QCOMPARE(ShiftEntry::save(first, std::nullopt, monday), ShiftEntry::Outcome::Saved);
        const int firstId = db.value(QStringLiteral("select max(id) from accounts_dep.smena")).toInt();
        QVERIFY(untouched());
        QCOMPARE(own().size(), 1);
        QCOMPARE(cell(7, 2).toInt(), 5);

        QCOMPARE(ShiftEntry::save(second, std::nullopt, monday), ShiftEntry::Outcome::Saved);
        QVERIFY(untouched());
        QCOMPARE(own().size(), 1);
        QCOMPARE(cell(7, 2).toInt(), 7);

        QVERIFY(ShiftEntry::remove(firstId));
        QVERIFY(untouched());
        QCOMPARE(own().size(), 1);
        QCOMPARE(cell(7, 2).toInt(), 2);
        QCOMPARE(sheet().size(), neighbours.size() + 1);
    }
};

QTEST_GUILESS_MAIN(TestShiftEntryCore)
#include "tst_shiftentry_core.moc"
