// The maintenance-work list and dialog driven as a foreman drives them from
// the day sheet.
#include "Unit1.h"
#include "Unit23.h"
#include "Unit24.h"
#include "Unit25.h"
#include "Unit26.h"
#include "Unit5.h"
#include "Unit6.h"
#include "clock.h"
#include "dbgrid.h"
#include "factory.h"
#include "messages.h"
#include "modal.h"
#include "drive.h"
#include "program.h"
#include "startup.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestMaintenanceWindows : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("maintenance_windows")};
    Factory f{db};
    const QDate monday{2026, 12, 7};
    const QDate saturday{2026, 12, 12};
    int worker = 0, castings = 0, paint = 0;

    // A master may keep these records too.
    [[nodiscard]] static bool login() { return logIntoDaySheet(QStringLiteral("truvell")); }

    // The day sheet's button opens the list; `user` works in it.
    void inList(const std::function<void()> &user)
    {
        // The callback runs for each modal dialog opened while the scope lives, and its return
        // value is used as that dialog's result. Only the list gets `user`; any other dialog
        // reached here is answered Rejected, and so is the list once `user` returns.
        Modal::Scope scope([&](QDialog *d) {
            if (d == Form25)
                user();
            return int(QDialog::Rejected);
        });
        Form1->Button5Click();
    }

    // The list opens the dialog; `user` works in it.
    void inDialog(void (TForm25::*opener)(), const std::function<void()> &user)
    {
        // The result is preset to Rejected so that a dialog `user` never accepts reports Rejected.
        // When `user` saves a valid record (Button1Click), Form24's own result becomes Accepted
        // and is passed back to the list.
        Modal::Scope scope([&](QDialog *d) {
            d->setResult(QDialog::Rejected);
            if (d == Form24)
                user();
            return d->result();
        });
        (Form25->*opener)();
    }

    // Hands the shared free ::pickWorker the action that opens the worker chooser, which is
    // Form24's worker "..." button.
    void pickWorker(int id)
    {
        ::pickWorker(id, [] { Form24->Button3Click(); });
    }

    void pickGroup(int id)
    {
        // Moves Form26's cursor to the group with this id and double-clicks the grid, so Form26
        // sets its own result. If the id is not found, or another dialog shows up, the answer is
        // Rejected and the dialog's group stays as it was.
        Modal::Scope scope([&](QDialog *d) {
            if (d != Form26 || !Form26->item.locate(QStringLiteral("id"), id))
                return int(QDialog::Rejected);
            Form26->DBGrid1DblClick();
            return Form26->result();
        });
        Form24->Button4Click();
    }

    // Counts the committed rows straight from the table, bypassing the forms, so a refused save
    // can be told apart from one that was only shown on screen.
    int records() const { return db.value(QStringLiteral("select count(*) from accounts_dep.fatigue")).toInt(); }
    // h_tabel keeps one row per worker, type, night flag, group, month and year, with one column
    // per day, so day 7 is read from d7. coalesce turns an empty cell into '', which makes a
    // cleared cell compare equal to QString(). The worker comes from the member, not a parameter.
    QString cell(int group, int night, const QDate &day) const
    {
        return db.value(QStringLiteral("select coalesce(d%1::text, '') from accounts_dep.h_tabel where w_id=%2 and "
                                       "i_type=7777 and i_night=%3 and id_nom=%4 and month=%5 and year=%6")
                            .arg(day.day())
                            .arg(worker)
                            .arg(night)
                            .arg(group)
                            .arg(day.month())
                            .arg(day.year()))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixture rows are made once for the whole run. The ids stay zero until here, so helpers
        // that use them only work inside test slots.
        worker = f.worker(QStringLiteral("Кузнецов Пётр Ильич"));
        castings = f.group(QStringLiteral("Литьё"));
        paint = f.group(QStringLiteral("Покраска"));
        // Gives the two operations a base price each: 100 for 7777 and 150.5 for 7778. addRecord
        // relies on the 100 appearing in DBEdit1.
        db.exec(QStringLiteral("insert into accounts_dep.oper(i_id, vid, naimen) values (7777, 7777, 0), (7778, 7778, 0); "
                               "insert into accounts_dep.norm(o_id, price, norma, prize) select id, "
                               "case vid when 7777 then 100 else 150.5 end, 1, 0 from accounts_dep.oper where vid >= 7777"));
    }
    void init()
    {
        Program::resetForTests();
        // Pins "today" so that a weekend date, or a date in a closed month, does not depend on the
        // real clock.
        Clock::setTodayForTests(monday);
        // Clears closed months, records and the hours sheet so every test starts with nothing
        // written. closed_month has to go too, because closedMonthRefused adds to it.
        db.exec(QStringLiteral("delete from accounts_dep.closed_month; delete from accounts_dep.fatigue; "
                               "delete from accounts_dep.h_tabel"));
        // The windows are built anew for each test and torn down in cleanup. Login has to follow
        // creation.
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
        QVERIFY(login());
    }
    void cleanup() { Startup::destroyWindows(); }

    // The list opens on the day sheet's date; a weekend date ticks "Выходной".
    void dateAndDayOff()
    {
        Form1->DateT->setDate(saturday);
        inList([&] {
            QCOMPARE(Form25->DTPcker1->date(), saturday);
            // Moving the list's date onto the next weekend day ticks the box again, and moving it
            // back to a weekday unticks it.
            Form25->DTPcker1->setDate(saturday.addDays(1));
            QVERIFY(Form25->CBox1->isChecked());
            Form25->DTPcker1->setDate(monday);
            QVERIFY(!Form25->CBox1->isChecked());
            // A box ticked by hand is styled red.
            Form25->CBox1->setChecked(true); // a holiday on a weekday, by hand
            QVERIFY(Form25->CBox1->styleSheet().contains(QStringLiteral("red")));
            QVERIFY(Form25->fatigue.isOpen());
            QCOMPARE(Form25->Shift, 1);
        });
    }

    // A record on a day off at night: 2.4 times the base price, the amount
    // on screen as it will be saved, one hours-sheet cell.
    void addRecord()
    {
        Form1->DateT->setDate(monday);
        inList([&] {
            // The box is ticked before the dialog opens, so the dialog prices the record as a day
            // off.
            Form25->CBox1->setChecked(true);
            inDialog(&TForm25::Button5Click, [&] {
                QCOMPARE(Form24->kind(), 7777);
                QCOMPARE(Form24->DBEdit1->text(), QStringLiteral("100"));
                // While the recorder lives, message boxes are captured instead of shown, and
                // texts() lists them in order.
                Msg::Recorder boxes;
                // Worker and group are both still empty, so the first check fires before the hours
                // are looked at.
                Form24->Button1Click();
                QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Все поля должны быть заполнены!")});
                pickWorker(worker);
                pickGroup(castings);
                QCOMPARE(Form24->Edit2->text(), QStringLiteral("Литьё"));
                boxes.clear();
                Form24->Button1Click(); // hours still 0
                QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Нужно завести количество!")});
                Form24->Edit6->setText(QStringLiteral("25"));
                // 25 hours adds exactly one more message, making two in all, and nothing is
                // written.
                Form24->Button1Click();
                QCOMPARE(boxes.boxes.size(), 2);
                QCOMPARE(records(), 0);
                Form24->Edit6->setText(QStringLiteral("5"));
                // Ticking night takes the price to 100 × 2.4 = 240, and 240 × 5 hours gives the
                // 1200 shown before saving.
                Form24->CBox1->setChecked(true);
                QCOMPARE(Form24->DBEdit2->text(), QStringLiteral("1200"));
                // No third box appears, and the dialog accepts.
                Form24->Button1Click();
                QCOMPARE(boxes.boxes.size(), 2);
                QCOMPARE(Form24->result(), int(QDialog::Accepted));
            });
            QCOMPARE(Form25->fatigue.recordCount(), 1);
            QCOMPARE(Form25->DBGrid1->cellText(0, QStringLiteral("price")), QStringLiteral("240"));
            // The amount is shown with a comma as the decimal separator.
            QCOMPARE(Form25->DBGrid1->cellText(0, QStringLiteral("summ")), QStringLiteral("1200,00"));
            QCOMPARE(Form25->DBGrid1->cellText(0, QStringLiteral("s_holiday")), QStringLiteral("+"));
            QCOMPARE(Form25->DBGrid1->cellText(0, QStringLiteral("s_night")), QStringLiteral("+"));
        });
        // A night record lands in the i_night=1 row of its group, under its day.
        QCOMPARE(cell(castings, 1, monday), QStringLiteral("5"));
    }

    // Hours typed with a comma or a point are refused as they stand, never
    // read as 15 or 25 hours; nothing is written.
    void fractionalHoursRefused_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("comma") << QStringLiteral("1,5");
        QTest::newRow("point") << QStringLiteral("2.5");
        QTest::newRow("letters") << QStringLiteral("8x");
    }
    // No record is made and no hours are written for any of the three inputs.
    void fractionalHoursRefused()
    {
        QFETCH(QString, keys);
        Form1->DateT->setDate(monday);
        inList([&] {
            inDialog(&TForm25::Button5Click, [&] {
                pickWorker(worker);
                pickGroup(castings);
                Form24->Edit6->clear();
                // The text is typed key by key as a user would. The edit keeps every character, so
                // the refusal comes from saving, not from the edit.
                QTest::keyClicks(Form24->Edit6, keys);
                QCOMPARE(Form24->Edit6->text(), keys);
                Msg::Recorder boxes;
                Form24->Button1Click();
                QCOMPARE(boxes.boxes.size(), 1);
                // The one message quotes exactly what was typed, in «», and asks for a whole
                // number.
                QVERIFY2(boxes.texts().first().contains(QStringLiteral("«%1»").arg(keys)), qPrintable(boxes.texts().first()));
                QVERIFY(boxes.texts().first().contains(QStringLiteral("целое число")));
                QVERIFY(Form24->result() != int(QDialog::Accepted));
            });
        });
        QCOMPARE(records(), 0);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 0);
    }

    // A record of a closed month is refused by the database; the foreman
    // reads which month is closed, nothing is written, the dialog stays.
    void closedMonthRefused()
    {
        // Closes the month that holds monday. From here on the database itself refuses any write
        // into that month.
        db.exec(QStringLiteral("insert into accounts_dep.closed_month(year, month) values (2026, 12)"));
        Form1->DateT->setDate(monday);
        inList([&] {
            inDialog(&TForm25::Button5Click, [&] {
                pickWorker(worker);
                pickGroup(castings);
                Form24->Edit6->setText(QStringLiteral("4"));
                Msg::Recorder boxes;
                Form24->Button1Click();
                QCOMPARE(boxes.boxes.size(), 1);
                QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("Месяц «декабрь 2026 г.» закрыт")),
                         qPrintable(boxes.texts().first()));
                QVERIFY(Form24->result() != int(QDialog::Accepted));
                // The typed hours stay in the edit, so the foreman can try again once the month is
                // reopened.
                QCOMPARE(Form24->Edit6->text(), QStringLiteral("4"));
            });
        });
        QCOMPARE(records(), 0);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 0);
    }

    // Change moves the record to another group; its night flag stays; the
    // cell it leaves is emptied. Delete asks first.
    void changeAndDelete()
    {
        // Two day-shift records for castings, 3 h on monday and 2 h on the next day, plus the one
        // h_tabel row that holds both days' cells.
        db.exec(QStringLiteral("insert into accounts_dep.fatigue(id_nom, id_o, id_p, d_date, i_mnth, i_year, cnt, price) "
                               "values (%1, 7777, %2, '2026-12-07', 12, 2026, 3, 100), (%1, 7777, %2, '2026-12-08', 12, 2026, 2, 100); "
                               "insert into accounts_dep.h_tabel(i_type, w_id, month, year, d7, d8, i_night, id_nom) "
                               "values (7777, %2, 12, 2026, 3, 2, 0, %1)")
                    .arg(castings)
                    .arg(worker));
        Form1->DateT->setDate(monday);
        inList([&] {
            // Only monday's record is listed, because the list shows the chosen date alone.
            QCOMPARE(Form25->fatigue.recordCount(), 1);
            inDialog(&TForm25::Button6Click, [&] {
                // The night box is disabled while changing, so the night flag cannot move.
                QVERIFY(!Form24->CBox1->isEnabled());
                QCOMPARE(Form24->Edit6->text(), QStringLiteral("3"));
                pickGroup(paint);
                Form24->Edit6->setText(QStringLiteral("4"));
                Form24->Button1Click();
            });
            QCOMPARE(Form25->DBGrid1->cellText(0, QStringLiteral("s_caption")), QStringLiteral("Покраска"));
            Msg::Recorder boxes;
            // One No is queued. The first delete is declined and keeps the record. The second
            // question has no queued answer left and goes through.
            boxes.answers = {Msg::No};
            Form25->Button7Click();
            QCOMPARE(Form25->fatigue.recordCount(), 1);
            Form25->Button7Click();
            // The question names the new group and hours, which shows the change was saved.
            const QString question = QStringLiteral("Удалить позицию из списка?\n\n"
                                                    "Кузнецов Пётр Ильич — Покраска, хоз. работы, 4 ч.");
            QCOMPARE(boxes.texts(), (QStringList{question, question}));
            QVERIFY(Form25->fatigue.isEmpty());
            // Nothing to change or delete now.
            Form25->Button6Click();
            Form25->Button7Click();
            QCOMPARE(boxes.boxes.size(), 2);
        });
        // The castings cell the record left is emptied. The next day's cell stays at 2, and the
        // cell in paint is empty because the moved record was deleted.
        QCOMPARE(cell(castings, 0, monday), QString());
        QCOMPARE(cell(castings, 0, monday.addDays(1)), QStringLiteral("2"));
        QCOMPARE(cell(paint, 0, monday), QString());
        // Only the next day's record is left.
        QCOMPARE(records(), 1);
    }

    // The list's keys: Insert adds, Enter changes, Delete asks first; the
    // date box keeps Delete for its own digits.
    void listKeys()
    {
        db.exec(QStringLiteral("insert into accounts_dep.fatigue(id_nom, id_o, id_p, d_date, i_mnth, i_year, cnt, price) "
                               "values (%1, 7777, %2, '2026-12-07', 12, 2026, 3, 100)")
                    .arg(castings)
                    .arg(worker));
        Form1->DateT->setDate(monday);
        inList([&] {
            QList<int> modes;
            // Records Form24's Mode on each opening and rejects every one, so nothing is saved.
            Modal::Scope scope([&](QDialog *d) {
                if (d == Form24)
                    modes << Form24->Mode;
                return int(QDialog::Rejected);
            });
            QTest::keyClick(Form25->DBGrid1, Qt::Key_Insert);
            QTest::keyClick(Form25->DBGrid1, Qt::Key_Return);
            // Keypad Enter opens the change dialog just as Return does.
            QTest::keyClick(Form25->DBGrid1, Qt::Key_Enter, Qt::KeypadModifier);
            QCOMPARE(modes, (QList<int>{0, 1, 1}));
            Msg::Recorder boxes;
            boxes.answers = {Msg::No};
            // Delete typed in the date box must not reach the list's delete.
            QTest::keyClick(Form25->DTPcker1, Qt::Key_Delete);
            QVERIFY(boxes.boxes.isEmpty());
            QTest::keyClick(Form25->DBGrid1, Qt::Key_Delete);
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Удалить позицию из списка?\n\n"
                                                               "Кузнецов Пётр Ильич — Литьё, хоз. работы, 3 ч.")});
            // The question was answered No, so the record stays.
            QCOMPARE(records(), 1);
        });
    }

    // The dialog opens on the worker's "..."; Enter picks the worker, then
    // the group, moves from the kind to the hours, and saves.
    void keyboardRoad()
    {
        // Opened directly, without the list, so the keyboard path can be followed from the
        // dialog's first focus.
        Form24->openAdd(monday, false);
        Form24->show();
        QVERIFY(QTest::qWaitForWindowActive(Form24));
        QCOMPARE(QApplication::focusWidget(), Form24->Button3);
        {
            // Answers the worker chooser by locating the worker in DataModule6's Workers and
            // pressing Button2. It answers the group chooser by double-clicking the group's row,
            // and rejects anything else.
            Modal::Scope scope([&](QDialog *d) {
                if (d == Form5 && DataModule6->Workers.locate(QStringLiteral("id"), worker))
                    Form5->Button2Click();
                else if (d == Form26 && Form26->item.locate(QStringLiteral("id"), castings))
                    Form26->DBGrid1DblClick();
                else
                    return int(QDialog::Rejected);
                return d->result();
            });
            // Return on the focused worker button opens the chooser. Once a worker is picked,
            // focus moves on to the group button.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(Form24->WorkerId, worker);
            QCOMPARE(QApplication::focusWidget(), Form24->Button4);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(Form24->GroupId, qint64(castings));
            QCOMPARE(QApplication::focusWidget(), Form24->cb_type_work);
        }
        // Return on the kind combo moves on to the hours and selects their text, so typed digits
        // replace it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), Form24->Edit6);
        QCOMPARE(Form24->Edit6->selectedText(), Form24->Edit6->text());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6"));
        Msg::Recorder boxes;
        // Return in the hours saves without any message and hides the dialog. The record and its
        // day-shift cell are both written.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QVERIFY(!Form24->isVisible());
        QCOMPARE(records(), 1);
        QCOMPARE(cell(castings, 0, monday), QStringLiteral("6"));
    }
};

// Builds the QApplication that the windows need and runs every private slot. initTestCase runs
// first, and init and cleanup run around each test.
QTEST_MAIN(TestMaintenanceWindows)
#include "tst_maintenance_windows.moc"
