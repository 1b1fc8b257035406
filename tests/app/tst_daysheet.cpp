/*
 * Drives the day sheet against a test database. Each test writes shift positions and hours-sheet
 * rows through Factory and SQL, logs in with a role's word, then calls the window's handlers
 * directly and checks the lists, the grid and the tables. initTestCase builds one product group,
 * two products, three operations and three workers once. init resets program state, pins today to
 * the Monday, empties the position and hours tables and creates fresh windows, so every test
 * starts from an empty day. Msg::Recorder captures the message boxes a handler raises and answers
 * them from its queue.
 */
#include "Unit1.h"
#include "Unit23.h"
#include "Unit6.h"
#include "clock.h"
#include "dataset.h"
#include "dbgrid.h"
#include "factory.h"
#include "messages.h"
#include "modal.h"
#include "drive.h"
#include "program.h"
#include "shiftentry.h"
#include "startup.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

// The day sheet: the four shift lists of a date, approval, deletion with the
// hours sheet, and the date and weekend rules.
class TestDaySheet : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("daysheet")};
    // Builds the test rows. The ids below are filled by initTestCase and shared by all tests;
    // positions are made per test and wiped by init.
    Factory f{db};
    // The Monday and the Saturday of one week. The day numbers 7, 8 and 9 passed to cell() and
    // written into the d columns are the Monday and the days after it.
    const QDate monday{2026, 12, 7};
    const QDate saturday{2026, 12, 12};
    int ivanov = 0, petrov = 0, abramov = 0;
    int shelf = 0, cabinet = 0;
    int cut = 0, paint = 0, cutCabinet = 0;

    // True when the login reached the day sheet with the role typed; a
    // refused login fails the test at once (its box is answered here)
    // instead of waiting for the watchdog.
    [[nodiscard]] static bool login(const QString &word) { return logIntoDaySheet(word); }

    // Gives one "name/product/colour" string per row in the list's own order, so a comparison
    // checks both what the list holds and how it is sorted.
    QStringList names(Dataset &list)
    {
        QStringList out;
        for (int row = 0; row < list.recordCount(); ++row)
            out << list.valueAt(row, QStringLiteral("fio")).toString() + QLatin1Char('/')
                    + list.valueAt(row, QStringLiteral("marka")).toString() + QLatin1Char('/')
                    + list.valueAt(row, QStringLiteral("color")).toString();
        return out;
    }

    // Reads a worker's hours-sheet cell for a shift and a day of the month the tests use; a null
    // value means the cell is empty.
    QVariant cell(int worker, int shift, int day) { return f.hoursCell(worker, shift, QDate(2026, 12, day)); }

