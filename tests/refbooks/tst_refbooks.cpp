/*
 * Drives the refbook windows through their slots, buttons and keys, and checks the datasets, grids
 * and database rows behind them. initTestCase builds a catalogue once for the whole run. Before
 * each test, init wipes and re-adds the workers, pins the program's today, creates the windows and
 * logs in; cleanup destroys the windows again. Modal windows go through whileShown, which installs
 * a Modal::Scope callback that runs the test body when the expected window is shown and hands back
 * whatever result the body leaves. Only keyboardPickers uses real modal loops, fed by zero-delay
 * timers, and type() sends text that is not ASCII.
 */
#include "Unit1.h"
#include "Unit11.h"
#include "Unit2.h"
#include "Unit26.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit8.h"
#include "clock.h"
#include "dataset.h"
#include "dbgrid.h"
#include "factory.h"
#include "messages.h"
#include "modal.h"
#include "program.h"
#include "startup.h"
#include "drive.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

// Typed characters of any alphabet (QTest::keyClicks knows only ASCII).
static void type(QWidget *widget, const QString &text)
{
    // Each character goes out as one click whose key code is its upper-case code point and whose
    // text is the character itself, so 'и' is sent with the key code of 'И' and the text 'и'.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// The worker and operation pickers and the workers book.
class TestRefbooks : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("refbooks")};
    Factory f{db};
    // The fixed today set in init, also used as the day of every position these tests create.
    const QDate monday{2026, 12, 7};
    // Ids of workers that init re-creates before every test, so they change from test to test; the
    // other two workers added there are found only by name.
    int ivanov = 0, ivanenko = 0, petrov = 0;
    // Ids from initTestCase: the СТ-1200 product and its two operations, cut with three prices and
    // paint with one; they stay valid for the whole run.
    int shelf = 0, cut = 0, paint = 0;

    // Reads one field from every row in row order, as text, so a whole filtered list can be
    // compared with the expected names or marks in one step.
    QStringList column(Dataset &list, const QString &field)
    {
        QStringList out;
        for (int row = 0; row < list.recordCount(); ++row)
            out << list.valueAt(row, field).toString();
        return out;
    }

    // Runs `user` while the window is shown (modally, through the test hook).
    void whileShown(QDialog *window, const std::function<void()> &open, const std::function<void()> &user)
    {
        // The callback sees every dialog shown modally during open(). It presets Rejected, so any
        // other dialog passing through, or the window when the body does not accept it, reports a
        // rejection.
        Modal::Scope scope([&](QDialog *d) {
            d->setResult(QDialog::Rejected);
            if (d == window)
                user();
            // Whatever result the body set, such as Accepted after a Button2Click pick, is what
            // the callback returns for that dialog.
            return d->result();
        });
        // open must show window modally; if it shows nothing, user never runs.
        open();
    }

    QString fioOf(int id)
    {
        // workersBook relies on an id with no person row giving an empty string here.
        return db.value(QStringLiteral("select fio from accounts_dep.person where id=%1").arg(id)).toString();
    }

