// The change history: every change of the kept records, by the program or by
// psql, stands in it with who, where, when, before and after; a rebuild of a
// month is one row; the window and the export find a position's and a
// worker's history and nothing of their neighbours.
#include "changehistory.h"
#include "Unit32.h"
#include "connection.h"
#include "dataset.h"
#include "dbgrid.h"
#include "excelwriter.h"
#include "hourssheet.h"
#include "login.h"
#include "messages.h"
#include "rebuild.h"
#include "spreadsheet.h"
#include "testdb.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Each test starts from emptied tables. A role is logged in on the program's connection, and the
// statements under test run through that connection so that the history attributes them to that
// role's account and workstation.
class TestHistory : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("history")};

    // Passing this name to db.exec runs a statement under the role that logIn put on the program's
    // connection, rather than on the test's own connection.
    QString program() const { return QString::fromLatin1(kMainConnection); }

    // Logs the program's connection in as a shared word's role.
    void logIn(const QString &word)
    {
        // A failing QVERIFY2 here returns only from this helper. The calling test is marked failed
        // but keeps running.
        const Login::Outcome o =
            Login::logIn(Connection::connectionString(db.name(), TestDb::socketDir()), QString(), word);
        QVERIFY2(o.kind == Login::Outcome::Accepted, qPrintable(o.message));
    }

    int historyRows(const QString &condition)
    {
        // condition is appended verbatim after where, so callers pass a whole SQL predicate over
        // the history columns.
        return db.value(QStringLiteral("select count(*) from accounts_dep.change_history where ") + condition).toInt();
    }

