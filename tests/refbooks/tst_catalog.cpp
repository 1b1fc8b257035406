/*
 * Drives the catalog windows for nomenclature groups, kinds of operation, products, operations and
 * their price records by calling their button and grid handlers directly, then checks the message
 * boxes shown and the rows left in the database. Before each test, init pins today's date, empties
 * the catalog tables, creates the windows again and logs in; cleanup destroys them. Modal dialogs
 * never block: whileShown installs a Modal::Scope hook that runs the test's actions while a given
 * window is shown and returns its result, and Msg::Recorder captures every box and hands out
 * scripted answers. Factory f builds fixture rows through the same TestDb that value and count
 * read back.
 */
#include "Unit1.h"
#include "Unit10.h"
#include "Unit22.h"
#include "Unit26.h"
#include "Unit29.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit6.h"
#include "Unit7.h"
#include "Unit8.h"
#include "Unit9.h"
#include "clock.h"
#include "catalog.h"
#include "dataset.h"
#include "dberror.h"
#include "factory.h"
#include "messages.h"
#include "modal.h"
#include "normmodel.h"
#include "program.h"
#include "spreadsheet.h"
#include "startup.h"
#include "drive.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QApplication>

// The books of nomenclature groups, kinds of operation, products and
// operations with their price records.
class TestCatalog : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("catalog")};
    // Built on db, so the rows it creates are in the same test database that the windows open and
    // that value and count query.
    Factory f{db};
    // The date handed to Clock in init: 7 December 2026, which is a Monday; fixtures date
    // positions from it, and productCutoff's December row uses the same day.
    const QDate monday{2026, 12, 7};

    // Runs `user` while the window is shown (modally, through the test hook);
    // other windows opened meanwhile go to `nested`.
    void whileShown(QDialog *window, const std::function<void()> &open, const std::function<void()> &user,
                    const std::function<void(QDialog *)> &nested = {})
    {
        // The hook sees every dialog exec'd while the scope lives. It sets Rejected first, so a
        // window the callback does not accept reports Rejected, and it returns d->result() as the
        // exec value. Windows other than `window` go to `nested` if one is given; otherwise they
        // are simply rejected.
        Modal::Scope scope([&](QDialog *d) {
            d->setResult(QDialog::Rejected);
            if (d == window)
                user();
            else if (nested)
                nested(d);
            return d->result();
        });
        // open runs inside the scope so every dialog it opens passes through the hook; the hook is
        // gone once whileShown returns.
        open();
    }

    // Reads through the test's own connection, so it sees what the windows wrote once their
    // statements have run.
    QVariant value(const QString &sql) { return db.value(sql); }
    int count(const QString &sql) { return value(sql).toInt(); }
    // Collects one field from every record in the dataset's own order, as strings, so whole lists
    // can be compared at once.
    QStringList column(Dataset &list, const QString &field)
    {
        QStringList out;
        for (int row = 0; row < list.recordCount(); ++row)
            out << list.valueAt(row, field).toString();
        return out;
    }

    // A product with two operations and positions of two workers; the first
    // worker also made another product the same day.
    struct DeleteFixture {
        // Ids of the first product, the second product, the first product's stage-0 operation, and
        // the two workers.
        int product = 0, other = 0, oper = 0, ivanov = 0, petrov = 0;
    };
    DeleteFixture deleteFixture()
    {
        DeleteFixture x;
        const int g = f.group(QStringLiteral("Шкафы"));
        const int cut = f.kind(QStringLiteral("Резка"));
        x.product = f.product(QStringLiteral("СТ-1"), g);
        x.other = f.product(QStringLiteral("СТ-2"), g);
        x.oper = f.operation(x.product, cut, 0, {10});
        f.operation(x.product, cut, 1, {5});
        const int otherOper = f.operation(x.other, cut, 0, {7});
        x.ivanov = f.worker(QStringLiteral("Иванов"));
        x.petrov = f.worker(QStringLiteral("Петров"));
        // The first worker has positions on both products on the same day; the sheet below holds
        // their sum, 3 + 5 = 8, in cell d7 of month 12, shift 1.
        f.position({x.ivanov, x.product, x.oper, monday, 1, 10, 5, 0, 3});
        f.position({x.ivanov, x.other, otherOper, monday, 1, 7, 5, 0, 5});
        // Monday minus 40 days is 28 October 2026, which is why the sheet row for this worker
        // fills d28 of month 10, shift 2, with this position's 8.
        f.position({x.petrov, x.product, x.oper, monday.addDays(-40), 2, 10, 5, 0, 8});
        // The hours sheet as the day sheet keeps it.
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, month, year, smena, d7) values(%1, 12, 2026, 1, 8); "
                               "insert into accounts_dep.h_tabel(w_id, month, year, smena, d28) values(%2, 10, 2026, 2, 8)")
                    .arg(x.ivanov)
                    .arg(x.petrov));
        // Each test calls this once after init has emptied the tables, so the ids are the only
        // rows of their kind apart from those init keeps.
        return x;
    }