private Q_SLOTS:
    // Runs once for the whole case; init wipes only shifts and persons, so every test sees the
    // same products, operations, departments, staff positions and roles.
    void initTestCase()
    {
        const int g = f.group(QStringLiteral("Шкафы"));
        shelf = f.product(QStringLiteral("СТ-1200"), g);
        const int cutting = f.kind(QStringLiteral("Резка"));
        const int painting = f.kind(QStringLiteral("Покраска"));
        cut = f.operation(shelf, cutting, 0, {12.5, 10, 11});
        paint = f.operation(shelf, painting, 1, {5});
        // Marks with "30" in different places, a quote and a backslash let the search tests check
        // matches inside a mark and characters that need escaping.
        for (const QString &mark : {QStringLiteral("ШМ-30"), QStringLiteral("30-А"), QStringLiteral("СТ-1300"),
                                    QStringLiteral("Д'Арт\\5")})
            f.operation(f.product(mark, g), cutting, 0, {1});
        f.operation(f.product(QStringLiteral("Без цены"), g), cutting, 0, {}); // not offered
        // The doubled quote is SQL escaping, so the second department is stored as Цех 'Покраска',
        // the text workersBook expects. The three departments, three staff positions and two roles
        // are the counts the add dialog's lists must show.
        db.exec(QStringLiteral("insert into cmn_department.department(s_caption) values('Сборочный цех'), ('Цех ''Покраска'''), "
                               "('Склад')"));
        db.exec(QStringLiteral("insert into hrms_staffpos.staffpos(s_caption) values('Сборщик'), ('Маляр'), ('Кладовщик')"));
        db.exec(QStringLiteral("insert into adm_role.roles(s_name, s_caption) values('m', 'Мастер'), ('b', 'Бухгалтер')"));
    }

    // Because the workers are deleted and added again here, their ids are new for each test, so
    // tests must use the member ids and never fixed numbers.
    void init()
    {
        Program::resetForTests();
        Clock::setTodayForTests(monday);
        db.exec(QStringLiteral("delete from accounts_dep.smena; delete from accounts_dep.person"));
        ivanov = f.worker(QStringLiteral("Иванов Иван Иванович"));
        ivanenko = f.worker(QStringLiteral("Иваненко Пётр Павлович"));
        // The trailing spaces stay in the database: the search list shows the name as stored,
        // while the pickers are expected to hand it back trimmed.
        petrov = f.worker(QStringLiteral("Петров Антон Сергеевич   "));
        // The quote here and the backslash in the next name exercise escaping in the worker
        // search.
        f.worker(QStringLiteral("О'Нил Дэн"));
        f.worker(QStringLiteral("Слэш\\Бэк Борис"));
        // No login here: it ends the program's event loops when the day sheet
        // closes, and the keyboard test needs real modal loops.
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
        QVERIFY(logInConnection(QStringLiteral("7348")));
        for (int shift = 1; shift <= 4; ++shift)
            DataModule6->shiftList(shift).setParam(QStringLiteral("ok"), QStringLiteral("ta"));
    }
    // Together with createWindows in init, this gives each test newly created windows.
    void cleanup() { Startup::destroyWindows(); }

    void workerSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // Matches start at the beginning of the name and come back in name order, so Иваненко
        // comes before Иванов.
        QTest::newRow("beginning") << "Ив" << QStringList{"Иваненко Пётр Павлович", "Иванов Иван Иванович"};
        QTest::newRow("any letter case") << "иванов" << QStringList{"Иванов Иван Иванович"};
        QTest::newRow("not inside") << "ван" << QStringList{};
        // Typing е must also find a name written with ё.
        QTest::newRow("е for ё") << "Иваненко Петр" << QStringList{"Иваненко Пётр Павлович"};
        QTest::newRow("quote") << "О'Н" << QStringList{"О'Нил Дэн"};
        QTest::newRow("backslash") << "Слэш\\" << QStringList{"Слэш\\Бэк Борис"};
        // An empty box lists all five workers, Петров still with his trailing spaces.
        QTest::newRow("empty: all") << "" << QStringList{"Иваненко Пётр Павлович", "Иванов Иван Иванович", "О'Нил Дэн",
                                                         "Петров Антон Сергеевич   ", "Слэш\\Бэк Борис"};
    }
    void workerSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        whileShown(Form5, [] { Form11->Button3Click(); }, [&] {
            // Setting a different text first makes the next setText a real change, even for the
            // empty row, so the filter runs each time.
            Form5->Edit1->setText(QStringLiteral("x"));
            Form5->Edit1->setText(typed);
            QCOMPARE(column(DataModule6->Workers, QStringLiteral("fio")), names);
            // The grid's model must show exactly as many rows as the filtered dataset holds.
            QCOMPARE(Form5->DBGrid1->model()->rowCount(), names.size());
        });
    }

    void operationSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("marks");
        // Unlike the worker search, the operation search matches anywhere inside the mark.
        QTest::newRow("anywhere in the mark") << "30" << QStringList{"30-А", "СТ-1300", "ШМ-30"};
        QTest::newRow("quote") << "'" << QStringList{"Д'Арт\\5"};
        QTest::newRow("backslash") << "т\\5" << QStringList{"Д'Арт\\5"};
        // A box of spaces filters nothing. Both СТ-1200 operations appear, while the operation
        // created without prices is not listed.
        QTest::newRow("spaces: all") << "  " << QStringList{"30-А", "Д'Арт\\5", "СТ-1200", "СТ-1200", "СТ-1300", "ШМ-30"};
        QTest::newRow("nothing") << "zz" << QStringList{};
    }
    void operationSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, marks);
        whileShown(Form4, [] { Form4->showPicking(0); }, [&] {
            Form4->Edit1->setText(typed);
            QCOMPARE(column(DataModule6->Oper, QStringLiteral("marka")), marks);
        });
        QVERIFY(!DataModule6->Oper.isFiltered()); // switched off when the pick returns
    }

    void searchBoxKeys()
    {
        whileShown(Form5, [] { Form11->Button3Click(); }, [&] {
            Dataset &workers = DataModule6->Workers;
            // Down and Up in the search box move the list's cursor: from row 1, two Downs reach
            // row 3, and Up goes back to 2.
            QTest::keyClick(Form5->Edit1, Qt::Key_Down);
            QTest::keyClick(Form5->Edit1, Qt::Key_Down);
            QCOMPARE(workers.recNo(), 3);
            QTest::keyClick(Form5->Edit1, Qt::Key_Up);
            QCOMPARE(workers.recNo(), 2);
            // Иван leaves Иваненко and Иванов.
            type(Form5->Edit1, QStringLiteral("Иван"));
            QCOMPARE(workers.recordCount(), 2);
            // Cursor keys and Delete do nothing in the box; Backspace edits.
            QTest::keyClick(Form5->Edit1, Qt::Key_Left);
            // If Left had moved the caret, Delete would remove the last letter; the unchanged text
            // shows that neither key reached the editor.
            QTest::keyClick(Form5->Edit1, Qt::Key_Delete);
            QCOMPARE(Form5->Edit1->text(), QStringLiteral("Иван"));
            QTest::keyClick(Form5->Edit1, Qt::Key_Backspace);
            QCOMPARE(Form5->Edit1->text(), QStringLiteral("Ива"));
            // A character outside the basic plane goes in whole.
            QTest::sendKeyEvent(QTest::Click, Form5->Edit1, Qt::Key_unknown, QStringLiteral("\U0001F600"), Qt::NoModifier);
            QCOMPARE(Form5->Edit1->text(), QStringLiteral("Ива\U0001F600"));
            // No name contains the emoji, so the list empties.
            QCOMPARE(workers.recordCount(), 0);
            // Going back to Ива restores both rows; Down from the first row lands on Иванов, which
            // Button2Click then picks.
            Form5->Edit1->setText(QStringLiteral("Ива"));
            QCOMPARE(workers.recordCount(), 2);
            QTest::keyClick(Form5->Edit1, Qt::Key_Down);
            Form5->Button2Click();
        });
        // The picked name and id reach the shift-entry dialog.
        QCOMPARE(Form11->Edit1->text(), QStringLiteral("Иванов Иван Иванович"));
        QCOMPARE(Form11->WorkerId, ivanov);
    }

    // Every list: Insert adds, Enter changes (or picks), Delete deletes, in
    // the search box and in the grid alike; a picker has no add or delete.
    void listKeys_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("picking");
        QTest::addColumn<QStringList>("pressed");
        // Button texts with their mnemonic ampersands, listed in the order in which Insert, Return
        // and Delete are pressed.
        const QStringList all{"Доб&авить", "&Изменить", "&Удалить"};
        QTest::newRow("workers") << "Form5" << false << all;
        QTest::newRow("products") << "Form3" << false << all;
        QTest::newRow("operations") << "Form4" << false << all;
        QTest::newRow("kinds") << "Form8" << false << all;
        QTest::newRow("groups") << "Form26" << false << all;
        // In a picker, only Return presses a button, the pick one.
        QTest::newRow("worker picker") << "Form5" << true << QStringList{"&Выбрать"};
        QTest::newRow("group picker") << "Form26" << true << QStringList{"&Выбрать"};
    }
    void listKeys()
    {
        QFETCH(QString, window);
        QFETCH(bool, picking);
        QFETCH(QStringList, pressed);
        // Maps each window name to the window and to the call that opens it. The worker and group
        // windows open either from the main menu as a book or as a picker.
        const QHash<QString, std::pair<ListWindow *, std::function<void()>>> windows{
            {"Form5", {Form5, [picking] { picking ? void(Form5->showPicking()) : Form1->N1Click(); }}},
            {"Form3", {Form3, [] { Form1->N3Click(); }}},
            {"Form4", {Form4, [] { Form1->N4Click(); }}},
            {"Form8", {Form8, [] { Form1->N6Click(); }}},
            {"Form26", {Form26, [picking] { picking ? void(Form26->showPicking()) : Form1->N8Click(); }}},
        };
        ListWindow *list = windows.value(window).first;
        // Four No answers decline every delete confirmation that the Delete key raises, so no row
        // is removed.
        Msg::Recorder boxes;
        boxes.answers = {Msg::No, Msg::No, Msg::No, Msg::No};
        whileShown(list, windows.value(window).second, [&] {
            QStringList got;
            // This inner hook, set while the list is shown, rejects the add or change dialog that
            // Insert or Return opens, so each key returns at once.
            Modal::Scope nested([](QDialog *) { return int(QDialog::Rejected); });
            for (QPushButton *b : list->findChildren<QPushButton *>())
                connect(b, &QPushButton::clicked, list, [&got, b] { got << b->text(); });
            // The same three keys are pressed first in the search box, then in the grid, and each
            // control must produce the same button sequence.
            for (QWidget *control : {static_cast<QWidget *>(list->Edit1), static_cast<QWidget *>(list->DBGrid1)}) {
                got.clear();
                for (const int key : {Qt::Key_Insert, Qt::Key_Return, Qt::Key_Delete})
                    QTest::keyClick(control, Qt::Key(key));
                QCOMPARE(got, pressed);
                if (picking)
                    break; // "Выбрать" ends the pick
            }
            for (QPushButton *b : list->findChildren<QPushButton *>())
                disconnect(b, &QPushButton::clicked, list, nullptr);
        });
    }

    void workerPick()
    {
        // Picking mode 1: the name trimmed and the id into the shift-entry dialog.
        whileShown(Form5, [] { Form11->Button3Click(); }, [&] {
            // In picking mode, add and delete are hidden and Button2 becomes the default pick
            // button, so Enter picks.
            QVERIFY(Form5->Button1->isHidden());
            QVERIFY(Form5->Button3->isHidden());
            QCOMPARE(Form5->Button2->text(), QStringLiteral("&Выбрать"));
            QVERIFY(Form5->Button2->isDefault());
            QCOMPARE(Form5->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ФИО"));
            // The worker number tells namesakes apart.
            QCOMPARE(Form5->DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Таб. №"));
            QCOMPARE(Form5->DBGrid1->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Должность"));
            // The name and staff position columns are both expected at 300 pixels.
            QCOMPARE(Form5->DBGrid1->columnWidth(0), 300);
            QCOMPARE(Form5->DBGrid1->columnWidth(2), 300);
            QVERIFY(DataModule6->Workers.locate(QStringLiteral("id"), petrov));
            Form5->Button2Click();
        });
        // The name is stored with trailing spaces; the shift-entry dialog receives it trimmed.
        QCOMPARE(Form11->Edit1->text(), QStringLiteral("Петров Антон Сергеевич"));
        QCOMPARE(Form11->WorkerId, petrov);
        // The pick closes the workers dataset again.
        QVERIFY(!DataModule6->Workers.isOpen());

        // An empty list hands nothing back; a box left from before is cleared
        // by the next opening.
        whileShown(Form5, [] { Form11->Button3Click(); }, [&] {
            QVERIFY(Form5->Edit1->text().isEmpty());
            Form5->Edit1->setText(QStringLiteral("Яковлев"));
            // Яковлев matches nobody, so Button2Click has no row to hand back, and the shift-entry
            // dialog keeps Петров.
            QVERIFY(DataModule6->Workers.isEmpty());
            Form5->Button2Click();
        });
        QCOMPARE(Form11->WorkerId, petrov);
        QCOMPARE(Form11->Edit1->text(), QStringLiteral("Петров Антон Сергеевич"));

        // The list answers whoever opened it; the shift-entry dialog keeps
        // its worker.
        int pickedId = 0;
        QString pickedName;
        const auto open = [&] {
            // showPicking gives a value only when a row was picked; its id and fio are taken from
            // it here.
            if (const auto picked = Form5->showPicking()) {
                pickedId = picked->id;
                pickedName = picked->fio;
            }
        };
        whileShown(Form5, open, [&] {
            QVERIFY(DataModule6->Workers.locate(QStringLiteral("id"), ivanenko));
            Form5->Button2Click();
        });
        QCOMPARE(pickedId, ivanenko);
        QCOMPARE(pickedName, QStringLiteral("Иваненко Пётр Павлович"));
        QCOMPARE(Form11->WorkerId, petrov);
    }

    void operationPicker()
    {
        // The position is new, so the picker must open on the first operation.
        Form11->openNew(monday);
        whileShown(Form4, [] { Form11->Button4Click(); }, [&] {
            DBGrid *grid = Form4->DBGrid1;
            QStringList titles, hidden;
            QList<int> widths;
            // Splits the grid's columns into visible titles with their widths and hidden titles.
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
                if (grid->isColumnHidden(c)) {
                    hidden << title;
                    continue;
                }
                titles << title;
                widths << grid->columnWidth(c);
            }
            QCOMPARE(titles, (QStringList{"Марка", "Ном. гр. ", "Опреция", "Цена (min)", "Вид", "Нормы (шт.)"}));
            // The set widths, widened where the bold title would not fit.
            const QList<int> set{300, 300, 243, 74, 139, 76};
            QFont bold = grid->horizontalHeader()->font();
            bold.setBold(true);
            for (int c = 0; c < set.size(); ++c)
                QCOMPARE(widths[c], std::max(set[c], QFontMetrics(bold).horizontalAdvance(titles[c]) + 12));
            QCOMPARE(hidden, (QStringList{"id", "i_id", "oper_vid"}));
            QCOMPARE(DataModule6->Oper.recNo(), 1); // a new position starts on the first operation
            QVERIFY(!Form4->Button1->isVisibleTo(Form4));
            QVERIFY(!Form4->Button3->isVisibleTo(Form4));
            QVERIFY(DataModule6->Oper.locate(QStringLiteral("id"), cut));
            // recNo counts from 1, grid rows from 0.
            const int row = DataModule6->Oper.recNo() - 1;
            // cut was created with the prices 12.5, 10 and 11; under the Цена (min) title the grid
            // shows 10, the smallest of them, and it shows 3 under norma.
            QCOMPARE(grid->cellText(row, QStringLiteral("cena")), QStringLiteral("10"));
            QCOMPARE(grid->cellText(row, QStringLiteral("norma")), QStringLiteral("3"));
            QCOMPARE(grid->cellText(row, QStringLiteral("s_caption")), QStringLiteral("Шкафы"));
            // A double-click picks just as the pick button does, filling in the operation id and
            // description.
            Form4->DBGrid1DblClick();
        });
        QCOMPARE(Form11->OperationId, cut);
        QCOMPARE(Form11->Edit2->text(), QStringLiteral("СТ-1200; Резка; Готовая продукция"));

        // Everything filtered out: nothing handed back.
        whileShown(Form4, [] { Form11->Button4Click(); }, [&] {
            // A filter that matches nothing leaves no current operation, so the pick button hands
            // nothing back.
            Form4->Edit1->setText(QStringLiteral("нет такой"));
            Form4->Button2Click();
        });
        QCOMPARE(Form11->OperationId, cut);
        QCOMPARE(Form11->Edit2->text(), QStringLiteral("СТ-1200; Резка; Готовая продукция"));

        // Changing a position: the list starts on that position's operation.
        f.position(Factory::Position{ivanov, shelf, paint, monday, 1, 5, 2});
        // Reloads the day sheet so that Smena1 holds the new position for openChange.
        Form1->FormActivate();
        // The position just added is the only one, since init wiped the shifts.
        Form11->openChange(DataModule6->Smena1);
        whileShown(Form4, [] { Form11->Button4Click(); }, [&] {
            QCOMPARE(DataModule6->Oper.intValue(QStringLiteral("id")), paint);
        });
    }

    void operationListMode()
    {
        // The book lists every operation, the one without a price too; the
        // picker above does not.
        Form4->openList();
        for (QWidget *w : std::initializer_list<QWidget *>{Form4->Button1, Form4->Button2, Form4->Button3, Form4->Button5,
                                                           Form4->CheckBox1})
            QVERIFY(w->isEnabled() && !w->isHidden());
        QCOMPARE(Form4->Button2->text(), QStringLiteral("&Изменить"));
        Dataset &oper = DataModule6->Oper;
        QVERIFY(oper.locate(QStringLiteral("marka"), QStringLiteral("Без цены")));
        // The operation created without prices has a null price and 0 under norma.
        QVERIFY(oper.isNull(QStringLiteral("cena")));
        QCOMPARE(oper.intValue(QStringLiteral("norma")), 0);
        oper.close();
    }

    void keyboardPickers()
    {
        // The real window and keys: the search box has the focus, Enter picks,
        // Esc leaves without a pick.
        Form11->openNew(monday);
        // The timer fires inside the modal loop that Button3Click enters next. It waits until the
        // picker is active and types into whatever widget has focus, so it also checks that the
        // search box gets the focus.
        QTimer::singleShot(0, [] {
            QVERIFY(QTest::qWaitForWindowActive(Form5));
            type(QApplication::focusWidget(), QStringLiteral("Пет"));
            // Пет leaves only Петров; Return picks him, and the loop ends with Accepted.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        Form11->Button3Click();
        QCOMPARE(Form5->result(), int(QDialog::Accepted));
        QCOMPARE(Form11->WorkerId, petrov);

        QTimer::singleShot(0, [] {
            QVERIFY(QTest::qWaitForWindowActive(Form4));
            // keyClicks is enough for ASCII digits; 1200 leaves the two СТ-1200 operations.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1200"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            // Key_Enter, the keypad key, must pick just as Return does.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        });
        Form11->Button4Click();
        QCOMPARE(Form4->result(), int(QDialog::Accepted));
        QCOMPARE(Form11->OperationId, cut); // "Покраска", then "Резка"; Down went to the second

        QTimer::singleShot(0, [] {
            QVERIFY(QTest::qWaitForWindowActive(Form5));
            type(QApplication::focusWidget(), QStringLiteral("Ив"));
            // Escape rejects, and the worker picked before stays.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        Form11->Button3Click();
        QCOMPARE(Form5->result(), int(QDialog::Rejected));
        QCOMPARE(Form11->WorkerId, petrov);
    }

    void workersBook()
    {
        Msg::Recorder boxes;
        whileShown(Form5, [] { Form1->N1Click(); }, [&] {
            Dataset &workers = DataModule6->Workers;
            QCOMPARE(Form5->Tag, 0);
            // As a book, the window shows add and delete, and Button2 edits instead of picking and
            // is not the default.
            QVERIFY(!Form5->Button1->isHidden());
            QVERIFY(!Form5->Button3->isHidden());
            QCOMPARE(Form5->Button2->text(), QStringLiteral("&Изменить"));
            QVERIFY(!Form5->Button2->isDefault());

            // Add: a name of spaces is refused; a name is stored trimmed and
            // as typed, with the department shown in the list.
            workers.setRecNo(3);
            whileShown(Form2, [] { Form5->Button1Click(); }, [&] {
                QCOMPARE(Form2->windowTitle(), QStringLiteral("Заведение данных нового работника"));
                QVERIFY(Form2->Edit1->text().isEmpty());
                // The lists hold exactly the rows from initTestCase: three departments, three
                // staff positions and two roles.
                QCOMPARE(Form2->LCB_department->count(), 3);
                QCOMPARE(Form2->LCB_staffpos->count(), 3);
                QCOMPARE(Form2->LCB_roles->count(), 2);
                Form2->Edit1->setText(QStringLiteral("   "));
                Form2->Button1Click();
                QCOMPARE(boxes.texts(), QStringList{"ФИО нужно заполнить!"});
                // A refused name stores nothing, and the dialog's result stays Rejected.
                QCOMPARE(Form2->result(), int(QDialog::Rejected));
                // Control characters and direction marks alone are no name.
                boxes.clear();
                Form2->Edit1->setText(QStringLiteral("\n\t\u202E\u200F\r"));
                Form2->Button1Click();
                QCOMPARE(boxes.texts(), QStringList{"ФИО нужно заполнить!"});
                // Longer than the column: refused, never cut.
                boxes.clear();
                // 255 letters, one more than the 254 the column holds.
                Form2->Edit1->setText(QString(255, QChar(u'Я')));
                Form2->Button1Click();
                QCOMPARE(boxes.texts(),
                         QStringList{"Поле «ФИО» вмещает не более 254 знаков, а введено 255. Сократите его."});
                QCOMPARE(Form2->result(), int(QDialog::Rejected));
                // The text is left whole at 255, so the user can shorten it.
                QCOMPARE(Form2->Edit1->text().size(), 255);
                boxes.clear();
                // The outer spaces, the direction mark and the newline are stripped; the inner
                // quote, backslash and spaces are kept as typed.
                Form2->Edit1->setText(QStringLiteral("  Д'Артаньян \\ Шарль\u202E\n  "));
                Form2->LCB_department->setCurrentIndex(1);
                Form2->Button1Click();
            });
            // The new name sorts first, and the cursor is on row 1.
            QCOMPARE(workers.recNo(), 1);
            const int added = db.value(QStringLiteral("select max(id) from accounts_dep.person")).toInt();
            QCOMPARE(fioOf(added), QStringLiteral("Д'Артаньян \\ Шарль"));
            // Department index 1 is Цех 'Покраска', and the choice is stored in s_staffpos_hl.
            QCOMPARE(db.value(QStringLiteral("select s_staffpos_hl from accounts_dep.person where id=%1").arg(added)).toString(),
                     QStringLiteral("Цех 'Покраска'"));
            QVERIFY(workers.locate(QStringLiteral("id"), added));

            // Change: the row number stays; the department list keeps the
            // entry chosen before.
            workers.setRecNo(4);
            const int changed = workers.intValue(QStringLiteral("id"));
            whileShown(Form2, [] { Form5->Button2Click(); }, [&] {
                QCOMPARE(Form2->windowTitle(), QStringLiteral("Изменение данных работника"));
                QCOMPARE(Form2->Edit1->text(), fioOf(changed).trimmed());
                // The department list still shows the entry chosen in the add dialog.
                QCOMPARE(Form2->LCB_department->currentText(), QStringLiteral("Цех 'Покраска'"));
                Form2->Edit1->setText(QStringLiteral("Ёлкин Ёж"));
                Form2->Button1Click();
            });
            QCOMPARE(workers.recNo(), 4);
            QCOMPARE(fioOf(changed), QStringLiteral("Ёлкин Ёж"));

            // Delete asks first; the row number stays, or the last row.
            const int count = workers.recordCount();
            boxes.clear();
            // Only the first delete is declined; the later ones go through.
            boxes.answers = {Msg::No};
            Form5->Button3Click();
            // The question names the current worker and has the caption Удаление.
            QCOMPARE(boxes.boxes.last().text, QStringLiteral("Удалить работника?\n\nИванов Иван Иванович"));
            QCOMPARE(boxes.boxes.last().caption, QStringLiteral("Удаление"));
            QCOMPARE(workers.recordCount(), count);
            workers.setRecNo(2);
            const int deleted = workers.intValue(QStringLiteral("id"));
            Form5->Button3Click();
            QCOMPARE(workers.recordCount(), count - 1);
            QCOMPARE(workers.recNo(), 2);
            QVERIFY(fioOf(deleted).isEmpty());
            // With six workers (five from init plus the added one) and one deleted, deleting the
            // last of the remaining five leaves four, and the cursor sits on the new last row, 4 =
            // count - 2.
            workers.last();
            Form5->Button3Click();
            QCOMPARE(workers.recNo(), count - 2);

            // Nothing to change or delete in an empty list.
            Form5->Edit1->setText(QStringLiteral("Нет такого"));
            boxes.clear();
            // The hook fails the test if the change dialog is shown at all.
            whileShown(Form2, [] { Form5->Button2Click(); }, [] { QFAIL("the dialog must not open"); });
            Form5->Button3Click();
            QVERIFY(boxes.boxes.isEmpty());
            Form5->Edit1->clear();
        });
        // Closing the book closes the workers dataset.
        QVERIFY(!DataModule6->Workers.isOpen());
    }

    void nameAtTheColumnLimit()
    {
        // Exactly as long as the column, ending in an emoji: stored whole,
        // since the limit counts characters, not halves of them.
        Msg::Recorder boxes;
        // 253 letters plus one emoji make 254 characters but 255 UTF-16 units, the same unit count
        // that workersBook saw refused.
        const QString longest = QString(253, QChar(u'Я')) + QStringLiteral("\U0001F600");
        Form2->Tag = 1;
        Form2->reopenLists();
        Form2->Edit1->setText(longest);
        Form2->Button1Click();
        QCOMPARE(boxes.texts(), QStringList{});
        QCOMPARE(fioOf(db.value(QStringLiteral("select max(id) from accounts_dep.person")).toInt()), longest);
        db.exec(QStringLiteral("delete from accounts_dep.person where id=(select max(id) from accounts_dep.person)"));
    }

    void addedWorkerIsEverywhere()
    {
        // A worker added in the book is listed by the picker and, with a
        // position, in the day sheet.
        Form2->Tag = 1;
        Form2->reopenLists();
        Form2->Edit1->setText(QStringLiteral("Новиков Олег Игоревич"));
        Form2->Button1Click();
        const int added = db.value(QStringLiteral("select max(id) from accounts_dep.person")).toInt();
        whileShown(Form5, [] { Form11->Button3Click(); }, [&] {
            QVERIFY(DataModule6->Workers.locate(QStringLiteral("id"), added));
            Form5->Button2Click();
        });
        QCOMPARE(Form11->WorkerId, added);
        f.position(Factory::Position{added, shelf, cut, monday, 1, 10, 2});
        // Reloads the day sheet so that Smena1 holds the new position.
        Form1->FormActivate();
        QVERIFY(DataModule6->Smena1.locate(QStringLiteral("w_id"), added));
        // The day sheet shows the surname and initials, so Новиков Олег Игоревич becomes Новиков
        // О.И.
        QCOMPARE(DataModule6->Smena1.text(QStringLiteral("fio")), QStringLiteral("Новиков О.И."));
    }

    void mouseWheelStepsTheFocusedList()
    {
        Form2->reopenLists();
        Form2->show();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
        Form2->LCB_staffpos->setCurrentIndex(0);
        Form2->LCB_roles->setCurrentIndex(0);
        Form2->LCB_staffpos->setFocus();
        QVERIFY(Form2->LCB_staffpos->hasFocus());
        // Builds a wheel event at (5, 5) in the target's coordinates. dy is the vertical angle
        // delta: 120 is one notch, and a negative value means down.
        const auto wheel = [](QWidget *over, int dy) {
            QWheelEvent e(QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(over, &e);
        };
        // One notch down moves the focused staff position list from 0 to 1, even though the
        // pointer is over the group box.
        wheel(Form2->GroupBox1, -120); // down, anywhere in the dialog
        QCOMPARE(Form2->LCB_staffpos->currentIndex(), 1);
        wheel(Form2->LCB_roles, -120); // over another list: still the focused one
        QCOMPARE(Form2->LCB_staffpos->currentIndex(), 2);
        QCOMPARE(Form2->LCB_roles->currentIndex(), 0);
        // One notch up, over the name field, steps the focused list back to 1.
        wheel(Form2->Edit1, 120);
        QCOMPARE(Form2->LCB_staffpos->currentIndex(), 1);
        Form2->Edit1->setFocus();
        wheel(Form2->GroupBox1, -120); // no list has the focus
        QCOMPARE(Form2->LCB_staffpos->currentIndex(), 1);
        Form2->hide();
    }
};

// Creates the QApplication that the widgets need and runs the test slots in declaration order,
// with init and cleanup around each.
QTEST_MAIN(TestRefbooks)
#include "tst_refbooks.moc"
