/*
 * Drives the shift-entry dialog Form11 the way the day sheet Form1 opens it, answering each modal
 * dialog through Modal::Scope callbacks, and checks both the row it writes to accounts_dep.smena
 * and the hours it keeps in accounts_dep.h_tabel. Products, operations and workers are made once
 * in initTestCase. Every test then starts from empty positions and hours, freshly made windows and
 * a login, with today fixed to monday. Helpers pick the worker and the operation through their own
 * choice dialogs, type the numeric fields and read rows back as '|'-joined text, so each
 * expectation is a single string compare. Pricing and rounding are also checked directly through
 * UnitPrice, without the dialog.
 */
#include "Unit1.h"
#include "Unit11.h"
#include "Unit23.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "clock.h"
#include "dataset.h"
#include "factory.h"
#include "messages.h"
#include "modal.h"
#include "drive.h"
#include "program.h"
#include "shiftentry.h"
#include "startup.h"
#include "testdb.h"
#include "unitprice.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// The shift-entry dialog: pricing, the duplicate rule, validation, the row it
// writes and the hours sheet it keeps, driven as the day sheet drives it.
class TestShiftEntry : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("shiftentry")};
    Factory f{db};
    // cell() takes the day of the month, so monday is day 7 and tuesday day 8 of the same month.
    // Because init fixes today to monday, new dialogs and the entry stamp both show it.
    const QDate monday{2026, 12, 7};
    const QDate tuesday{2026, 12, 8};
    // Every refusal for an empty field shows this one sentence; the validation rows and the Return
    // press in keyboardRoad compare against it.
    const QString allFields = QStringLiteral("Все поля должны быть заполнены!");
    // Ids from the Factory, zero until initTestCase fills them. init clears positions and hours
    // but keeps these, so they serve every test.
    int ivanov = 0, petrov = 0;
    int shelf = 0, cabinet = 0;
    int cut = 0, paint = 0, cutCabinet = 0, night = 0, weekend = 0;
    // Operation-kind ids by name, so initTestCase can build operations from the same texts the
    // colour rule reads.
    QHash<QString, int> kinds;

    // True when the login reached the day sheet with the role typed; a
    // refused login fails the test at once (its box is answered here)
    // instead of waiting for the watchdog.
    [[nodiscard]] static bool login() { return logIntoDaySheet(QStringLiteral("7348")); }

    // Sets the shift the day sheet prices with: the radio button is checked and then its Form1
    // click handler is called by hand. shift runs from 1 to 4, and the default branch serves 4.
    void selectShift(int shift)
    {
        QRadioButton *buttons[] = {Form1->RadioButton1, Form1->RadioButton2, Form1->RadioButton3, Form1->RadioButton4};
        buttons[shift - 1]->setChecked(true);
        switch (shift) {
        case 1: Form1->RadioButton1Click(); break;
        case 2: Form1->RadioButton2Click(); break;
        case 3: Form1->RadioButton3Click(); break;
        default: Form1->RadioButton4Click(); break;
        }
    }

    // The day sheet opens the dialog; `user` plays the foreman's part in it.
    void inDialog(void (TForm1::*opener)(), const std::function<void()> &user)
    {
        // Form11's result is reset to Rejected before the foreman's part runs, so a dialog the
        // part leaves unsaved closes as rejected. Whatever result the part leaves is what the
        // opener sees; other dialogs return their own result unchanged.
        Modal::Scope scope([&](QDialog *d) {
            Form11->setResult(QDialog::Rejected);
            if (d == Form11)
                user();
            return d->result();
        });
        (Form1->*opener)();
    }

    // Hands the free pickWorker the step that opens the worker choice from the dialog, Form11's
    // Button3Click.
    void pickWorker(int id)
    {
        ::pickWorker(id, [] { Form11->Button3Click(); });
    }

    void pickOperation(int id)
    {
        // Only Form4 is answered, and only once the operation list Oper stands on the id; its
        // Button2Click then chooses it. Any other dialog, or an id not found, is rejected, so the
        // dialog's operation fields stay as they were.
        Modal::Scope scope([&](QDialog *d) {
            if (d != Form4 || !DataModule6->Oper.locate(QStringLiteral("id"), id))
                return int(QDialog::Rejected);
            Form4->Button2Click();
            return Form4->result();
        });
        // Button4 opens the choice that the scope above answers, so the scope has to exist before
        // the click.
        Form11->Button4Click();
    }

    // Fills quantity, defects, hours and colour. An empty colour leaves Edit5 blank, as operations
    // without colour need.
    void type(const QString &quantity, const QString &defects, const QString &hours, const QString &colour = {})
    {
        Form11->Edit3->setText(quantity);
        Form11->Edit4->setText(defects);
        Form11->Edit6->setText(hours);
        Form11->Edit5->setText(colour);
    }

    // One row of accounts_dep.smena as text, in the order the dialog writes it.
    QString row(int id)
    {
        // concat_ws leaves out NULL columns and their separator, so each expected string also
        // checks that none of these eighteen columns is NULL: a missing value would shift every
        // later field.
        return db.value(QStringLiteral(
                            "select concat_ws('|', w_id, i_id, o_id, cena, kol_vo, brak, to_char(data, 'DD.MM.YYYY'), "
                            "smena, color, time, to_char(vvod, 'DD.MM.YYYY HH24:MI'), ok, prize, id_doc, id_doc_item, "
                            "f_gds_qty_use, id_gds_use, id_cons_use) from accounts_dep.smena where id=%1")
                            .arg(id))
            .toString();
    }

    // The highest id stands for the newest row. Both helpers read the database directly, not the
    // day sheet's data set.
    int lastId() { return db.value(QStringLiteral("select max(id) from accounts_dep.smena")).toInt(); }
    int positions() { return db.value(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(); }

    // Hours in the h_tabel cell of that worker and shift on the given day of the test month. A
    // null QVariant means the cell is empty, as moveRecomputesBothCells checks.
    QVariant cell(int worker, int day, int shift = 1) { return f.hoursCell(worker, shift, QDate(2026, 12, day)); }

private Q_SLOTS:
    void initTestCase()
    {
        // The cut operation has three price records, 12.5, 10 and 11, and the dialog shows the
        // smallest as its base. Each of the last three kind names contains 'краска' in a different
        // letter case, which colourRule relies on.
        const int g = f.group(QStringLiteral("Стеллажи"));
        shelf = f.product(QStringLiteral("СТ-1200"), g);
        cabinet = f.product(QStringLiteral("ШМ-30"), g);
        for (const QString &name : {QStringLiteral("Резка"), QStringLiteral("Покраска"), QStringLiteral("КРАСКА эмалью"),
                                    QStringLiteral("подкраска кистью")})
            kinds.insert(name, f.kind(name));
        cut = f.operation(shelf, kinds[QStringLiteral("Резка")], 0, {12.5, 10, 11});
        paint = f.operation(shelf, kinds[QStringLiteral("Покраска")], 1, {5});
        cutCabinet = f.operation(cabinet, kinds[QStringLiteral("Резка")], 0, {7});
        night = f.operation(cabinet, kinds[QStringLiteral("КРАСКА эмалью")], 0, {3.3333});
        weekend = f.operation(cabinet, kinds[QStringLiteral("подкраска кистью")], 1, {1.2345});
        ivanov = f.worker(QStringLiteral("Иванов Иван Иванович"));
        petrov = f.worker(QStringLiteral("Петров Пётр Петрович"));
    }

    void init()
    {
        // Program state is reset and today fixed before the windows are made, and both tables are
        // emptied before the day sheet loads, so no test sees an earlier test's positions.
        Program::resetForTests();
        Clock::setTodayForTests(monday);
        db.exec(QStringLiteral("delete from accounts_dep.smena; delete from accounts_dep.h_tabel"));
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
        QVERIFY(login());
    }
    void cleanup() { Startup::destroyWindows(); }

    void unitPrice_data()
    {
        // Factors multiply the base: second shift 1, third shift 1.2, overtime 1.5, day off 2. So
        // 10 on a day off in the third shift is 10 × 2 × 1.2 = 24, 3.3333 × 1.2 = 3.99996 is
        // written 4, and 1.2345 × 2 × 1.2 = 2.9628 exactly at four places.
        QTest::addColumn<double>("base");
        QTest::addColumn<bool>("dayOff");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("written");
        QTest::newRow("first shift") << 10.0 << false << 1 << "10";
        QTest::newRow("second shift") << 12.5 << false << 2 << "12.5";
        QTest::newRow("third shift") << 10.0 << false << 3 << "12";
        QTest::newRow("overtime") << 10.0 << false << 4 << "15";
        QTest::newRow("day off") << 10.0 << true << 1 << "20";
        QTest::newRow("day off, third shift") << 10.0 << true << 3 << "24";
        QTest::newRow("day off, overtime") << 10.0 << true << 4 << "30";
        QTest::newRow("3.99996 is written 4") << 3.3333 << false << 3 << "4";
        QTest::newRow("weekend night") << 1.2345 << true << 3 << "2.9628";
    }
    void unitPrice()
    {
        QFETCH(double, base);
        QFETCH(bool, dayOff);
        QFETCH(int, shift);
        QFETCH(QString, written);
        // Both steps are checked together: withFactors multiplies, and priceText rounds to four
        // places and drops trailing zeros, which is why 10.0 reads '10'.
        QCOMPARE(UnitPrice::priceText(UnitPrice::withFactors(base, dayOff, shift)), written);
    }

    void roundingHalfToEven_data()
    {
        // Rounding is to four decimal places with ties to even, and trailing zeros and a bare
        // point are dropped. 123456.78905 ties between …7890 and …7891, keeps the even 0 and reads
        // 123456.789; 99.99995 ties between 99.9999 and 100.0000 and takes the even one, written
        // 100.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("half down to even 0") << 0.00005 << "0";
        QTest::newRow("just over half") << 0.00006 << "0.0001";
        QTest::newRow("under a unit") << 0.00009 << "0.0001";
        QTest::newRow("half up to even 2") << 0.00015 << "0.0002";
        QTest::newRow("half stays even 2") << 0.00025 << "0.0002";
        // The expected 1.0002 treats 1.00015 as an exact tie, judged on its decimal digits as
        // shown rather than its stored binary value.
        QTest::newRow("as shown, not as stored") << 1.00015 << "1.0002";
        QTest::newRow("more than half") << 1.234451 << "1.2345";
        QTest::newRow("carry") << 99.99995 << "100";
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("trailing zeros") << 123456.78905 << "123456.789";
        QTest::newRow("tiny") << 1e-9 << "0";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void roundingHalfToEven()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(UnitPrice::roundedText(value), text);
    }

    void operationPickPrices_data()
    {
        // amount is the unit price times 3 pieces, for example 12 × 3 = 36 in the third shift.
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("dayOff");
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<QString>("amount"); // 3 pieces
        QTest::newRow("first shift") << 1 << false << "10" << "30";
        QTest::newRow("third shift") << 3 << false << "12" << "36";
        QTest::newRow("overtime") << 4 << false << "15" << "45";
        QTest::newRow("day off") << 1 << true << "20" << "60";
    }
    void operationPickPrices()
    {
        QFETCH(int, shift);
        QFETCH(bool, dayOff);
        QFETCH(QString, unitPrice);
        QFETCH(QString, amount);
        // The shift and the day-off box are set on the day sheet before the dialog opens, and the
        // unit price in Edit7 follows them.
        selectShift(shift);
        Form1->CBox1->setChecked(dayOff);
        // openNew alone sets up a new position; the dialog is never shown here, so the picks run
        // directly without inDialog.
        Form11->openNew(monday);
        pickOperation(cut);
        QCOMPARE(Form11->Edit2->text(), QStringLiteral("СТ-1200; Резка; Готовая продукция"));
        QCOMPARE(Form11->ProductId, shelf);
        QCOMPARE(Form11->OperationId, cut);
        QCOMPARE(Form11->Edit8->text(), QStringLiteral("10")); // the smallest price record
        QCOMPARE(Form11->Edit7->text(), unitPrice);
        QCOMPARE(Form11->Edit3->text(), QStringLiteral("0")); // filled in by the refresh
        Form11->Edit3->setText(QStringLiteral("3"));
        // Edit6Exit recalculates Edit9 as quantity × unit price, for example 3 × 10 = 30 in the
        // first shift.
        Form11->Edit6Exit();
        QCOMPARE(Form11->Edit9->text(), amount);
        // The price boxes read the Russian way.
        Form11->UnitPrice = 10.125;
        Form11->Edit6Exit();
        QCOMPARE(Form11->Edit7->text(), QStringLiteral("10,125"));
        QCOMPARE(Form11->Edit9->text(), QStringLiteral("30,375"));
    }

    void newPositionAndTheHoursSheet()
    {
        // The Recorder collects every message box instead of showing it, so an empty list after a
        // save means the dialog refused nothing.
        Msg::Recorder boxes;
        inDialog(&TForm1::Button1Click, [&] {
            QCOMPARE(Form11->windowTitle(), QStringLiteral("Заведение новой позиции (11)"));
            // Opened by the day sheet's Button1 the dialog is in mode 1, with the day sheet's date
            // and zero defects and hours.
            QCOMPARE(Form11->DialogMode, 1);
            QCOMPARE(Form11->DTimeP->date(), monday);
            QCOMPARE(Form11->Edit4->text(), QStringLiteral("0"));
            QCOMPARE(Form11->Edit6->text(), QStringLiteral("0"));
            pickWorker(ivanov);
            QCOMPARE(Form11->Edit1->text(), QStringLiteral("Иванов Иван Иванович"));
            pickOperation(cut);
            type(QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("5"));
            Form11->Button1Click();
        });
        QVERIFY(boxes.boxes.isEmpty());
        const int first = lastId();
        // Fields in row() order: price 10 is the smallest record in the first shift, colour 0 for
        // a cut, the entry stamp is today at 00:00 because the clock is fixed to a date, the mark
        // is 'no', and the bonus and all links are 0.
        QCOMPARE(row(first), QStringLiteral("%1|%2|%3|10|12|1|07.12.2026|1|0|5|07.12.2026 00:00|no|0|0|0|0|0|0")
                                 .arg(ivanov)
                                 .arg(shelf)
                                 .arg(cut));
        QVERIFY(Form11->Edit1->text().isEmpty()); // a saved dialog starts empty
        // The day sheet's Smena1 already holds the new row once the dialog has saved.
        QCOMPARE(DataModule6->Smena1.recordCount(), 1);
        // The month's row is created with only that day.
        QCOMPARE(cell(ivanov, 7).toInt(), 5);
        // The new month row has type 0, night 0 and exactly one of its 31 day columns set.
        QCOMPARE(db.value(QStringLiteral("select concat_ws('|', i_type, i_night, num_nonnulls(d1, d2, d3, d4, d5, d6, d7, "
                                         "d8, d9, d10, d11, d12, d13, d14, d15, d16, d17, d18, d19, d20, d21, d22, d23, "
                                         "d24, d25, d26, d27, d28, d29, d30, d31)) from accounts_dep.h_tabel"))
                     .toString(),
                 QStringLiteral("0|0|1"));

        // A second position of the same day: the cell holds both.
        inDialog(&TForm1::Button1Click, [&] {
            pickWorker(ivanov);
            pickOperation(paint);
            type(QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("1017"));
            Form11->Button1Click();
        });
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(positions(), 2);
        // 5 + 3 = 8 hours in one cell, and still one h_tabel row: the second save adds to the
        // month row rather than making another.
        QCOMPARE(cell(ivanov, 7).toInt(), 8);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 1);
        QCOMPARE(db.value(QStringLiteral("select color from accounts_dep.smena where o_id=%1").arg(paint)).toInt(), 1017);
    }

    void duplicateRules()
    {
        using P = Factory::Position;
        Msg::Recorder boxes;
        const auto saveNew = [&](int operation, const QString &colour) {
            inDialog(&TForm1::Button1Click, [&] {
                pickWorker(ivanov);
                pickOperation(operation);
                type(QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("2"), colour);
                Form11->Button1Click();
            });
        };
        // Position fields go worker, product, operation, date, shift, price, quantity, defects,
        // hours, as the row read back further down shows.
        const int existing = f.position(P{ivanov, shelf, cut, monday, 1, 10, 3, 0, 2});
        // saveNew types the same quantity, defects and hours as the stored row and no colour, so
        // this save differs from it in nothing and is refused.
        saveNew(cut, {});
        QCOMPARE(boxes.texts(), QStringList{ShiftEntry::kDuplicateMessage});
        QCOMPARE(boxes.boxes.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(Form11->Edit3->text(), QStringLiteral("3")); // the dialog stays open with the input
        // Still one row: the refused save wrote nothing.
        QCOMPARE(positions(), 1);

        // The colour tells positions apart.
        boxes.clear();
        // Colours 1 and 2 make two paint rows. A second 2 matches one of them and is refused,
        // leaving three rows with the stored one.
        saveNew(paint, QStringLiteral("1"));
        saveNew(paint, QStringLiteral("2"));
        QVERIFY(boxes.boxes.isEmpty());
        saveNew(paint, QStringLiteral("2"));
        QCOMPARE(boxes.texts(), QStringList{ShiftEntry::kDuplicateMessage});
        QCOMPARE(positions(), 3);

        // A change that touches nothing passes (its own row is left out) and
        // rewrites the row: today's date, no bonus, no links, the mark kept.
        db.exec(QStringLiteral("update accounts_dep.smena set ok='ok', prize=7, id_doc=5, id_doc_item=6, f_gds_qty_use=1.5, "
                               "id_gds_use=8, id_cons_use=9, vvod='01.01.2020' where id=%1")
                    .arg(existing));
        // Button8Click is pressed before each locate on rows made directly in the database, so
        // Smena1 holds them when Button2 opens the selected one.
        Form1->Button8Click();
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), existing));
        const int rowNumber = DataModule6->Smena1.recNo();
        boxes.clear();
        inDialog(&TForm1::Button2Click, [&] {
            QCOMPARE(Form11->windowTitle(), QStringLiteral("Изменение данных о позиции (11)"));
            QCOMPARE(Form11->Edit7->text(), QStringLiteral("10"));
            // The change dialog recalculates from the stored price: 3 × 10 = 30.
            QCOMPARE(Form11->Edit9->text(), QStringLiteral("30"));
            Form11->Button1Click();
        });
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(row(existing), QStringLiteral("%1|%2|%3|10|3|0|07.12.2026|1|0|2|07.12.2026 00:00|ok|0|0|0|0|0|0")
                                    .arg(ivanov)
                                    .arg(shelf)
                                    .arg(cut));
        // After the rewrite the day sheet stays on the same record number.
        QCOMPARE(DataModule6->Smena1.recNo(), rowNumber);

        // A change into another position's place is refused.
        const int other = f.position(P{ivanov, cabinet, cutCabinet, monday, 1, 7, 1, 0, 1});
        Form1->Button8Click();
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), other));
        inDialog(&TForm1::Button2Click, [&] {
            pickOperation(cut);
            Form11->Button1Click();
        });
        QCOMPARE(boxes.texts(), QStringList{ShiftEntry::kDuplicateMessage});
        // The refused change leaves the stored operation as it was.
        QCOMPARE(db.value(QStringLiteral("select o_id from accounts_dep.smena where id=%1").arg(other)).toInt(), cutCabinet);

        // A copy is filled like a change; unchanged it is a duplicate, on
        // another day it is a new position.
        boxes.clear();
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), existing));
        // N21Click opens a copy of the selected row in mode 3. The worker shows as surname and
        // initials, unlike the full name a pick shows.
        inDialog(&TForm1::N21Click, [&] {
            QCOMPARE(Form11->DialogMode, 3);
            QCOMPARE(Form11->windowTitle(), QStringLiteral("Изменение данных о позиции (11)"));
            QCOMPARE(Form11->Edit1->text(), QStringLiteral("Иванов И.И."));
            QCOMPARE(Form11->Edit2->text(), QStringLiteral("СТ-1200; Резка; Готовая продукция"));
            Form11->Button1Click();
            // Unchanged, the copy matches existing and is refused while the dialog stays open;
            // moving its date to tuesday then makes it a new position.
            QCOMPARE(boxes.texts(), QStringList{ShiftEntry::kDuplicateMessage});
            Form11->DTimeP->setDate(tuesday);
            Form11->Button1Click();
        });
        // Once the dialog has closed, its mode is back to 0.
        QCOMPARE(Form11->DialogMode, 0);
        // The copy takes tuesday as its day but today's entry stamp and the mark 'no', while the
        // original keeps 'ok'.
        QCOMPARE(row(lastId()), QStringLiteral("%1|%2|%3|10|3|0|08.12.2026|1|0|2|07.12.2026 00:00|no|0|0|0|0|0|0")
                                    .arg(ivanov)
                                    .arg(shelf)
                                    .arg(cut));
        QCOMPARE(db.value(QStringLiteral("select ok from accounts_dep.smena where id=%1").arg(existing)).toString(),
                 QStringLiteral("ok"));
        // The copy's 2 hours land in day 8.
        QCOMPARE(cell(ivanov, 8).toInt(), 2);
    }

    void validation_data()
    {
        // Each row leaves one thing wrong and names the one box expected. A lone space counts as
        // an empty defects field. The limits are 32767 for defects, 24 for hours, 2147483647 for
        // colour and 1000000 for quantity, and a value too large for an integer, such as
        // 2147483648 hours, is reported against the same limit.
        QTest::addColumn<bool>("worker");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("defects");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("message");
        const QString all = allFields;
        QTest::newRow("no worker") << false << "cut" << "1" << "0" << "1" << "" << all;
        QTest::newRow("no operation") << true << "" << "1" << "0" << "1" << "" << all;
        QTest::newRow("no quantity") << true << "cut" << "" << "0" << "1" << "" << all;
        QTest::newRow("no defects") << true << "cut" << "1" << " " << "1" << "" << all;
        QTest::newRow("no hours") << true << "cut" << "1" << "0" << "" << "" << all;
        // paint needs a colour, so without one the entry counts as incomplete rather than as too
        // large.
        QTest::newRow("paint without colour") << true << "paint" << "1" << "0" << "1" << "" << all;
        QTest::newRow("defects beyond smallint") << true << "cut" << "40000" << "32768" << "1" << ""
                                                 << "Слишком большое число в поле «Брак»: не более 32767.";
        QTest::newRow("hours beyond a day") << true << "cut" << "1" << "0" << "25" << ""
                                            << "Слишком большое число в поле «Время»: не более 24.";
        QTest::newRow("hours beyond integer") << true << "cut" << "1" << "0" << "2147483648" << ""
                                              << "Слишком большое число в поле «Время»: не более 24.";
        QTest::newRow("colour beyond integer") << true << "paint" << "1" << "0" << "1" << "99999999999"
                                               << "Слишком большое число в поле «Цвет»: не более 2147483647.";
        QTest::newRow("quantity beyond the reports") << true << "cut" << "1000001" << "0" << "1" << ""
                                                     << "Слишком большое число в поле «Кол-во»: не более 1000000.";
        QTest::newRow("absurd quantity") << true << "cut" << "1000000000000000" << "0" << "1" << ""
                                         << "Слишком большое число в поле «Кол-во»: не более 1000000.";
    }
    void validation()
    {
        QFETCH(bool, worker);
        QFETCH(QString, operation);
        QFETCH(QString, quantity);
        QFETCH(QString, defects);
        QFETCH(QString, hours);
        QFETCH(QString, colour);
        QFETCH(QString, message);
        Msg::Recorder boxes;
        inDialog(&TForm1::Button1Click, [&] {
            // Without a worker the dialog's worker stays empty; an operation is picked only when
            // the row names one.
            if (worker)
                pickWorker(petrov);
            if (!operation.isEmpty())
                pickOperation(operation == QLatin1String("cut") ? cut : paint);
            type(quantity, defects, hours, colour);
            Form11->Button1Click();
        });
        // Exactly one box, so no second check fired after the first refusal.
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.boxes.first().caption, QStringLiteral("Ошибка"));
        QCOMPARE(Form11->Edit3->text(), quantity); // nothing lost
        // Neither table is touched by a refusal.
        QCOMPARE(positions(), 0);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 0);
    }

    // A position worth more than 10 000 000 р. is a typo: the dialog says
    // so, keeps what was typed and writes nothing; the limit itself is saved.
    void amountLimit()
    {
        Form1->CBox1->setChecked(true); // a day off: 20 р. a piece
        Msg::Recorder boxes;
        inDialog(&TForm1::Button1Click, [&] {
            pickWorker(ivanov);
            pickOperation(cut);
            // 1 000 000 pieces × 20 р. = 20 000 000 р., over the limit; the box writes the sum
            // with space grouping and a comma.
            type(QStringLiteral("1000000"), QStringLiteral("0"), QStringLiteral("8"));
            Form11->Button1Click();
            // Checked inside the dialog, which stays open after the refusal.
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Сумма позиции 20 000 000,00 р. (кол-во × цена) превышает "
                                                               "10 000 000 р.: проверьте количество и цену. Позиция не "
                                                               "записана.")});
            QCOMPARE(boxes.boxes.first().caption, QStringLiteral("Ошибка"));
            QCOMPARE(Form11->Edit3->text(), QStringLiteral("1000000"));
            QCOMPARE(positions(), 0);
            QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 0);
            boxes.clear();
            // 500 000 × 20 = 10 000 000 р., exactly the limit; this click saves and closes the
            // dialog.
            Form11->Edit3->setText(QStringLiteral("500000"));
            Form11->Button1Click();
        });
        // An empty list after the second click shows it raised nothing.
        QCOMPARE(boxes.texts(), QStringList{});
        QCOMPARE(row(lastId()), QStringLiteral("%1|%2|%3|20|500000|0|07.12.2026|1|0|8|07.12.2026 00:00|no|0|0|0|0|0|0")
                                    .arg(ivanov)
                                    .arg(shelf)
                                    .arg(cut));
        QCOMPARE(cell(ivanov, 7).toInt(), 8);
    }

    void colourRule_data()
    {
        // A kind whose name contains 'краска' in any letter case needs a colour; the three
        // spellings vary both the case and where the word stands in the name.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("needsColour");
        QTest::newRow("Покраска") << "Покраска" << true;
        QTest::newRow("КРАСКА") << "КРАСКА эмалью" << true;
        QTest::newRow("краска") << "подкраска кистью" << true;
        QTest::newRow("Резка") << "Резка" << false;
    }
    void colourRule()
    {
        QFETCH(QString, kind);
        QFETCH(bool, needsColour);
        const QHash<QString, int> operationOf{{QStringLiteral("Покраска"), paint},
                                              {QStringLiteral("КРАСКА эмалью"), night},
                                              {QStringLiteral("подкраска кистью"), weekend},
                                              {QStringLiteral("Резка"), cut}};
        Msg::Recorder boxes;
        inDialog(&TForm1::Button1Click, [&] {
            pickWorker(ivanov);
            // The colour is typed before the operation is picked, so the pick itself decides
            // whether it survives: an operation without colour clears and disables Edit5 and its
            // label.
            Form11->Edit5->setText(QStringLiteral("5"));
            pickOperation(operationOf[kind]);
            QCOMPARE(Form11->Edit5->isEnabled(), needsColour);
            QCOMPARE(Form11->Label6->isEnabled(), needsColour);
            QCOMPARE(Form11->Edit5->text(), needsColour ? QStringLiteral("5") : QString());
            type(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"), needsColour ? QStringLiteral("7") : QString());
            Form11->Button1Click();
        });
        QVERIFY(boxes.boxes.isEmpty());
        // An operation without colour saves 0.
        QCOMPARE(db.value(QStringLiteral("select color from accounts_dep.smena")).toInt(), needsColour ? 7 : 0);
        // Opening it again for a change shows the colour box the same way.
        Form1->Button8Click();
        inDialog(&TForm1::Button2Click, [&] {
            QCOMPARE(Form11->Edit5->isEnabled(), needsColour);
            QCOMPARE(Form11->Edit5->text(), needsColour ? QStringLiteral("7") : QString());
        });
    }

    // A whole-number field keeps every character typed: "1,5" hours are
    // refused with a sentence naming them, never saved as 15.
    void notWholeNumbersRefused_data()
    {
        QTest::addColumn<int>("field"); // 3 quantity, 4 defects, 6 hours
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("title");
        QTest::newRow("hours with a comma") << 6 << "1,5" << "Время";
        QTest::newRow("hours with a point") << 6 << "2.5" << "Время";
        QTest::newRow("quantity with a comma") << 3 << "12,5" << "Кол-во";
        QTest::newRow("defects with letters") << 4 << "1 x" << "Брак";
    }
    void notWholeNumbersRefused()
    {
        QFETCH(int, field);
        QFETCH(QString, keys);
        QFETCH(QString, title);
        Msg::Recorder boxes;
        inDialog(&TForm1::Button1Click, [&] {
            pickWorker(petrov);
            pickOperation(cut);
            type(QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("8"));
            // field picks the edit by its number.
            QLineEdit *edit = field == 3 ? Form11->Edit3 : field == 4 ? Form11->Edit4 : Form11->Edit6;
            edit->clear();
            // keyClicks types through the keyboard, so the compare after it shows the edit kept
            // every character rather than filtering some out.
            QTest::keyClicks(edit, keys);
            QCOMPARE(edit->text(), keys);
            Form11->Button1Click();
            QCOMPARE(edit->text(), keys); // nothing lost
        });
        QCOMPARE(boxes.boxes.size(), 1);
        const QString text = boxes.texts().first();
        // The sentence has to name the field's title and the typed text, each in «», and ask for a
        // whole number ('целое число').
        QVERIFY2(text.contains(QStringLiteral("«%1»").arg(title)) && text.contains(QStringLiteral("«%1»").arg(keys))
                     && text.contains(QStringLiteral("целое число")),
                 qPrintable(text));
        QCOMPARE(positions(), 0);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 0);
    }

    void moveRecomputesBothCells()
    {
        using P = Factory::Position;
        // Ivanov: 5 hours on the 7th; Petrov: 2 hours there already.
        const int moved = f.position(P{ivanov, shelf, cut, monday, 1, 10, 3, 0, 5});
        f.position(P{petrov, cabinet, cutCabinet, monday, 1, 7, 1, 0, 2});
        // The hours sheet is seeded by hand to match the two positions: 5 and 2 hours on day 7.
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d7) values(%1, 1, 12, 2026, 5), "
                               "(%2, 1, 12, 2026, 2)")
                    .arg(ivanov)
                    .arg(petrov));
        Form1->Button8Click();
        Msg::Recorder boxes;

        // To another worker: Ivanov's day is empty again, Petrov's holds both.
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), moved));
        inDialog(&TForm1::Button2Click, [&] {
            pickWorker(petrov);
            Form11->Button1Click();
        });
        QVERIFY(boxes.boxes.isEmpty());
        // The old worker's day 7 is empty again.
        QVERIFY(cell(ivanov, 7).isNull());
        // 2 + 5 = 7 hours in the new worker's cell.
        QCOMPARE(cell(petrov, 7).toInt(), 7);

        // To another day.
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), moved));
        inDialog(&TForm1::Button2Click, [&] {
            Form11->DTimeP->setDate(tuesday);
            Form11->Button1Click();
        });
        // Moving the day takes the 5 hours from day 7 to day 8 of the same worker, leaving 2 on
        // day 7.
        QCOMPARE(cell(petrov, 7).toInt(), 2);
        QCOMPARE(cell(petrov, 8).toInt(), 5);
        // Two month rows remain: the first worker's emptied row is kept, and day 8 fits into the
        // second worker's existing row for the month.
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 2);
    }

    void changeFromAStaleDialogClearsTheRealOldCell()
    {
        using P = Factory::Position;
        const int id = f.position(P{ivanov, shelf, cut, monday, 1, 10, 3, 0, 5});
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d7) values(%1, 1, 12, 2026, 5)")
                    .arg(ivanov));
        Form1->Button8Click();
        Msg::Recorder boxes;
        // A second connection stands for the other workstation; its save is not seen by the open
        // dialog.
        const QString other = db.openExtraConnection(QStringLiteral("other_station"));
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), id));
        inDialog(&TForm1::Button2Click, [&] {
            // While the dialog is open another workstation moves the
            // position to Petrov's Tuesday.
            ShiftEntry::Position moved;
            moved.workerId = petrov;
            moved.productId = shelf;
            moved.operationId = cut;
            moved.unitPrice = 10;
            moved.quantity = QStringLiteral("3");
            moved.defects = QStringLiteral("0");
            moved.hours = QStringLiteral("5");
            moved.date = tuesday;
            // Through that connection the position moves to the second worker's tuesday with its 5
            // hours.
            QCOMPARE(ShiftEntry::save(moved, id, tuesday, other), ShiftEntry::Outcome::Saved);
            QCOMPARE(cell(petrov, 8).toInt(), 5);
            Form11->Edit6->setText(QStringLiteral("3"));
            // The dialog still holds the old worker and monday. Saving with 3 hours has to clear
            // the cell the row stands in now, day 8 of the second worker, not the cell the dialog
            // loaded.
            Form11->Button1Click();
        });
        QCOMPARE(boxes.texts(), QStringList{});
        // The dialog's values win: 3 hours on the first worker's day 7, and the second worker's
        // day 8 empty again.
        QCOMPARE(cell(ivanov, 7).toInt(), 3);
        QVERIFY(cell(petrov, 8).isNull());
    }

    void failedSaveLeavesNothing()
    {
        Msg::Recorder boxes;
        // The hours-sheet step fails after the position has been written.
        db.exec(QStringLiteral("alter table accounts_dep.h_tabel add constraint few_hours check (d7 < 5)"));
        inDialog(&TForm1::Button1Click, [&] {
            pickWorker(ivanov);
            pickOperation(cut);
            type(QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("8"));
            Form11->Button1Click();
        });
        // Dropped before any assertion, so a failing check cannot leave the constraint for the
        // next test.
        db.exec(QStringLiteral("alter table accounts_dep.h_tabel drop constraint few_hours"));
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.first().text.contains(QStringLiteral("few_hours")));
        // No position either: the row written before the failing step is undone with it.
        QCOMPARE(positions(), 0);
        QCOMPARE(Form11->Edit6->text(), QStringLiteral("8")); // still open with the input

        // A change of a position that another copy has deleted meanwhile.
        using P = Factory::Position;
        const int gone = f.position(P{ivanov, shelf, cut, monday, 1, 10, 3, 0, 5});
        Form1->Button8Click();
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), gone));
        boxes.clear();
        inDialog(&TForm1::Button2Click, [&] {
            // Deleted from inside the dialog, after it has loaded the row.
            db.exec(QStringLiteral("delete from accounts_dep.smena"));
            Form11->Button1Click();
        });
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.first().text.startsWith(QStringLiteral("Позиция не найдена")));
        // No hours are written for the missing row.
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 0);
    }

    void keyboardRoad()
    {
        // Tab goes the foreman's way; Enter saves; Esc cancels.
        Form11->openNew(monday);
        // Shown without a Modal scope so that real key events reach it; it opens with focus on
        // Button3.
        Form11->show();
        QVERIFY(QTest::qWaitForWindowActive(Form11));
        QCOMPARE(QApplication::focusWidget(), Form11->Button3);
        // The expected Tab order starting from Button3. Focus on a child of a listed widget also
        // counts, which lets the date edit's inner editor pass.
        const QList<QWidget *> road{Form11->Button4, Form11->Edit3, Form11->Edit4, Form11->Edit6,
                                    Form11->DTimeP,  Form11->Button1, Form11->Button2, Form11->Button3};
        for (QWidget *next : road) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(focus == next || focus->parentWidget() == next,
                     qPrintable(focus->metaObject()->className() + QStringLiteral(" ") + focus->accessibleName()));
        }
        Msg::Recorder boxes;
        Form11->Edit6->setFocus();
        // Return presses save in a dialog where nothing is filled.
        QTest::keyClick(Form11->Edit6, Qt::Key_Return);
        QCOMPARE(boxes.texts(), QStringList{allFields});
        // Escape closes the dialog without writing.
        QTest::keyClick(Form11->Edit6, Qt::Key_Escape);
        QVERIFY(!Form11->isVisible());
        QCOMPARE(positions(), 0);
    }
};

// QTEST_MAIN makes the QApplication the widgets need and runs each private slot, with init and
// cleanup around every test.
QTEST_MAIN(TestShiftEntry)
#include "tst_shiftentry.moc"