private Q_SLOTS:
    // As on the factory's workstations: Russian number formats.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // Program state and the clock are reset before the windows exist, so nothing they load at
    // creation sees values left from the previous test.
    void init()
    {
        Program::resetForTests();
        Clock::setTodayForTests(monday);
        // Dependent rows go first (positions, hours, norms, operations) and the products and
        // groups they point to last. Kinds with id 7777 and above are kept: the kind lists below
        // always contain «ср. сдельная» and «хоз. работы», which no test creates.
        db.exec(QStringLiteral("delete from accounts_dep.smena; delete from accounts_dep.h_tabel; delete from accounts_dep.norm; "
                               "delete from accounts_dep.oper; delete from accounts_dep.fatigue; "
                               "delete from cmn_gds_and_srv.gds_and_srv; delete from cmn_classifier.item; "
                               "delete from accounts_dep.vid_oper where id < 7777; delete from accounts_dep.person"));
        // The windows connect to the test database through its name and socket directory; QVERIFY
        // returns early, so a failed start skips the test body.
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
        QVERIFY(logInConnection(QStringLiteral("7348")));
        DataModule6->DbDelim = QStringLiteral(".");
    }
    // Fresh windows per test, so widget state such as a ticked box or a search text carries over
    // only within one test.
    void cleanup() { Startup::destroyWindows(); }

    void menuOpensTheBooks()
    {
        // After the login, all four book entries of the main menu must be enabled.
        for (QAction *a : {Form1->N3, Form1->N4, Form1->N6, Form1->N8})
            QVERIFY(a->isEnabled());
        QStringList shown;
        // Records the title of every dialog opened and rejects each one at once, so each book
        // opens and closes without a user.
        Modal::Scope scope([&](QDialog *d) {
            shown << d->windowTitle();
            return int(QDialog::Rejected);
        });
        for (QAction *a : {Form1->N3, Form1->N4, Form1->N6, Form1->N8})
            a->trigger();
        // Titles come in trigger order: N3 products, N4 operations, N6 kinds, N8 nomenclature.
        QCOMPARE(shown, (QStringList{"Изделия (3)", "Операции", "Виды операций (8)", "Номенклатура (26)"}));
        // Once the operations book closes, the shared Oper dataset carries the same SQL as a
        // freshly built data module again, the one the picker uses.
        QCOMPARE(DataModule6->Oper.sql(), TDataModule6().Oper.sql()); // the picker's list again
        // Each book closes its dataset when its window closes.
        QVERIFY(!DataModule6->Izdel.isOpen() && !DataModule6->Oper.isOpen() && !DataModule6->Vid_oper.isOpen()
                && !Form26->item.isOpen());
    }

    // ---- nomenclature groups -------------------------------------------------

    void groupSave()
    {
        // One group before the refused add, so the count of 1 below shows that nothing was
        // written.
        f.group(QStringLiteral("Шкафы"));
        Msg::Recorder boxes;
        Form26->openList();
        // An empty name (blanks, a line break) is refused, nothing written.
        whileShown(Form29, [] { Form26->Button2Click(); }, [] {
            Form29->Edit1->setText(QStringLiteral("  \n "));
            Form29->Button1Click();
        });
        // Blanks and a line break count as empty, and the refusal comes before any write.
        QCOMPARE(boxes.texts(), QStringList{"Все поля должны быть заполнены!"});
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_classifier.item")), 1);

        // Stored as typed, level 2 from the database; the box left ticked
        // from before marks the new group as not in use.
        Form29->CheckBox1->setChecked(true);
        // Form29 keeps its widgets between openings, so the box ticked before the add dialog opens
        // is saved as b_excluded 1. The blanks around the name are trimmed; the apostrophe,
        // backslash and guillemets are stored unchanged.
        whileShown(Form29, [] { Form26->Button2Click(); }, [] {
            Form29->Edit1->setText(QStringLiteral("  Д'Арт \\ «Уголки» "));
            Form29->Button1Click();
        });
        QCOMPARE(value(QStringLiteral("select s_caption || '|' || id_level || '|' || b_excluded from cmn_classifier.item "
                                      "where s_caption like 'Д%'"))
                     .toString(),
                 QStringLiteral("Д'Арт \\ «Уголки»|2|1"));
        // The new group sorts before «Шкафы», and its excluded flag shows as "V" in the s_excl
        // column, while the group in use shows empty.
        QCOMPARE(column(Form26->item, QStringLiteral("s_excl")), (QStringList{"V", ""}));

        // A change of the current group.
        Form26->item.setRecNo(2);
        // Record 2 is «Шкафы»; the double-click opens the change dialog filled from the current
        // row, with the box clear because that group is in use.
        whileShown(Form29, [] { Form26->DBGrid1DblClick(); }, [] {
            QCOMPARE(Form29->Edit1->text(), QStringLiteral("Шкафы"));
            QVERIFY(!Form29->CheckBox1->isChecked());
            Form29->Edit1->setText(QStringLiteral("Шкафы металлические"));
            Form29->CheckBox1->setChecked(true);
            Form29->Button1Click();
        });
        // The list is read again after the change, yet the cursor stays on the same record, now
        // with the new caption and the excluded mark.
        QCOMPARE(Form26->item.recNo(), 2);
        QCOMPARE(Form26->item.text(QStringLiteral("s_caption")), QStringLiteral("Шкафы металлические"));
        QCOMPARE(Form26->item.text(QStringLiteral("s_excl")), QStringLiteral("V"));
        Form26->item.close();
    }

    // Three ways a group can be in use: a product, a fatigue row, or a row in a table the catalog
    // knows nothing of, which only the database's foreign key catches.
    void groupDeleteRefused_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("message");
        QTest::newRow("product") << "product" << "В номенклатурной группе есть изделия.";
        QTest::newRow("maintenance record") << "fatigue" << "В номенклатурной группе есть операции.";
        QTest::newRow("kept by the database") << "foreign key"
                                              << "Номенклатурная группа используется в других данных предприятия, поэтому "
                                                 "её нельзя удалить. Отметьте её как «Не используется».";
    }
    // The first two cases are found by the catalog's own checks and reported in a box; the third
    // reaches the database and comes back as a UserError thrown out of the handler.
    void groupDeleteRefused()
    {
        QFETCH(QString, use);
        QFETCH(QString, message);
        const int g = f.group(QStringLiteral("Кронштейны"));
        if (use == QLatin1String("product"))
            f.product(QStringLiteral("КР-1"), g);
        else if (use == QLatin1String("fatigue"))
            db.exec(QStringLiteral("insert into accounts_dep.fatigue(id_p, id_o, id_nom, d_date, cnt, price) "
                                   "values(1, 7777, %1, current_date, 8, 100)").arg(g));
        else
            db.exec(QStringLiteral("create table public.other_app(id_item integer references cmn_classifier.item(id)); "
                                   "insert into public.other_app values(%1)").arg(g));
        Msg::Recorder boxes;
        Form26->openList();
        if (use == QLatin1String("foreign key")) {
            // The error leaves Button1Click instead of being shown, so the test catches it; QFAIL
            // fires if the call returns normally.
            try {
                Form26->Button1Click();
                QFAIL("the delete was not refused");
            } catch (const UserError &e) {
                QCOMPARE(e.message(), message);
            }
            // Dropped before the test ends: left behind, the reference would block init's delete
            // from cmn_classifier.item in the next test.
            db.exec(QStringLiteral("drop table public.other_app"));
        } else {
            Form26->Button1Click();
            QCOMPARE(boxes.texts(), QStringList{message});
            // A refusal uses the "Удаление" caption with an Error icon, not a question.
            QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Удаление"));
            QCOMPARE(boxes.boxes[0].icon, Msg::Icon::Error);
        }
        // Whatever the refusal, the group is still the only item.
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_classifier.item")), 1);
        Form26->item.close();
    }

    void groupDeleteRowReturn()
    {
        for (const char *name : {"А-группа", "Б-группа", "В-группа"})
            f.group(QString::fromUtf8(name));
        Msg::Recorder boxes;
        Form26->openList();
        Form26->item.setRecNo(2);
        // The one scripted answer is No, so the first delete only asks; the later deletes get no
        // scripted answer and go through.
        boxes.answers = {Msg::No};
        Form26->Button1Click();
        // The question names the current row's caption after a blank line.
        QCOMPARE(boxes.texts(), QStringList{"Удалить позицию из списка?\n\nБ-группа"});
        QCOMPARE(Form26->item.recordCount(), 3);
        Form26->Button1Click(); // Yes
        QCOMPARE(column(Form26->item, QStringLiteral("s_caption")), (QStringList{"А-группа", "В-группа"}));
        // After deleting row 2 of 3, the cursor stays at 2, which is now «В-группа».
        QCOMPARE(Form26->item.recNo(), 2);
        Form26->Button1Click(); // the last row: the list goes to its new last row
        // Deleting row 2 of 2 leaves a single row, and the cursor moves back to 1.
        QCOMPARE(Form26->item.recNo(), 1);
        QCOMPARE(Form26->item.text(QStringLiteral("s_caption")), QStringLiteral("А-группа"));
        Form26->item.close();
    }

    void groupPicking24()
    {
        // The trailing blank is kept in the database, and the pick returns it unchanged.
        const int cases = f.group(QStringLiteral("Шкафы "));
        f.group(QStringLiteral("Щиты"));
        // An excluded group, inserted directly, must stay out of the picking list.
        db.exec(QStringLiteral("insert into cmn_classifier.item(s_caption, b_excluded) values('Шпильки', 1)"));
        std::optional<NomGroup> picked;
        // In picking mode, button 3 reads «&Выбрать», add and delete are hidden, column 1 is
        // hidden and the width is 460. Once the window closes, the column and the 585 width come
        // back, and the dataset is closed and unfiltered.
        whileShown(Form26, [&] { picked = Form26->showPicking(); }, [&] {
            QCOMPARE(Form26->Button3->text(), QStringLiteral("&Выбрать"));
            QVERIFY(Form26->Button1->isHidden() && Form26->Button2->isHidden());
            QVERIFY(Form26->DBGrid1->isColumnHidden(1));
            QCOMPARE(Form26->width(), 460);
            QCOMPARE(column(Form26->item, QStringLiteral("s_caption")), (QStringList{"Шкафы ", "Щиты"}));
            // The search keeps to the groups in use.
            Form26->Edit1->setText(QStringLiteral("Ш"));
            // «Шпильки» also starts with «Ш», but it is excluded, so only «Шкафы » matches; «Щиты»
            // starts with another letter.
            QCOMPARE(column(Form26->item, QStringLiteral("s_caption")), QStringList{"Шкафы "});
            Form26->Button3->click();
        });
        // Button 3 returns the current row as id and caption.
        QVERIFY(picked);
        QCOMPARE(picked->id, cases);
        QCOMPARE(picked->caption, QStringLiteral("Шкафы ")); // as stored
        QVERIFY(!Form26->DBGrid1->isColumnHidden(1));
        QCOMPARE(Form26->width(), 585);
        QVERIFY(!Form26->item.isOpen() && !Form26->item.isFiltered());

        // "Выход", and a list with nothing to pick, hand back nothing.
        whileShown(Form26, [&] { picked = Form26->showPicking(); }, [] { Form26->Button4Click(); });
        // «Выход» closes the window without a pick.
        QVERIFY(!picked);
        // A search that leaves no rows: the double-click then has nothing to pick, and showPicking
        // returns empty.
        whileShown(Form26, [&] { picked = Form26->showPicking(); }, [] {
            Form26->Edit1->setText(QStringLiteral("нет такой"));
            Form26->DBGrid1DblClick();
        });
        QVERIFY(!picked);
        Form26->Edit1->clear();
    }

    // ---- kinds of operation ---------------------------------------------------

    void kindSave_data()
    {
        // Tag 1 adds through Button1, tag 2 changes the kind under the cursor through Button2. A
        // name is a duplicate when it matches another kind ignoring letter case and surrounding
        // blanks; a kind may take its own name in other capitals.
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("kinds");
        // Two kinds from the fixture plus the two that survive init, in the order the list shows
        // them.
        const QStringList before{"Покраска", "Резка", "ср. сдельная", "хоз. работы"};
        QTest::newRow("add: other letter case") << 1 << "  рЕЗКА " << "Такая операция уже заведена!" << before;
        // Surrounding blanks are trimmed, and the quotes and backslash are stored as typed; the
        // new name sorts first.
        QTest::newRow("add: trimmed, quotes kept")
            << 1 << "  Гибка \"П\" 'Г' \\ " << ""
            << QStringList{"Гибка \"П\" 'Г' \\", "Покраска", "Резка", "ср. сдельная", "хоз. работы"};
        QTest::newRow("add: empty") << 1 << "   " << "Все поля должны быть заполнены!" << before;
        QTest::newRow("change: own name in capitals") << 2 << "РЕЗКА" << ""
                                                       << QStringList{"Покраска", "РЕЗКА", "ср. сдельная", "хоз. работы"};
        QTest::newRow("change: another kind's name") << 2 << "покраска" << "Такая операция уже заведена!" << before;
    }
    void kindSave()
    {
        QFETCH(int, tag);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, kinds);
        f.kind(QStringLiteral("Резка"));
        f.kind(QStringLiteral("Покраска"));
        Msg::Recorder boxes;
        Form8->openList();
        // The search box appears only when Form8 picks for another window, as in
        // operationAddGetsItsFirstPrice.
        QVERIFY(Form8->Edit1->isHidden()); // no search box in the book
        Dataset &list = DataModule6->Vid_oper;
        // The cursor is put on «Резка», so the change rows edit that kind.
        QVERIFY(list.locate(QStringLiteral("vid"), QStringLiteral("Резка")));
        // The title tells an add from a change.
        whileShown(Form9, [&] { tag == 1 ? Form8->Button1Click() : Form8->Button2Click(); }, [&] {
            QCOMPARE(Form9->windowTitle(), tag == 1 ? QStringLiteral("Заведение нового вида операций")
                                                    : QStringLiteral("Изменение данных вида операции"));
            Form9->Edit1->setText(typed);
            Form9->Button1Click();
        });
        // An accepted save shows no box at all.
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(column(list, QStringLiteral("vid")), kinds);
        list.close();
    }

    void kindDelete()
    {
        // «Резка» gets one operation and «Сварка» none, so only «Сварка» can go.
        const int used = f.kind(QStringLiteral("Резка"));
        f.kind(QStringLiteral("Сварка"));
        f.operation(f.product(QStringLiteral("СТ-1"), f.group(QStringLiteral("Шкафы"))), used, 0, {1});
        Msg::Recorder boxes;
        Form8->openList();
        Dataset &list = DataModule6->Vid_oper;
        // The two kinds init keeps and the kind in use are each refused with an Error box; none of
        // them gets a question.
        for (const char *name : {"хоз. работы", "ср. сдельная", "Резка"}) {
            QVERIFY(list.locate(QStringLiteral("vid"), QString::fromUtf8(name)));
            Form8->Button3Click();
        }
        QCOMPARE(boxes.boxes.size(), 3);
        for (const Msg::Recorder::Box &box : boxes.boxes)
            QCOMPARE(box.icon, Msg::Icon::Error); // refused, no question
        // The refusal names the kind, and the message for the kind in use carries its count of
        // operations, (1).
        QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("хоз. работы")));
        QVERIFY(boxes.boxes[2].text.contains(QStringLiteral("(1)")));
        // Four kinds remain: the two created here and the two kept by init.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.vid_oper")), 4);

        boxes.clear();
        QVERIFY(list.locate(QStringLiteral("vid"), QStringLiteral("Сварка")));
        // An unused kind gets a question naming it; with no answers scripted it is deleted and the
        // list is read again.
        Form8->Button3Click();
        QCOMPARE(boxes.texts(), QStringList{"Удалить вид операции?\n\nСварка"});
        QCOMPARE(column(list, QStringLiteral("vid")), (QStringList{"Резка", "ср. сдельная", "хоз. работы"}));
        list.close();
    }

    // ---- products -----------------------------------------------------------

    void productSave_data()
    {
        // `stored` reads caption|massa|id_msm_bs|s_description|nom of the checked product. The 6
        // and the empty description are what both the factory and the dialog leave in those
        // columns.
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("massa");
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored"); // the product's row afterwards
        const QString before = QStringLiteral("Щит-ЩР1|1.500000|6||Шкафы");
        // The mark check ignores letter case in Cyrillic too: «щит-щр1» matches «Щит-ЩР1».
        QTest::newRow("add: Cyrillic mark in lower case") << 1 << "щит-щр1" << "2" << true
                                                          << "Такая марка изделия уже заведена!" << before;
        // Blanks are trimmed, the quotes and backslash kept, and massa stored as 3.250000. Group
        // index 1 is «Щиты».
        QTest::newRow("add: quotes and backslash")
            << 1 << " Д'Арт \\ \"5\" " << "3.25" << true << "" << "Д'Арт \\ \"5\"|3.250000|6||Щиты";
        // Index -1 leaves no group chosen, so the form counts as incomplete.
        QTest::newRow("add: no group") << 1 << "Новый" << "1" << false << "Все поля должны быть заполнены!" << before;
        // «1.2.3» is not a number; the message names the field «Расценка», which holds massa.
        QTest::newRow("add: no number") << 1 << "Новый" << "1.2.3" << true
                                        << "В поле «Расценка» должно быть число, например 12.5" << before;
        // Under the Russian locale a decimal comma is accepted and stored as 2.750000; changing
        // the mark to its own capitals is not a duplicate.
        QTest::newRow("change: own mark, decimal comma") << 2 << "ЩИТ-ЩР1" << "2,75" << true << ""
                                                          << "ЩИТ-ЩР1|2.750000|6||Щиты";
        QTest::newRow("change: whole number stays") << 2 << "Щит-ЩР1" << "5" << true << "" << "Щит-ЩР1|5.000000|6||Щиты";
        QTest::newRow("change: another product's mark") << 2 << "шкаф-1" << "1" << true
                                                         << "Такая марка изделия уже заведена!" << before;
        // 18446744073709551617 is 2^64 + 1, more than 64 bits hold, yet 20 digits still fit the
        // massa column and are stored whole. The 23-digit row below is refused.
        QTest::newRow("change: 20 digits, exactly") << 2 << "Щит-ЩР1" << "18446744073709551617" << true << ""
                                                    << "Щит-ЩР1|18446744073709551617.000000|6||Щиты";
        QTest::newRow("add: more digits than the column holds") << 1 << "Новый" << "12345678901234567890123" << true
                                                                << "В поле «Расценка» должно быть число, например 12.5"
                                                                << before;
    }
    // Two groups in use plus one excluded, and two products in «Шкафы»; the cursor is put on
    // «Щит-ЩР1» for the change rows.
    void productSave()
    {
        QFETCH(int, tag);
        QFETCH(QString, mark);
        QFETCH(QString, massa);
        QFETCH(bool, group);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        const int cases = f.group(QStringLiteral("Шкафы"));
        f.group(QStringLiteral("Щиты"));
        db.exec(QStringLiteral("insert into cmn_classifier.item(s_caption, b_excluded) values('Старые', 1)"));
        f.product(QStringLiteral("Щит-ЩР1"), cases, 1.5);
        f.product(QStringLiteral("Шкаф-1"), cases, 1);
        Msg::Recorder boxes;
        Form3->openList();
        QVERIFY(DataModule6->Izdel.locate(QStringLiteral("marka"), QStringLiteral("Щит-ЩР1")));
        whileShown(Form7, [&] { tag == 1 ? Form3->Button1Click() : Form3->Button2Click(); }, [&] {
            // Groups in use only; a change starts on the product's group.
            QCOMPARE(Form7->cb_item->count(), 2);
            if (tag == 2) {
                QCOMPARE(Form7->cb_item->currentText(), QStringLiteral("Шкафы"));
                // The stored 1.5 is shown with the locale's comma.
                QCOMPARE(Form7->Edit2->text(), QStringLiteral("1,5"));
            }
            Form7->Edit1->setText(mark);
            Form7->Edit2->setText(massa);
            // 1 picks «Щиты»; -1 leaves the combo empty.
            Form7->cb_item->setCurrentIndex(group ? 1 : -1);
            Form7->Button1Click();
        });
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        // After a change or a refused add, the first product (min id) is checked; after an
        // accepted add, the new one (max id).
        const QString id = tag == 2 || !message.isEmpty() ? QStringLiteral("(select min(id) from cmn_gds_and_srv.gds_and_srv)")
                                                          : QStringLiteral("(select max(id) from cmn_gds_and_srv.gds_and_srv)");
        // The join to izdel shows that the product's nom follows the group chosen in the dialog.
        QCOMPARE(value(QStringLiteral("select g.s_caption || '|' || g.massa || '|' || g.id_msm_bs || '|' || g.s_description "
                                      "|| '|' || i.nom from cmn_gds_and_srv.gds_and_srv g join accounts_dep.izdel i on "
                                      "i.id = g.id where g.id = ")
                       + id)
                     .toString(),
                 stored);
        DataModule6->Izdel.close();
    }

    // The massa field filters keys as they are typed. Worked example: «1,5x.а2» becomes «1.5.2»:
    // the comma turns into a dot, the letters are dropped, and the second dot is let through for
    // the save check to refuse. Backspace still works.
    void massaKeys()
    {
        Form7->Edit2->clear();
        Form7->Edit2->setFocus();
        // Each character goes out as a key event carrying its text, with the key code taken from
        // the upper-cased character.
        for (const QChar c : QStringLiteral("1,5x.а2"))
            QTest::sendKeyEvent(QTest::Click, Form7->Edit2, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        QCOMPARE(Form7->Edit2->text(), QStringLiteral("1.5.2"));
        QTest::keyClick(Form7->Edit2, Qt::Key_Backspace);
        QCOMPARE(Form7->Edit2->text(), QStringLiteral("1.5."));
    }

    void productCutoff_data()
    {
        // The cutoff is the first day of the month before today's, with the year 2000 in every
        // row. Worked example: 20 January 2026 gives 1 December 2000, and 31 May gives 1 April
        // 2000.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("cutoff");
        QTest::newRow("January") << QDate(2026, 1, 20) << QDate(2000, 12, 1);
        QTest::newRow("May") << QDate(2026, 5, 31) << QDate(2000, 4, 1);
        QTest::newRow("December") << QDate(2026, 12, 7) << QDate(2000, 11, 1);
    }
    void productCutoff()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, cutoff);
        QCOMPARE(Catalog::productCutoff(today), cutoff);
    }

    // Deleting the first product of the fixture: a No to the prices question keeps its operations,
    // and a Yes to the second question removes its positions and its goods row.
    void productDeleteQuestions()
    {
        const DeleteFixture x = deleteFixture();
        Msg::Recorder boxes;
        boxes.answers = {Msg::No, Msg::Yes}; // keep the prices, delete the product
        Form3->openList();
        QVERIFY(DataModule6->Izdel.locate(QStringLiteral("id"), x.product));
        Form3->Button3Click();
        // With positions on the product, the second question warns that positions in the current,
        // previous and earlier months go as well.
        QCOMPARE(boxes.texts(), (QStringList{"По изделию есть расценки они будут удалены!!!\n\nСТ-1",
                                             "По изделию есть операции в текущем, предыдущем месяцах и ранее, они будут "
                                             "удалены. Удалить изделие?\n\nСТ-1"}));
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.oper where i_id=%1").arg(x.product)), 2);
        // The positions go even though the operations stay.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena where i_id=%1").arg(x.product)), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_gds_and_srv.gds_and_srv where id=%1").arg(x.product)), 0);
        // The cells follow what is left: Ivanov's other product, nothing for Petrov.
        QCOMPARE(f.hoursCell(x.ivanov, 1, monday), QVariant(5));
        // The second worker's October cell is emptied to null, not 0.
        QVERIFY(f.hoursCell(x.petrov, 2, monday.addDays(-40)).isNull());
        // One position is left, the one on the second product.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena")), 1);
        // The list is read again and holds only СТ-2.
        QCOMPARE(DataModule6->Izdel.recordCount(), 1);
        DataModule6->Izdel.close();

        // No positions: one question; Yes to the prices and No to the
        // product deletes the operations only.
        boxes.clear();
        // Yes to the prices and No to the product: its operations are deleted and its goods row
        // stays. With the positions removed first, the second question is the short one.
        boxes.answers = {Msg::Yes, Msg::No};
        Form3->openList();
        QVERIFY(DataModule6->Izdel.locate(QStringLiteral("id"), x.other));
        db.exec(QStringLiteral("delete from accounts_dep.smena"));
        Form3->Button3Click();
        QCOMPARE(boxes.texts(),
                 (QStringList{"По изделию есть расценки они будут удалены!!!\n\nСТ-2", "Удалить изделие?\n\nСТ-2"}));
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.oper where i_id=%1").arg(x.other)), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from cmn_gds_and_srv.gds_and_srv where id=%1").arg(x.other)), 1);
        DataModule6->Izdel.close();
    }

    void productDeleteIsAtomic()
    {
        // The last statement fails: the operations, the positions and the
        // hours sheet stay as they were, and the user reads why.
        const DeleteFixture x = deleteFixture();
        // The trigger fails the final delete from gds_and_srv with foreign_key_violation, which
        // the catalog reports to the user as a UserError.
        db.exec(QStringLiteral(
            "create function public.keep_goods() returns trigger language plpgsql as $$ begin "
            "raise foreign_key_violation using message = 'goods referenced by the warehouse'; end $$; "
            "create trigger keep_goods before delete on cmn_gds_and_srv.gds_and_srv for each row execute function "
            "public.keep_goods()"));
        Msg::Recorder boxes; // Yes to everything
        Form3->openList();
        QVERIFY(DataModule6->Izdel.locate(QStringLiteral("id"), x.product));
        try {
            Form3->Button3Click();
            QFAIL("the delete went through");
        } catch (const UserError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("Изделие используется в других данных предприятия")));
        }
        // Dropped before the counts and before the next init, whose delete from gds_and_srv the
        // trigger would otherwise block.
        db.exec(QStringLiteral("drop trigger keep_goods on cmn_gds_and_srv.gds_and_srv; drop function public.keep_goods()"));
        // Everything is rolled back: two operations, two positions, and both hours cells still 8.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.oper where i_id=%1").arg(x.product)), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena where i_id=%1").arg(x.product)), 2);
        QCOMPARE(f.hoursCell(x.ivanov, 1, monday), QVariant(8));
        QCOMPARE(f.hoursCell(x.petrov, 2, monday.addDays(-40)), QVariant(8));
        DataModule6->Izdel.close();
    }

    void productDeleteOfABusyProduct()
    {
        // More workers and months than one locking statement can list.
        const int g = f.group(QStringLiteral("Шкафы"));
        const int product = f.product(QStringLiteral("СТ-1"), g);
        const int op = f.operation(product, f.kind(QStringLiteral("Резка")), 0, {10});
        // 1800 workers, each with one position on 2 November or 2 December (month 11 + w % 2) and
        // a matching 8 in cell d2 of that month's sheet.
        db.exec(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, data, smena, time) "
                               "select w, %1, %2, 10, 1, make_date(2026, 11 + w % 2, 2), 1, 8 "
                               "from generate_series(1, 1800) w; "
                               "insert into accounts_dep.h_tabel(w_id, month, year, smena, d2) "
                               "select w, 11 + w % 2, 2026, 1, 8 from generate_series(1, 1800) w")
                    .arg(product)
                    .arg(op));
        // Called without the window, all three confirmations given as true.
        Catalog::deleteProduct(product, {true, true, true});
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.smena")), 0);
        // Every one of the 1800 positions and every d2 cell is cleared.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.h_tabel where d2 is not null")), 0);
    }

    // ---- operations and prices ---------------------------------------------

    void operationAddGetsItsFirstPrice()
    {
        const int g = f.group(QStringLiteral("Шкафы"));
        const int shelf = f.product(QStringLiteral("СТ-1"), g);
        const int cut = f.kind(QStringLiteral("Резка"));
        // Three prices: the list shows 10 as the operation's cena and 3 in norma, which counts its
        // price records; priceRecords sees norma follow the count.
        const int existing = f.operation(shelf, cut, 0, {12.5, 10, 11});
        Msg::Recorder boxes;
        Form4->openList();
        QVERIFY(DataModule6->Oper.locate(QStringLiteral("id"), existing));
        QCOMPARE(DataModule6->Oper.text(QStringLiteral("cena")).toDouble(), 10.0);
        QCOMPARE(DataModule6->Oper.intValue(QStringLiteral("norma")), 3);

        // The dialog picks the product and the kind in their books; the same
        // product, kind and stage again is refused, the blanks stage is new.
        auto fill = [&](int stage) {
            whileShown(Form10, [] { Form4->Button1Click(); }, [&] {
                QCOMPARE(Form10->windowTitle(), QStringLiteral("Заведение новой цены за операцию"));
                Form10->Button1Click(); // nothing chosen yet
                whileShown(Form3, [] { Form10->Button3Click(); }, [&] {
                    QVERIFY(Form3->Button1->isHidden() && Form3->Button3->isHidden());
                    QVERIFY(DataModule6->Izdel.locate(QStringLiteral("id"), shelf));
                    Form3->Button2Click();
                });
                whileShown(Form8, [] { Form10->Button4Click(); }, [&] {
                    QVERIFY(!Form8->Edit1->isHidden());
                    Form8->Edit1->setText(QStringLiteral("рез"));
                    QCOMPARE(column(DataModule6->Vid_oper, QStringLiteral("vid")), QStringList{"Резка"});
                    Form8->Button2Click();
                });
                QCOMPARE(Form10->Edit1->text(), QStringLiteral("СТ-1"));
                QCOMPARE(Form10->Edit2->text(), QStringLiteral("Резка"));
                QCOMPARE(Form10->ProductId, shelf);
                QCOMPARE(Form10->KindId, cut);
                Form10->ComboBox1->setCurrentIndex(stage);
                Form10->Button1Click();
            }, [&](QDialog *d) {
                // "Норматив" opens at once for the new operation.
                QCOMPARE(d, static_cast<QDialog *>(Form22));
                QCOMPARE(Form22->norm->operationId(), Form10->AddedOperationId);
                QCOMPARE(Form22->norm->rowCount(), 1);
                QVERIFY(Form22->norm->isNew(0));
                Form22->norm->setData(Form22->norm->index(0, NormModel::Norma), QStringLiteral("100"), Qt::EditRole);
                Form22->norm->setData(Form22->norm->index(0, NormModel::Price), QStringLiteral("7,25"), Qt::EditRole);
                Form22->Button1Click();
                d->setResult(QDialog::Accepted);
            });
        };
        // Stage 0 repeats the existing operation, so it is refused before anything is written and
        // the price window never opens.
        fill(0);
        QCOMPARE(boxes.texts(), (QStringList{"Все поля должны быть заполнены!", "Операция с такими параметрами уже заведена!"}));
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.oper")), 1);
        boxes.clear();
        // Form10 keeps its fields between openings. Cleared here so that fill's first press again
        // meets an empty form and gives the empty-fields box expected below.
        Form10->Edit1->clear();
        fill(1);
        QCOMPARE(boxes.texts(), QStringList{"Все поля должны быть заполнены!"});
        const int added = Form10->AddedOperationId;
        // The new operation stores its kind, its stage as naimen and the product. cena_new stays
        // 0.0000; its price goes to norm.
        QCOMPARE(value(QStringLiteral("select vid || '|' || naimen || '|' || i_id || '|' || cena_new from accounts_dep.oper "
                                      "where id=%1").arg(added))
                     .toString(),
                 QStringLiteral("%1|1|%2|0.0000").arg(cut).arg(shelf));
        QCOMPARE(value(QStringLiteral("select norma || '|' || price from accounts_dep.norm where o_id=%1").arg(added)).toString(),
                 QStringLiteral("100|7.25"));
        // The list stands on the new operation with its price.
        QCOMPARE(DataModule6->Oper.intValue(QStringLiteral("id")), added);
        QCOMPARE(DataModule6->Oper.text(QStringLiteral("cena")).toDouble(), 7.25);

        // A change to its own values is accepted.
        boxes.clear();
        // The change dialog opens on the new operation with stage 1, and saving its own values is
        // not taken as a duplicate of itself.
        whileShown(Form10, [] { Form4->Button2Click(); }, [&] {
            QCOMPARE(Form10->ComboBox1->currentIndex(), 1);
            Form10->Button1Click();
        });
        QCOMPARE(boxes.texts(), QStringList{});
        DataModule6->Oper.close();
    }

    void priceRecords()
    {
        const int g = f.group(QStringLiteral("Шкафы"));
        const int op = f.operation(f.product(QStringLiteral("СТ-1"), g), f.kind(QStringLiteral("Резка")), 0, {12.5, 10, 11});
        Msg::Recorder boxes;
        Form4->openList();
        // Ticked before each double-click that opens the price window in these tests.
        Form4->CheckBox1->setChecked(true);
        NormModel *norm = Form22->norm;
        whileShown(Form22, [] { Form4->DBGrid1DblClick(); }, [&] {
            QCOMPARE(norm->rowCount(), 3);
            // Prices are shown with the locale's comma and at least two decimals: 12.5 as «12,50»,
            // and later 9.125 as «9,125».
            QCOMPARE(norm->data(norm->index(0, NormModel::Price), Qt::DisplayRole).toString(), QStringLiteral("12,50"));
            // A new record is stored with the operation's id when its cell is left.
            const int row = norm->addRow();
            norm->setData(norm->index(row, NormModel::Norma), QStringLiteral("5"), Qt::EditRole);
            // With false, a record without a price is reported Pending rather than refused.
            QCOMPARE(norm->storeRow(row, false), NormModel::Store::Pending); // no price yet
            norm->setData(norm->index(row, NormModel::Price), QStringLiteral("9.125"), Qt::EditRole);
            // Moving from Price to Prize leaves the record's cell, which stores it and brings the
            // count from 3 to 4.
            Form22->DBGrid1->setCurrentIndex(norm->index(row, NormModel::Price));
            Form22->DBGrid1->setCurrentIndex(norm->index(row, NormModel::Prize));
            QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.norm where o_id=%1").arg(op)), 4);
            // Shown again in the order of the norm quantity, the cursor on the
            // cell the user went to.
            QCOMPARE(norm->data(norm->index(3, NormModel::Price), Qt::DisplayRole).toString(), QStringLiteral("9,125"));
            // Read again, the record sorts to the last row by norm quantity, and the cursor
            // follows it to the Prize cell.
            QCOMPARE(Form22->DBGrid1->currentIndex(), norm->index(3, NormModel::Prize));
            QVERIFY(!norm->isNew(3));
            // A price that is not a number is refused and nothing is written.
            norm->setData(norm->index(1, NormModel::Prize), QStringLiteral("10%"), Qt::EditRole);
            Form22->Button1Click();
            QCOMPARE(boxes.boxes.size(), 1);
            QVERIFY(boxes.texts()[0].startsWith(QStringLiteral("Норматив и премия должны быть целыми числами")));
            norm->setData(norm->index(1, NormModel::Prize), QStringLiteral("10"), Qt::EditRole);
            Form22->Button1Click();
        });
        // After the window closes, the list stays on the operation with the new record's 9.125 as
        // cena and 4 records as norma.
        QCOMPARE(DataModule6->Oper.intValue(QStringLiteral("id")), op);
        QCOMPARE(DataModule6->Oper.text(QStringLiteral("cena")).toDouble(), 9.125);
        QCOMPARE(DataModule6->Oper.intValue(QStringLiteral("norma")), 4);

        // "Удалить" never takes the last record.
        whileShown(Form22, [] { Form4->DBGrid1DblClick(); }, [&] {
            // Five deletes against four records: the window keeps the last one, whatever the
            // number of presses.
            for (int i = 0; i < 5; ++i) {
                Form22->DBGrid1->setCurrentIndex(norm->index(0, 0));
                Form22->Button2Click();
            }
            QCOMPARE(norm->rowCount(), 1);
            Form22->Button1Click();
        });
        // The deletes are written, and the list's norma drops to 1.
        QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.norm where o_id=%1").arg(op)), 1);
        QCOMPARE(DataModule6->Oper.intValue(QStringLiteral("norma")), 1);
        DataModule6->Oper.close();
    }

    // New records that are not stored yet (no price typed) stay in the
    // window, with what was typed, whenever it reads the list again: after
    // another record is stored and after one is deleted.
    void newRecordsSurviveARefresh()
    {
        const int op = f.operation(f.product(QStringLiteral("СТ-2"), f.group(QStringLiteral("Шкафы"))),
                                   f.kind(QStringLiteral("Резка")), 0, {12.5, 10});
        Msg::Recorder boxes;
        Form4->openList();
        QVERIFY(DataModule6->Oper.locate(QStringLiteral("id"), op));
        Form4->CheckBox1->setChecked(true);
        NormModel *norm = Form22->norm;
        // Norm quantities of the rows that are still new, that is, not stored.
        const auto pendingRows = [norm] {
            QStringList rows;
            for (int r = 0; r < norm->rowCount(); ++r)
                if (norm->isNew(r))
                    rows << norm->data(norm->index(r, NormModel::Norma), Qt::EditRole).toString();
            return rows;
        };
        whileShown(Form22, [] { Form4->DBGrid1DblClick(); }, [&] {
            // The two records the factory made.
            QCOMPARE(norm->rowCount(), 2);
            const int pending = norm->addRow();
            norm->setData(norm->index(pending, NormModel::Norma), QStringLiteral("7"), Qt::EditRole);
            const int priced = norm->addRow();
            norm->setData(norm->index(priced, NormModel::Norma), QStringLiteral("5"), Qt::EditRole);
            norm->setData(norm->index(priced, NormModel::Price), QStringLiteral("9,5"), Qt::EditRole);
            // Leaving the priced record stores it and reads the list again.
            Form22->DBGrid1->setCurrentIndex(norm->index(priced, NormModel::Price));
            Form22->DBGrid1->setCurrentIndex(norm->index(pending, NormModel::Price));
            QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.norm where o_id=%1").arg(op)), 3);
            QCOMPARE(norm->rowCount(), 4);
            QCOMPARE(pendingRows(), QStringList{QStringLiteral("7")});

            // A stored record deleted: read again, the new one still there.
            Form22->DBGrid1->setCurrentIndex(norm->index(0, NormModel::Norma));
            Form22->Button2Click();
            QCOMPARE(count(QStringLiteral("select count(*) from accounts_dep.norm where o_id=%1").arg(op)), 2);
            QCOMPARE(norm->rowCount(), 3);
            QCOMPARE(pendingRows(), QStringList{QStringLiteral("7")});

            // Its price typed at last, it is saved with the window.
            for (int r = 0; r < norm->rowCount(); ++r)
                if (norm->isNew(r))
                    norm->setData(norm->index(r, NormModel::Price), QStringLiteral("8"), Qt::EditRole);
            // The pending row now has price 8 and is stored when the window saves.
            Form22->Button1Click();
        });
        QCOMPARE(boxes.texts(), QStringList{});
        // The deleted stored record was the 12.5 one; what is left is 1/10, the priced 5/9.5 and
        // the late 7/8.
        QCOMPARE(value(QStringLiteral("select string_agg(norma || '/' || price, ' ' order by norma, price) from "
                                      "accounts_dep.norm where o_id=%1").arg(op))
                     .toString(),
                 QStringLiteral("1/10 5/9.5 7/8"));
        DataModule6->Oper.close();
    }

    // A number longer than its column (19 digits and more do not fit in 64
    // bits, 10 not in the norm's integer) is refused, never stored as 0 or
    // as what is left of it after an overflow.
    void priceRecordNumbersPastTheirColumns_data()
    {
        // Each row puts the typed value into one column of an otherwise valid record (norm 1,
        // price 5).
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        // Nineteen nines exceed 9223372036854775807, the largest signed 64-bit value.
        QTest::newRow("norm of 19 digits") << int(NormModel::Norma) << "9999999999999999999";
        // 2^64 + 8 would wrap to 8 in 64 bits.
        QTest::newRow("norm 8 past 64 bits") << int(NormModel::Norma) << "18446744073709551624";
        // 2^32 + 8 would wrap to 8 in a 32-bit integer.
        QTest::newRow("norm 8 past 32 bits") << int(NormModel::Norma) << "4294967304";
        QTest::newRow("premium 8 past 64 bits") << int(NormModel::Prize) << "18446744073709551624";
        // A price of 2^64 + 1 is refused with the same message.
        QTest::newRow("price of 20 digits") << int(NormModel::Price) << "18446744073709551617";
    }
    void priceRecordNumbersPastTheirColumns()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        const int op = f.operation(f.product(QStringLiteral("СТ-3"), f.group(QStringLiteral("Шкафы"))),
                                   f.kind(QStringLiteral("Резка")), 0, {10});
        // A model without a window, loaded with the operation's one factory record.
        NormModel norm;
        norm.load(op);
        const int row = norm.addRow();
        norm.setData(norm.index(row, NormModel::Norma), QStringLiteral("1"), Qt::EditRole);
        norm.setData(norm.index(row, NormModel::Price), QStringLiteral("5"), Qt::EditRole);
        norm.setData(norm.index(row, column), typed, Qt::EditRole);
        QString refused;
        try {
            // With true, storeRow throws a UserError on a refusal instead of returning Pending.
            norm.storeRow(row, true);
        } catch (const UserError &e) {
            refused = e.message();
        }
        QVERIFY2(refused.startsWith(QStringLiteral("Норматив и премия должны быть целыми числами")), qPrintable(refused));
        // Only the factory record, 1/10, remains.
        QCOMPARE(value(QStringLiteral("select string_agg(norma || '/' || price, ' ') from accounts_dep.norm where o_id=%1")
                           .arg(op))
                     .toString(),
                 QStringLiteral("1/10"));
    }

    void operationDelete()
    {
        // An operation with shift positions stays (they would drop out of
        // every report); one without is deleted after the question.
        const int g = f.group(QStringLiteral("Шкафы"));
        const int shelf = f.product(QStringLiteral("СТ-1"), g);
        const int cut = f.kind(QStringLiteral("Резка"));
        const int used = f.operation(shelf, cut, 0, {10});
        const int unused = f.operation(shelf, cut, 1, {});
        // One position on the first operation, the rest of its values left at their defaults.
        f.position({f.worker(QStringLiteral("Иванов")), shelf, used, monday});
        Msg::Recorder boxes;
        Form4->openList();
        QVERIFY(DataModule6->Oper.locate(QStringLiteral("id"), used));
        Form4->Button3Click();
        // The refusal gives the number of shift positions in brackets.
        QCOMPARE(boxes.texts(), QStringList{"По операции есть записи смен (1), её нельзя удалить."});
        boxes.clear();
        QVERIFY(DataModule6->Oper.locate(QStringLiteral("id"), unused));
        Form4->Button3Click();
        // The question lists mark, kind and stage; stage 1 reads «Заготовки», as in the export.
        QCOMPARE(boxes.texts(), QStringList{"Удалить операцию?\n\nСТ-1; Резка; Заготовки"});
        // Only the operation in use remains in the list.
        QCOMPARE(column(DataModule6->Oper, QStringLiteral("id")), QStringList{QString::number(used)});
        DataModule6->Oper.close();
    }

    void priceGridKeyboard()
    {
        // The real window and keys: Insert starts a record, typing edits a
        // cell, Tab leaves it (the record is stored once it has a price),
        // Esc closes the editor and then the window, saving.
        const int op = f.operation(f.product(QStringLiteral("СТ-1"), f.group(QStringLiteral("Шкафы"))),
                                   f.kind(QStringLiteral("Резка")), 0, {10});
        Form4->openList();
        QVERIFY(DataModule6->Oper.locate(QStringLiteral("id"), op));
        Form4->CheckBox1->setChecked(true);
        int storedAfterNorm = -1;
        // Keys as a person types them: each reaches whatever has the focus then.
        auto typeKeys = [](const QString &text) {
            for (const QChar c : text) {
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
                QCoreApplication::processEvents();
            }
        };
        // No Modal::Scope here: the timer fires inside Form22's own event loop once
        // DBGrid1DblClick opens it, and waits until the window is active.
        QTimer::singleShot(0, [&] {
            QVERIFY(QTest::qWaitForWindowActive(Form22));
            QTest::keyClick(Form22->DBGrid1, Qt::Key_Insert);
            typeKeys(QStringLiteral("250"));
            // Tab leaves the norm cell while the record still has no price, so only the factory
            // record is stored at this point.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            storedAfterNorm = count(QStringLiteral("select count(*) from accounts_dep.norm where o_id=%1").arg(op));
            // The price is typed with a comma, and Tab stores the record. The first Esc closes the
            // editor; the second closes the window, saving.
            typeKeys(QStringLiteral("8,5"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        Form4->DBGrid1DblClick();
        // Read right after the first Tab: the factory record only.
        QCOMPARE(storedAfterNorm, 1); // no price yet: not stored
        QCOMPARE(value(QStringLiteral("select string_agg(norma || '/' || price, ' ' order by norma) from accounts_dep.norm "
                                      "where o_id=%1").arg(op))
                     .toString(),
                 QStringLiteral("1/10 250/8.5"));
        // After the window closes, the list shows the new record's 8.5 as the operation's cena.
        QCOMPARE(DataModule6->Oper.text(QStringLiteral("cena")).toDouble(), 8.5);
        QVERIFY(Form22->isHidden());
        DataModule6->Oper.close();
    }

    void operationExport()
    {
        const int g = f.group(QStringLiteral("Шкафы"));
        const int cut = f.kind(QStringLiteral("Резка"));
        const int paint = f.kind(QStringLiteral("Покраска"));
        // A mark with an apostrophe and a backslash is exported unchanged.
        const int shelf = f.product(QStringLiteral("Д'Арт\\5"), g);
        f.operation(shelf, paint, 1, {3});
        const int priced = f.operation(shelf, cut, 0, {});
        // The export reads oper.cena_new: this operation gets 12.5 there, while the painting one,
        // priced 3 only in norm, exports «0».
        db.exec(QStringLiteral("update accounts_dep.oper set cena_new=12.5 where id=%1").arg(priced));
        Spreadsheet::RecordingApplication app;
        // The provider hands out the recording application, so app.grid() holds what the export
        // writes and no spreadsheet program is started.
        Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
        Form4->openList();
        Form4->Edit1->setText(QStringLiteral("нет такой")); // the export ignores the search
        Form4->Button5Click();
        // Stage 1 exports as «Заготовки», stage 0 as «Готовая продукция», and numbers come with
        // the locale's comma.
        const QVector<QStringList> expected{{"Марка", "Операция", "Цена", "Вид"},
                                            {"Д'Арт\\5", "Покраска", "0", "Заготовки"},
                                            {"Д'Арт\\5", "Резка", "12,5", "Готовая продукция"}};
        QCOMPARE(app.grid(), expected);
        // The button reports rows exported against the total, 2 of 2.
        QCOMPARE(Form4->Button5->text(), QStringLiteral("Excel (2 из 2)"));
        // The export's dataset is closed once it is done.
        QVERIFY(!Form4->XLS_Rep.isOpen());
        Form4->Edit1->clear();
        DataModule6->Oper.close();
    }
};

// Creates the QApplication that the widgets need and runs the private slots in declaration order;
// the moc include is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCatalog)
#include "tst_catalog.moc"