private Q_SLOTS:
    void init()
    {
        // The truncate comes last, so any history rows written by the deletes before it are wiped
        // as well, and each test counts from zero.
        db.exec(QStringLiteral("delete from accounts_dep.smena; delete from accounts_dep.h_tabel; "
                               "delete from accounts_dep.fatigue; delete from accounts_dep.person; "
                               "truncate accounts_dep.change_history"));
    }

    // Each kind of record: an insert, an update and a delete are three rows,
    // with the key, the worker and the day; an update that changes nothing
    // is none.
    void kinds_data()
    {
        // worker and day hold the history's expected text. They are empty for tables whose rows
        // carry neither, and a worker's own row names its key 901 as the worker.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("worker");
        QTest::addColumn<QString>("day");
        QTest::newRow("positions") << "accounts_dep.smena"
                                   << "insert into accounts_dep.smena(id, data, smena, w_id, i_id, o_id, cena, kol_vo, \"time\") "
                                      "values (901, '2026-11-02', 1, 17, 1, 1, 10, 10, 8)"
                                   << "update accounts_dep.smena set kol_vo = 12 where id = 901" << "17" << "2026-11-02";
        QTest::newRow("maintenance") << "accounts_dep.fatigue"
                                     << "insert into accounts_dep.fatigue(id, id_p, id_o, id_nom, d_date, i_mnth, i_year, cnt, price) "
                                        "values (901, 17, 7777, 5, '2026-11-03', 11, 2026, 8, 100)"
                                     << "update accounts_dep.fatigue set cnt = 4 where id = 901" << "17" << "2026-11-03";
        QTest::newRow("prices") << "accounts_dep.norm" << "insert into accounts_dep.norm(id, o_id, price) values (901, 1, 10)"
                                << "update accounts_dep.norm set price = 11.5 where id = 901" << "" << "";
        QTest::newRow("operations") << "accounts_dep.oper"
                                    << "insert into accounts_dep.oper(id, i_id, vid, naimen) values (901, 1, 1, 0)"
                                    << "update accounts_dep.oper set naimen = 1 where id = 901" << "" << "";
        QTest::newRow("kinds") << "accounts_dep.vid_oper" << "insert into accounts_dep.vid_oper(id, vid) values (901, 'Сварка')"
                               << "update accounts_dep.vid_oper set vid = 'Пайка' where id = 901" << "" << "";
        QTest::newRow("workers") << "accounts_dep.person"
                                 << "insert into accounts_dep.person(id, fio) values (901, 'Петров Пётр Петрович')"
                                 << "update accounts_dep.person set fio = 'Петров Павел Петрович' where id = 901" << "901" << "";
        QTest::newRow("products") << "cmn_gds_and_srv.gds_and_srv"
                                  << "insert into cmn_gds_and_srv.gds_and_srv(id, s_caption) values (901, 'Стул')"
                                  << "update cmn_gds_and_srv.gds_and_srv set s_caption = 'Стол' where id = 901" << "" << "";
        QTest::newRow("groups") << "cmn_classifier.item"
                                << "insert into cmn_classifier.item(id, s_caption) values (901, 'Мебель')"
                                << "update cmn_classifier.item set s_caption = 'Корпусная мебель' where id = 901" << "" << "";
    }
    void kinds()
    {
        QFETCH(QString, table);
        QFETCH(QString, insert);
        QFETCH(QString, update);
        QFETCH(QString, worker);
        QFETCH(QString, day);
        logIn(QStringLiteral("7348"));
        // Rows of the same table under other keys must not change, which shows that each history
        // row is tied to the row it describes.
        const QString neighbour = QStringLiteral("table_name = '%1' and row_key <> '901'").arg(table);
        const int before = historyRows(neighbour);
        // The update runs twice, and the second run sets the value it already has. Only insert,
        // first update and delete may therefore leave rows, giving the 3 counted below.
        for (const QString &sql : {insert, update, update, QStringLiteral("delete from %1 where id = 901").arg(table)})
            db.exec(sql, program());
        const QString of = QStringLiteral("table_name = '%1' and row_key = '901'").arg(table);
        QCOMPARE(historyRows(of), 3);
        QCOMPARE(historyRows(neighbour), before);
        Dataset h(QStringLiteral("select action, account, account_group, workstation, worker, day, "
                                 "old_values is null as no_old, new_values is null as no_new from "
                                 "accounts_dep.change_history where ") + of + QStringLiteral(" order by id"));
        h.setConnectionName(QStringLiteral("tabel_test_owner"));
        h.open();
        QCOMPARE(h.recordCount(), 3);
        const QStringList actions{QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete")};
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(h.valueAt(r, QStringLiteral("action")).toString(), actions[r]);
            // Word 7348 is expected to resolve to this account and group on every row, whichever
            // table was changed.
            QCOMPARE(h.valueAt(r, QStringLiteral("account")).toString(), QStringLiteral("tabel_word_full2"));
            QCOMPARE(h.valueAt(r, QStringLiteral("account_group")).toString(), QStringLiteral("tabel_full"));
            QCOMPARE(h.valueAt(r, QStringLiteral("workstation")).toString(), Connection::workstationName());
            QCOMPARE(h.valueAt(r, QStringLiteral("worker")).toString(), worker);
            QCOMPARE(h.valueAt(r, QStringLiteral("day")).toString(), day);
        }
        // The insert has no before values and the delete no after values; row 0 is the insert and
        // row 2 the delete, by order of id.
        QVERIFY(h.valueAt(0, QStringLiteral("no_old")).toBool());
        QVERIFY(h.valueAt(2, QStringLiteral("no_new")).toBool());
    }

    // A change rolled back leaves no history; the history is written in the
    // change's own transaction.
    void rolledBack()
    {
        logIn(QStringLiteral("7348"));
        {
            // tx is destroyed without commit(). The zero count below needs that to undo both the
            // insert and the history row written with it.
            Transaction tx(program());
            db.exec(QStringLiteral("insert into accounts_dep.norm(id, o_id, price) values (902, 1, 10)"), program());
        }
        QCOMPARE(historyRows(QStringLiteral("row_key = '902'")), 0);
    }

    // The hours sheet: a save's cell under the locking protocol is the
    // position's history, not a row of its own; a rebuild is one row per
    // month and kind with the rows before and after; a change outside the
    // protocol (psql) is written row by row.
    void hoursSheet()
    {
        logIn(QStringLiteral("7348"));
        db.exec(QStringLiteral(
            "insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, kol_vo, \"time\") values "
            "('2026-11-02', 1, 17, 1, 1, 10, 10, 8), ('2026-11-03', 1, 18, 1, 1, 10, 10, 7), "
            "('2026-10-30', 1, 17, 1, 1, 10, 10, 6)"));
        {
            Transaction tx(program());
            // Writing the cell while this transaction holds the worker's month through
            // lockWorkerMonths leaves no h_tabel history of its own, which the zero count after
            // the commit checks.
            HoursSheet::lockWorkerMonths({{17, QDate(2026, 11, 2)}}, program());
            db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, month, year, smena, d2) values (17, 11, 2026, 1, 8)"),
                    program());
            tx.commit();
        }
        QCOMPARE(historyRows(QStringLiteral("table_name = 'accounts_dep.h_tabel'")), 0);

        // The rebuild of November's shifts adds exactly one history row. Before it there is one
        // sheet row, worker 17's from the insert above. After it there are two, since workers 17
        // and 18 have November positions and the 30 October position is not in the range. The day
        // is the month's first.
        HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, MonthRange(2026, 11), {}, program());
        QCOMPARE(historyRows(QStringLiteral("table_name = 'accounts_dep.h_tabel'")), 1);
        QCOMPARE(db.value(QStringLiteral("select concat_ws('|', action, row_key, old_values->>'строк', new_values->>'строк', day) "
                                         "from accounts_dep.change_history where table_name = 'accounts_dep.h_tabel'"))
                     .toString(),
                 QStringLiteral("rebuild|2026-11 смены|1|2|2026-11-01"));

        // psql, outside the protocol: each row.
        db.exec(QStringLiteral("update accounts_dep.h_tabel set d2 = 12 where month = 11"), program());
        // The direct update touches both November rows, so there are two update rows. Only worker
        // 17's d2 went from 8 to 12, because worker 18's only position is on the 3rd.
        QCOMPARE(historyRows(QStringLiteral("table_name = 'accounts_dep.h_tabel' and action = 'update'")), 2);
        QCOMPARE(historyRows(QStringLiteral("table_name = 'accounts_dep.h_tabel' and action = 'update' and worker = 17 "
                                            "and old_values->>'d2' = '8' and new_values->>'d2' = '12'")),
                 1);
    }

    // The window's look-ups: a position's history is that position's alone
    // (not a maintenance record with the same number); a worker's takes the
    // positions moved to or from the worker, and no other worker's.
    void lookups()
    {
        logIn(QStringLiteral("7348"));
        // Position 911 and maintenance record 911 share a number on purpose. Position 911 is then
        // moved from worker 17 to 18 with a new quantity of 11.5.
        db.exec(QStringLiteral(
            "insert into accounts_dep.person(id, fio) values (17, 'Иванов Иван Иванович'), (18, 'Сидоров Семён Сергеевич'); "
            "insert into accounts_dep.smena(id, data, smena, w_id, i_id, o_id, cena, kol_vo, \"time\") values "
            "(911, '2026-11-02', 1, 17, 1, 1, 10, 10, 8), (912, '2026-11-02', 1, 18, 1, 1, 10, 10, 8); "
            "insert into accounts_dep.fatigue(id, id_p, id_o, id_nom, d_date, i_mnth, i_year, cnt, price) "
            "values (911, 18, 7777, 5, '2026-11-03', 11, 2026, 8, 100); "
            "update accounts_dep.smena set w_id = 18, kol_vo = 11.5 where id = 911"),
                program());

        Dataset entries;
        entries.setStatement(ChangeHistory::entriesStatement(ChangeHistory::positionFilter(911)));
        entries.open();
        // Only the position's insert and update match, not the maintenance record 911; row 1 is
        // the update.
        QCOMPARE(entries.recordCount(), 2);
        QCOMPARE(entries.valueAt(1, QStringLiteral("action")).toString(), QStringLiteral("Изменение"));
        QCOMPARE(entries.valueAt(1, QStringLiteral("kind")).toString(), QStringLiteral("Позиции смен"));
        QCOMPARE(entries.valueAt(1, QStringLiteral("account_group")).toString(), QStringLiteral("Полный доступ"));
        // Both changed fields are listed by their captions, and the worker shown is the one after
        // the move, 18.
        QCOMPARE(entries.valueAt(1, QStringLiteral("changed")).toString(), QStringLiteral("Количество, Рабочий"));
        QCOMPARE(entries.valueAt(1, QStringLiteral("worker")).toString(), QStringLiteral("18 Сидоров Семён Сергеевич"));

        Dataset fields;
        // The fields statement takes the id of one history entry. Its row 0 is the quantity, the
        // after value shows a decimal comma, and row 2 is a field the move left as it was.
        fields.setStatement(ChangeHistory::fieldsStatement(entries.valueAt(1, QStringLiteral("id")).toLongLong()));
        fields.open();
        QCOMPARE(fields.valueAt(0, QStringLiteral("field")).toString(), QStringLiteral("Количество"));
        QCOMPARE(fields.valueAt(0, QStringLiteral("before")).toString(), QStringLiteral("10"));
        QCOMPARE(fields.valueAt(0, QStringLiteral("after")).toString(), QStringLiteral("11,5")); // the Russian way
        QVERIFY(fields.valueAt(0, QStringLiteral("changed")).toBool());
        QVERIFY(!fields.valueAt(2, QStringLiteral("changed")).toBool());

        const auto count = [](const ChangeHistory::Filter &f) {
            Dataset d;
            d.setStatement(ChangeHistory::entriesStatement(f));
            d.open();
            return d.recordCount();
        };
        ChangeHistory::Filter worker17;
        worker17.worker = 17;
        QCOMPARE(count(worker17), 3); // 911's insert and move, 17's person row
        ChangeHistory::Filter positions18 = worker17;
        positions18.worker = 18;
        positions18.table = QString::fromLatin1(ChangeHistory::kPositionsTable);
        QCOMPARE(count(positions18), 2); // 912's insert, 911's move
        ChangeHistory::Filter november;
        november.byRecordDay = true;
        // With byRecordDay the period applies to the records' own days. Only the maintenance
        // record of the 3rd falls between 3 November and 1 December; the positions of the 2nd do
        // not.
        november.from = QDate(2026, 11, 3);
        november.to = QDate(2026, 12, 1);
        QCOMPARE(count(november), 1); // the maintenance record of the 3rd
        ChangeHistory::Filter past;
        // Without byRecordDay, a period in 2000 matches none of the rows this test just wrote.
        past.from = QDate(2000, 1, 1);
        past.to = QDate(2000, 2, 1);
        QCOMPARE(count(past), 0);
    }

    // The window opened on a position, its changed fields marked; the export
    // of its history, a row per changed field.
    void windowAndExport()
    {
        logIn(QStringLiteral("vilgut")); // the payroll office reads the history too
        db.exec(QStringLiteral(
            "insert into accounts_dep.smena(id, data, smena, w_id, i_id, o_id, cena, kol_vo, \"time\") values "
            "(921, '2026-11-02', 1, 17, 1, 1, 10, 10, 8); update accounts_dep.smena set ok = 'ok', \"time\" = 7 where id = 921"));
        Msg::Recorder boxes;
        TForm32 form;
        // The position's insert and update are the two entries. The cursor ends on the second, the
        // newest, since recNo counts from 1. The lower grid shows that entry's fields with the
        // changed ones in bold: row 0 is bold and row 3 is not.
        form.openForPosition(921);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(form.DBGrid1->model()->rowCount(), 2);
        QCOMPARE(form.DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Пользователь"));
        QCOMPARE(form.entries.recNo(), 2); // the newest
        const QModelIndex first = form.DBGrid2->model()->index(0, 0);
        QVERIFY(first.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!form.DBGrid2->model()->index(3, 0).data(Qt::FontRole).value<QFont>().bold());

        Spreadsheet::RecordingApplication app;
        // While scope lives, the writer's cells go into app, and grid() reads them back as rows of
        // text.
        Spreadsheet::ProviderScope scope([&](QString *) { return &app; });
        ExcelWriter writer;
        QVERIFY(ChangeHistory::exportHistory(ChangeHistory::positionFilter(921), QStringLiteral("История позиции 921"),
                                             writer));
        const QVector<QStringList> grid = app.grid();
        QCOMPARE(grid.value(0).value(0), QStringLiteral("История позиции 921"));
        // Row 2 is the column header, and its columns 10 to 12 hold a field's name, before value
        // and after value.
        QCOMPARE(grid.value(2).mid(10), (QStringList{"Поле", "Было", "Стало"}));
        // The insert's every field, then the update's two.
        const QVector<QStringList> updates = [&] {
            QVector<QStringList> u;
            for (const QStringList &row : grid)
                if (row.value(5) == QStringLiteral("Изменение"))
                    u << row.mid(10, 3);
            return u;
        }();
        QCOMPARE(updates, (QVector<QStringList>{{"Утверждение", "no", "ok"}, {"Часы", "8", "7"}}));
    }

    // The batch command: the period's history into a workbook; wrong
    // arguments in Russian.
    void batch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("output");
        // An empty expected output is contained in any error text, so a successful run only has to
        // exit with 0.
        QTest::newRow("written") << QStringList{"--from", "01.01.2000", "--to", "01.01.2100", "--worker", "17"} << 0 << "";
        QTest::newRow("no period") << QStringList{"--worker", "17"} << 2 << "Не указан параметр --from";
        QTest::newRow("bad worker") << QStringList{"--from", "01.01.2000", "--to", "01.01.2100", "--worker", "x"} << 2
                                    << "Неверный номер рабочего";
        QTest::newRow("backwards") << QStringList{"--from", "01.01.2100", "--to", "01.01.2000"} << 2
                                   << "должна быть позже";
    }
    void batch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, output);
        db.exec(QStringLiteral("insert into accounts_dep.smena(id, data, smena, w_id, i_id, o_id, cena, kol_vo, \"time\") "
                               "values (931, '2026-11-02', 1, 17, 1, 1, 10, 10, 8), (932, '2026-11-02', 1, 18, 1, 1, 10, 10, 8)"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("история.xlsx"));
        QProcess p;
        // TABEL_PROGRAM is started with the history command and its arguments, then pointed at the
        // test database through its name and socket directory.
        p.start(QStringLiteral(TABEL_PROGRAM),
                QStringList{QStringLiteral("history")} + arguments
                    + QStringList{QStringLiteral("--xlsx"), file, QStringLiteral("--db"), db.name(), QStringLiteral("--server"),
                                  TestDb::socketDir()});
        // The program gets up to 60 seconds to finish.
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), code);
        QVERIFY2(err.contains(output), qPrintable(err));
        // Only a successful run writes a workbook worth opening, so refused runs end here.
        if (code != 0)
            return;
        QProcess unzip;
        // unzip -p prints the worksheets' XML to standard output, so the checks below search the
        // raw cell markup for text.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/*.xml")});
        QVERIFY(unzip.waitForFinished());
        const QString sheets = QString::fromUtf8(unzip.readAllStandardOutput());
        // Добавление is the label an insert gets in the export, and рабочий 17 comes from the
        // --worker filter.
        QVERIFY(sheets.contains(QStringLiteral("<t>Добавление</t>")));
        QVERIFY(sheets.contains(QStringLiteral("рабочий 17")));
        QVERIFY(sheets.contains(QStringLiteral("<t>931</t>")));
        QVERIFY(!sheets.contains(QStringLiteral("<t>932</t>"))); // 18's position is not there
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