private Q_SLOTS:
    void initTestCase()
    {
        // Made once for the whole class: init deletes only positions and hours, so the group,
        // products, operations and workers survive between tests.
        const int g = f.group(QStringLiteral("Стеллажи"));
        shelf = f.product(QStringLiteral("СТ-1200"), g);
        cabinet = f.product(QStringLiteral("ШМ-30"), g);
        const int cutting = f.kind(QStringLiteral("Резка"));
        const int painting = f.kind(QStringLiteral("Покраска"));
        cut = f.operation(shelf, cutting, 0, {12.5, 10});
        paint = f.operation(shelf, painting, 1, {3.3333});
        cutCabinet = f.operation(cabinet, cutting, 0, {7});
        ivanov = f.worker(QStringLiteral("Иванов Иван Иванович"));
        petrov = f.worker(QStringLiteral("Петров Пётр Петрович"));
        abramov = f.worker(QStringLiteral("Абрамов Антон Андреевич"));
    }

    void init()
    {
        // Program state is reset and today is pinned before the windows are created, and both
        // tables are emptied so no position of an earlier test reaches the lists the windows read.
        Program::resetForTests();
        Clock::setTodayForTests(monday);
        db.exec(QStringLiteral("delete from accounts_dep.smena; delete from accounts_dep.h_tabel"));
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
    }
    void cleanup() { Startup::destroyWindows(); }

    void listsPerShiftInTheirOrder()
    {
        using P = Factory::Position;
        f.position(P{petrov, shelf, paint, monday, 1, 3.3333, 10, 0, 8, 1017});
        f.position(P{petrov, shelf, paint, monday, 1, 3.3333, 10, 0, 8, 1});
        f.position(P{petrov, cabinet, cutCabinet, monday, 1, 7, 5});
        f.position(P{ivanov, shelf, cut, monday, 1, 10, 3});
        f.position(P{abramov, shelf, cut, monday, 2, 10, 3});
        f.position(P{ivanov, cabinet, cutCabinet, monday, 2, 7, 2});
        f.position(P{abramov, cabinet, cutCabinet, monday, 3, 7, 2});
        f.position(P{ivanov, cabinet, cutCabinet, monday, 4, 7, 2, 0, 8, 0, QStringLiteral("ta")}); // hidden
        f.position(P{ivanov, cabinet, cutCabinet, monday.addDays(1), 1, 7, 2}); // another day
        QVERIFY(login(QStringLiteral("7348")));

        // Expected order is by worker name, then product, then colour (1 before 1017). The hidden
        // row, the next day's row and rows of other shifts are left out, so the fourth list is
        // empty.
        QCOMPARE(names(DataModule6->Smena1),
                 (QStringList{"Иванов И.И./СТ-1200/0", "Петров П.П./СТ-1200/1", "Петров П.П./СТ-1200/1017",
                              "Петров П.П./ШМ-30/0"}));
        QCOMPARE(names(DataModule6->Smena2), (QStringList{"Абрамов А.А./СТ-1200/0", "Иванов И.И./ШМ-30/0"}));
        QCOMPARE(names(DataModule6->Smena3), QStringList{"Абрамов А.А./ШМ-30/0"});
        QCOMPARE(names(DataModule6->Smena4), QStringList{});

        // Amount, stage name and the grid's columns.
        Dataset &s1 = DataModule6->Smena1;
        // 3.3333 × 10 = 33.333 is held as 33.33, and the grid shows the same amount with a comma
        // as the decimal separator.
        QCOMPARE(s1.valueAt(1, QStringLiteral("summa")).toString(), QStringLiteral("33.33"));
        QCOMPARE(Form1->DBGrid2->cellText(1, QStringLiteral("summa")), QStringLiteral("33,33"));
        // The painting operation was made with 1 as its third argument and the cutting ones with
        // 0; the stage text follows that difference.
        QCOMPARE(s1.valueAt(1, QStringLiteral("nmn")).toString(), QStringLiteral("Заготовки"));
        QCOMPARE(s1.valueAt(0, QStringLiteral("nmn")).toString(), QStringLiteral("Готовая продукция"));
        QCOMPARE(Form1->DBGrid2->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Фамилия И.О."));
        // The vvod column shows the real current date, not the day pinned through Clock.
        QCOMPARE(Form1->DBGrid2->cellText(0, QStringLiteral("vvod")), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));

        // Switching the shift rebinds the grid without a re-read.
        Form1->RadioButton3->setChecked(true);
        // The handler is called after the radio button is set. ShiftMode becomes 3 and the grid
        // points at the third list object that login already read.
        Form1->RadioButton3Click();
        QCOMPARE(Form1->ShiftMode, 3);
        QCOMPARE(Form1->DBGrid2->dataset(), &DataModule6->Smena3);
    }

    void approvalToggles_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Columns: the word, the stored approval, then the value after the first and the second
        // double-click. "да" counts as approved, so the first click takes approval away; the
        // master's clicks change nothing.
        QTest::newRow("not approved") << "7348" << "no" << "ok" << "no";
        QTest::newRow("да counts as approved") << "7348" << "да" << "no" << "ok";
        QTest::newRow("storekeeper") << "gelvo" << "no" << "ok" << "no";
        QTest::newRow("master cannot") << "truvell" << "no" << "no" << "no";
    }
    void approvalToggles()
    {
        QFETCH(QString, word);
        QFETCH(QString, start);
        QFETCH(QString, first);
        QFETCH(QString, second);
        using P = Factory::Position;
        f.position(P{ivanov, shelf, cut, monday, 1, 10, 3});
        // The tested position sorts after the other worker's row, hence record number 2 (1-based)
        // here and model row 1 below.
        const int id = f.position(P{petrov, shelf, cut, monday, 1, 10, 3, 0, 8, 0, start});
        QVERIFY(login(word));
        DataModule6->Smena1.setRecNo(2);
        const auto status = [&] { return db.value(QStringLiteral("select ok from accounts_dep.smena where id=%1").arg(id)).toString(); };
        // Each double-click writes the toggled value to the table, and the list keeps its cursor
        // on the same row.
        Form1->DBGrid2DblClick();
        QCOMPARE(status(), first);
        QCOMPARE(DataModule6->Smena1.recNo(), 2); // stays on the row
        QCOMPARE(DataModule6->Smena1.text(QStringLiteral("ok")), first);
        // Column 10 of the grid is drawn dark green for "ok" and red for anything else, so the
        // master's row stays red.
        const QVariant colour = Form1->DBGrid2->model()->data(
            Form1->DBGrid2->model()->index(1, 10), Qt::ForegroundRole);
        QCOMPARE(colour.value<QColor>(), QColor(first == QLatin1String("ok") ? Qt::darkGreen : Qt::red));
        Form1->DBGrid2DblClick();
        QCOMPARE(status(), second);
    }

    void deleteKeepsTheHoursSheet()
    {
        using P = Factory::Position;
        // Two positions on the 7th, one on the 8th.
        const int first = f.position(P{ivanov, shelf, cut, monday, 1, 10, 3, 0, 5});
        // The two Monday positions record 5 and 3 hours, and the hours-sheet row starts with 8 on
        // both the 7th and the 8th.
        f.position(P{ivanov, cabinet, cutCabinet, monday, 1, 7, 2, 0, 3});
        f.position(P{ivanov, cabinet, cutCabinet, monday.addDays(1), 1, 7, 2, 0, 8});
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d7, d8) values(%1, 1, 12, 2026, 8, 8)").arg(ivanov));
        QVERIFY(login(QStringLiteral("7348")));
        Msg::Recorder boxes;

        // Declined: nothing changes.
        boxes.answers = {Msg::No};
        // The cursor is put on the first position before each delete. The queued No answers the
        // confirmation, so the list and the 8 on the 7th stay as they were.
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), first));
        Form1->Button3Click();
        // The question names the position it deletes.
        QCOMPARE(boxes.boxes.last().text, QStringLiteral("Удалить позицию из списка?\n\nИванов И.И. — СТ-1200, Резка, 3 шт."));
        QCOMPARE(boxes.boxes.last().caption, QStringLiteral("Удаление"));
        QCOMPARE(DataModule6->Smena1.recordCount(), 2);
        QCOMPARE(cell(ivanov, 1, 7).toInt(), 8);

        // One of two: the other's hours remain.
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), first));
        // After the 5-hour position is deleted, the 7th drops from 8 to 3.
        Form1->Button3Click();
        QCOMPARE(DataModule6->Smena1.recordCount(), 1);
        QCOMPARE(cell(ivanov, 1, 7).toInt(), 3);

        // The last one: the day is empty, the 8th survives.
        Form1->Button3Click();
        // Deleting the last Monday position empties the 7th but keeps the row: the 8th still holds
        // 8 and the table still has one hours row.
        QCOMPARE(DataModule6->Smena1.recordCount(), 0);
        QVERIFY(cell(ivanov, 1, 7).isNull());
        QCOMPARE(cell(ivanov, 1, 8).toInt(), 8);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 1);

        // Nothing to delete on an empty list.
        boxes.clear();
        // With the list empty, the button raises no box at all.
        Form1->Button3Click();
        QVERIFY(boxes.boxes.isEmpty());
    }

    void deleteFollowsThePositionNotThePicker()
    {
        using P = Factory::Position;
        f.position(P{ivanov, shelf, cut, monday, 1, 10, 3, 0, 5});
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d7, d9) values(%1, 1, 12, 2026, 5, 4)").arg(ivanov));
        QVERIFY(login(QStringLiteral("7348")));
        Msg::Recorder boxes;
        // The picker shows the 9th without confirming it. The delete still clears the 7th, the
        // position's own day, and leaves the 4 on the 9th.
        Form1->DateT->setDate(monday.addDays(2)); // typed, not yet confirmed
        Form1->Button3Click();
        QVERIFY(cell(ivanov, 1, 7).isNull());
        QCOMPARE(cell(ivanov, 1, 9).toInt(), 4);
    }

    void deleteFromAStaleListClearsTheRealCell()
    {
        using P = Factory::Position;
        const int id = f.position(P{ivanov, shelf, cut, monday, 1, 10, 3, 0, 5});
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d7) values(%1, 1, 12, 2026, 5)")
                    .arg(ivanov));
        Clock::setTodayForTests(monday);
        QVERIFY(login(QStringLiteral("7348")));
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), id));

        // Another workstation moves the position to Petrov's Wednesday after
        // this list was read.
        const QString other = db.openExtraConnection(QStringLiteral("other_station"));
        // Saved through ShiftEntry on a second connection under the same id, with another worker
        // and day. The save writes its 5 hours into that worker's 9th.
        ShiftEntry::Position moved;
        moved.workerId = petrov;
        moved.productId = shelf;
        moved.operationId = cut;
        moved.unitPrice = 10;
        moved.quantity = QStringLiteral("3");
        moved.defects = QStringLiteral("0");
        moved.hours = QStringLiteral("5");
        moved.date = monday.addDays(2);
        QCOMPARE(ShiftEntry::save(moved, id, monday, other), ShiftEntry::Outcome::Saved);
        QCOMPARE(cell(petrov, 1, 9).toInt(), 5);

        Msg::Recorder boxes;
        // The question still shows the list's stale text, but the delete works on the stored row:
        // the position is gone and the cell it now fills is cleared.
        Form1->Button3Click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Удалить позицию из списка?\n\nИванов И.И. — СТ-1200, Резка, 3 шт.")});
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(), 0);
        QVERIFY(cell(petrov, 1, 9).isNull());
        QVERIFY(cell(ivanov, 1, 7).isNull());

        // Deleted meanwhile: said so, nothing written.
        const int gone = f.position(P{ivanov, shelf, cut, monday, 1, 10, 3, 0, 5});
        // A refresh brings the new position into the list; the table is then emptied behind the
        // list's back.
        Form1->Button8Click();
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("id"), gone));
        db.exec(QStringLiteral("delete from accounts_dep.smena"));
        boxes.clear();
        Form1->Button3Click();
        // After the confirmation the program reports that the position vanished, and no hours are
        // written for the 7th.
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("Удалить позицию из списка?\n\nИванов И.И. — СТ-1200, Резка, 3 шт."),
                                             ShiftEntry::kVanishedMessage}));
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where d7 is not null")).toInt(), 0);
    }

    // The menus open from the keyboard: Alt with a menu's underlined letter,
    // and F10 for the first menu the role may use.
    void menusFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+С") << "7348" << int(u'С') << "&Справочники";
        QTest::newRow("Alt+Т") << "7348" << int(u'Т') << "&Табель";
        QTest::newRow("Alt+О") << "7348" << int(u'О') << "&Отчеты";
        QTest::newRow("F10") << "7348" << int(Qt::Key_F10) << "&Справочники";
        // The payroll office's first usable menu is reports, because its books and timesheet menus
        // are disabled (see the rights rows of the login test).
        QTest::newRow("F10, payroll office") << "vilgut" << int(Qt::Key_F10) << "&Отчеты";
    }
    void menusFromTheKeyboard()
    {
        QFETCH(QString, word);
        QFETCH(int, key);
        QFETCH(QString, menu);
        QVERIFY(login(word));
        Form1->show();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        // Alt is sent with the letter's lower-case text so it matches the underlined letter; F10
        // carries no text and no modifier.
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_F10 ? Qt::NoModifier : Qt::AltModifier;
        QTest::sendKeyEvent(QTest::Click, Form1, Qt::Key(key),
                            key == Qt::Key_F10 ? QString() : QString(QChar(key)).toLower(), modifiers);
        QMenu *open = nullptr;
        // QTRY_VERIFY polls because the menu opens through the event loop. The menu is closed and
        // the window hidden so the next row starts from a closed window.
        QTRY_VERIFY((open = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr);
        QCOMPARE(open->title(), menu);
        open->close();
        Form1->hide();
    }

    void failedDeleteLeavesEverything()
    {
        using P = Factory::Position;
        const int id = f.position(P{ivanov, shelf, cut, monday, 1, 10, 3, 0, 5});
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d7) values(%1, 1, 12, 2026, 5)").arg(ivanov));
        QVERIFY(login(QStringLiteral("7348")));
        Msg::Recorder boxes;
        // The hours-sheet step fails after the delete has run.
        db.exec(QStringLiteral("alter table accounts_dep.h_tabel add constraint no_nulls check (d7 is not null) not valid"));
        // The exception escapes the handler. Afterwards the position still exists and the 7th
        // still holds 5, so the delete was undone together with the failed hours step.
        QVERIFY_THROWS_EXCEPTION(std::exception, Form1->Button3Click());
        // Dropped before the checks, so the constraint does not stay on the table for later tests
        // when one of the checks below fails.
        db.exec(QStringLiteral("alter table accounts_dep.h_tabel drop constraint no_nulls"));
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.smena where id=%1").arg(id)).toInt(), 1);
        QCOMPARE(cell(ivanov, 1, 7).toInt(), 5);
    }

    void activationAndWeekendBox()
    {
        using P = Factory::Position;
        f.position(P{ivanov, shelf, cut, saturday, 1, 10, 3});
        // Today is the Saturday at login, so the date picker starts on it and the weekend box is
        // checked.
        Clock::setTodayForTests(saturday);
        QVERIFY(login(QStringLiteral("7348")));
        QCOMPARE(Form1->DateT->date(), saturday);
        QVERIFY(Form1->CBox1->isChecked());
        QCOMPARE(DataModule6->Smena1.recordCount(), 1);

        // A weekday picked in the calendar unchecks the box and re-reads.
        Form1->DateT->setDate(monday);
        // The date and key handlers are called by hand after each setDate; a weekday re-reads the
        // list and empties it.
        Form1->DateTChange();
        QVERIFY(!Form1->CBox1->isChecked());
        QCOMPARE(DataModule6->Smena1.recordCount(), 0);
        Form1->DateT->setDate(saturday);
        Form1->DateTKeyPress();
        QVERIFY(Form1->CBox1->isChecked());

        // Back from another window: today again; a box checked by hand on a
        // weekday stays checked.
        Clock::setTodayForTests(monday);
        Form1->CBox1->setChecked(true);
        // FormActivate moves the date back to today (now the Monday) and sets the lists' data
        // parameter to it, but keeps a box that was checked by hand.
        Form1->FormActivate();
        QCOMPARE(Form1->DateT->date(), monday);
        QVERIFY(Form1->CBox1->isChecked());
        QCOMPARE(DataModule6->Smena1.param(QStringLiteral("data")).toDate(), monday);
    }
};

QTEST_MAIN(TestDaySheet)
#include "tst_daysheet.moc"
