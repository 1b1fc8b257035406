#include "Unit1.h"
#include "Unit11.h"
#include "Unit23.h"
#include "Unit6.h"
#include "clock.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "errordisplay.h"
#include "factory.h"
#include "hourssheet.h"
#include "messages.h"
#include "modal.h"
#include "periodreports.h"
#include "reportform.h"
#include "report.h"
#include "program.h"
#include "startup.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTest>
#include <libpq-fe.h>
#include <memory>
#include <thread>

// The program's sessions on a server that keeps a lock, drops a session or
// restarts: the settings every session has, a save that waits behind another
// workstation, a save cut off in the middle, and the day sheet across a
// restart of the server. The test runs its own cluster, since it stops it.
class TestSession : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> db;
    std::unique_ptr<Factory> f;
    const QDate monday{2026, 12, 7};
    int worker = 0, product = 0, operation = 0;

    void login()
    {
        Form23->Edit1->setText(QStringLiteral("7348"));
        Modal::Scope scope([](QDialog *) { return int(QDialog::Rejected); });
        Form23->Button1Click();
        // The role is checked at once, so a failed login fails here, not at a timeout.
        QVERIFY(Form1->Button1->isEnabled());
        Form1->FormActivate();
    }

    // The dialog as a foreman leaves it just before pressing "Запись".
    void fillDialog()
    {
        Form11->openNew(monday);
        Form11->WorkerId = worker;
        Form11->ProductId = product;
        Form11->OperationId = operation;
        Form11->UnitPrice = 10;
        Form11->Edit1->setText(QStringLiteral("Иванов И.И."));
        Form11->Edit2->setText(QStringLiteral("Резка"));
        Form11->Edit3->setText(QStringLiteral("12"));
        Form11->Edit4->setText(QStringLiteral("1"));
        Form11->Edit6->setText(QStringLiteral("7"));
    }

    QStringList dialogTexts() const
    {
        QStringList texts;
        for (QLineEdit *e : {Form11->Edit1, Form11->Edit2, Form11->Edit3, Form11->Edit4, Form11->Edit6})
            texts << e->text();
        return texts;
    }

    int positions() const { return selectValue(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(); }

    // Another workstation in the middle of a save of the same worker's month.
    QString holdWorkerMonth()
    {
        const QString other = db->openExtraConnection(QStringLiteral("other"));
        Transaction *tx = new Transaction(other);
        m_otherTx.reset(tx);
        HoursSheet::lockWorkerMonths({{worker, monday}}, other);
        return other;
    }
    std::unique_ptr<Transaction> m_otherTx;

    static bool russian(const QString &text) { return !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))); }
    // The same, leaving out the names it quotes («…»: a server, a socket).
    static bool russianBesidesNames(QString text)
    {
        return russian(text.remove(QRegularExpression(QStringLiteral("«[^»]*»"))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::useOwnCluster(QStringLiteral(TABEL_SESSION_CLUSTER));
        db = std::make_unique<TestDb>(QStringLiteral("session"));
        f = std::make_unique<Factory>(*db);
        const int g = f->group(QStringLiteral("Стеллажи"));
        product = f->product(QStringLiteral("СТ-1200"), g);
        operation = f->operation(product, f->kind(QStringLiteral("Резка")), 0, {10});
        worker = f->worker(QStringLiteral("Иванов Иван Иванович"));
        for (int i = 0; i < 3; ++i)
            f->position({worker, product, operation, monday, 1, 10, 5 + i, 0, 2, i + 1});
    }

    void cleanupTestCase()
    {
        f.reset();
        db.reset();
        TestDb::stopServer();
    }

    void init()
    {
        Program::resetForTests();
        Clock::setTodayForTests(monday);
        QVERIFY(Startup::createWindows({db->name(), TestDb::socketDir()}));
        login();
    }

    void cleanup()
    {
        m_otherTx.reset();
        if (QSqlDatabase::contains(QStringLiteral("other")))
            QSqlDatabase::database(QStringLiteral("other"), false).close();
        Startup::destroyWindows();
        db->exec(QStringLiteral("delete from accounts_dep.smena where kol_vo = 12"));
    }

    void settings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("lock wait") << "lock_timeout" << "5s";
        QTest::newRow("idle transaction") << "idle_in_transaction_session_timeout" << "30s";
        QTest::newRow("no JIT") << "jit" << "off";
        QTest::newRow("floats as stored") << "extra_float_digits" << "0";
        QTest::newRow("quotes only") << "standard_conforming_strings" << "on";
        QTest::newRow("day first") << "DateStyle" << "ISO, DMY";
    }
    // Every session of the program has them, the first one and one made
    // again after the server dropped the first.
    void settings()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        const QString show = QStringLiteral("select current_setting('%1')").arg(name);
        QCOMPARE(selectValue(show).toString(), value);
        db->execAsSuperuser(
            QStringLiteral("select pg_terminate_backend(%1)").arg(selectValue(QStringLiteral("select pg_backend_pid()")).toInt()));
        QCOMPARE(selectValue(show).toString(), value); // read again on a new session
        // On a workstation's network connection the server also probes a
        // silent client (on this test's Unix socket the values read 0).
        for (const QString &keepalive : {QStringLiteral("tcp_keepalives_idle"), QStringLiteral("tcp_keepalives_count")})
            QCOMPARE(selectValue(QStringLiteral("select source from pg_settings where name='%1'").arg(keepalive)).toString(),
                     QStringLiteral("client"));
    }

    // Prices and amounts in double-precision columns arrive as the 15 digits
    // that the column holds, so a printed sum agrees with its parts.
    void floatsReadAsTheyAreHeld()
    {
        Dataset d(QStringLiteral("select 4291.5599999999995::float8 as cena, 0.1::float8 + 0.2::float8 as summa, "
                                 "(4291.5599999999995::float8)::numeric(12,2) as exact"));
        d.open();
        QCOMPARE(d.text(QStringLiteral("cena")), QStringLiteral("4291.56"));
        QCOMPARE(d.text(QStringLiteral("summa")), QStringLiteral("0.3"));
        QCOMPARE(d.text(QStringLiteral("exact")), QStringLiteral("4291.56"));
        // The day sheet's prices of positions written as such doubles.
        db->exec(QStringLiteral("update accounts_dep.smena set cena = 0.1::float8 + 0.2::float8 where color = 1"));
        Form1->Button8Click();
        Dataset &list = DataModule6->Smena1;
        QVERIFY(list.locate(QStringLiteral("color"), 1));
        QCOMPARE(list.text(QStringLiteral("cena")), QStringLiteral("0.3"));
        db->exec(QStringLiteral("update accounts_dep.smena set cena = 10 where color = 1"));
    }

    // The detailed product report adds up double-precision amounts. Read as
    // the column holds them, each group's footer and the grand total are the
    // exact amount of their rows rounded once; read as shortest round-trip
    // texts ("118.41499999999999") a group printed a kopeck short.
    void reportAmountsAsTheRowsHold()
    {
        const int frames = f->group(QStringLiteral("Каркасы"));
        const int ramps = f->group(QStringLiteral("Рамы"));
        const int kr = f->product(QStringLiteral("КР-100"), frames);
        const int rm = f->product(QStringLiteral("РМ-1"), ramps);
        const int weld = f->kind(QStringLiteral("Сварка"));
        const int o1 = f->operation(kr, weld, 0, {11.8415});
        const int o2 = f->operation(rm, weld, 0, {79.0405});
        const QDate day(2027, 1, 15);
        f->position({worker, kr, o1, day, 1, 11.8415, 10, 0, 8, 0});
        f->position({worker, rm, o2, day, 1, 79.0405, 30, 0, 8, 0});
        const QDate from(2027, 1, 1), to(2027, 2, 1);
        // The exact amounts, summed as numbers by the server and rounded once.
        const QString exact = selectValue(QStringLiteral(
            "select string_agg(to_char(round(s, 2), 'FM9999990.00'), ' ' order by nom) || ' ' || "
            "to_char(round(sum(s), 2), 'FM9999990.00') from (select izdel.nom, sum((kol_vo - brak) * cena::numeric) s "
            "from accounts_dep.smena join accounts_dep.izdel on izdel.id = smena.i_id "
            "where data >= '2027-01-01' and data < '2027-02-01' group by izdel.nom) g")).toString();
        QCOMPARE(exact, QStringLiteral("118.42 2371.22 2489.63"));

        const auto printed = [&] {
            const PeriodReports::ReportRun r = PeriodReports::report(PeriodReports::Kind::ProductsDetailed);
            PeriodReports::prepare(r, from, to, 0);
            QStringList amounts;
            for (const Report::PlacedBand *band : r.form->document().find(Report::BandKind::GroupFooter))
                amounts << band->texts().last();
            amounts << r.form->document().find(Report::BandKind::ReportFooter).first()->texts().last();
            r.query->close();
            return amounts.join(QLatin1Char(' '));
        };
        // Printed with the decimal comma.
        const QString printedExact = QString(exact).replace(QLatin1Char('.'), QLatin1Char(','));
        QCOMPARE(printed(), printedExact);

        // The same rows read as shortest round-trip texts: the fixture shows the fault.
        selectValue(QStringLiteral("select set_config('extra_float_digits', '1', false)"));
        const QString shortest = printed();
        selectValue(QStringLiteral("select set_config('extra_float_digits', '0', false)"));
        QVERIFY2(shortest != printedExact, qPrintable(shortest));
        db->exec(QStringLiteral("delete from accounts_dep.smena where data = '2027-01-15'"));
    }

    // A save behind another workstation that holds the worker's month waits
    // a few seconds, then says so in Russian; the dialog keeps every field.
    void saveBehindALockKeepsTheDialog()
    {
        holdWorkerMonth();
        fillDialog();
        const QStringList typed = dialogTexts();
        Msg::Recorder boxes;
        QElapsedTimer clock;
        clock.start();
        Form11->Button1Click();
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited >= 4000 && waited < 15000, qPrintable(QString::number(waited)));
        QCOMPARE(boxes.texts(), QStringList{HoursSheet::kWorkerMonthBusy});
        QCOMPARE(dialogTexts(), typed);
        QVERIFY(Form11->result() != QDialog::Accepted);
        QCOMPARE(positions(), 3);

        // The other workstation is done: the same dialog saves.
        m_otherTx.reset();
        boxes.clear();
        Form11->Button1Click();
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(Form11->result(), int(QDialog::Accepted));
        QCOMPARE(positions(), 4);
    }

    // The session is dropped while the save waits inside its transaction:
    // nothing is written, the user reads that the change was not saved, the
    // dialog keeps the input, and the next press saves on a new session.
    void saveCutOffIsNotSavedAndKeepsTheDialog()
    {
        holdWorkerMonth();
        fillDialog();
        const QStringList typed = dialogTexts();
        const int pid = selectValue(QStringLiteral("select pg_backend_pid()")).toInt();
        const QByteArray admin = QStringLiteral("host=%1 port=5432 user=postgres dbname=postgres").arg(TestDb::socketDir()).toUtf8();
        std::thread killer([admin, pid] {
            PGconn *conn = PQconnectdb(admin.constData());
            // Wait until the save stands in the lock queue.
            for (int i = 0; i < 100; ++i) {
                PGresult *r = PQexec(conn, QByteArray("select count(*) from pg_locks where not granted and pid=")
                                               .append(QByteArray::number(pid)).constData());
                const bool waiting = PQntuples(r) == 1 && QByteArray(PQgetvalue(r, 0, 0)) != "0";
                PQclear(r);
                if (waiting)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            PQclear(PQexec(conn, QByteArray("select pg_terminate_backend(").append(QByteArray::number(pid)).append(")").constData()));
            PQfinish(conn);
        });
        Msg::Recorder boxes;
        Form11->Button1Click();
        killer.join();
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY2(boxes.boxes[0].text.contains(QStringLiteral("не сохранено")), qPrintable(boxes.boxes[0].text));
        QVERIFY(russian(boxes.boxes[0].text));
        QCOMPARE(dialogTexts(), typed);
        QVERIFY(Form11->result() != QDialog::Accepted);
        QCOMPARE(positions(), 3);

        m_otherTx.reset();
        boxes.clear();
        Form11->Button1Click();
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(positions(), 4);
        QCOMPARE(f->hoursCell(worker, 1, monday).toInt(), 2 * 3 + 7);
    }

    // The session is lost while the save commits: the server may have
    // committed it or not, and the program cannot tell. The user reads
    // exactly that, not that it was not saved, and the dialog keeps the
    // input. (Here a check that runs at commit ends the session first.)
    void commitCutOffMayHaveSaved()
    {
        db->exec(QStringLiteral(
            "create function accounts_dep.end_at_commit() returns trigger language plpgsql as $$ begin "
            "perform pg_terminate_backend(pg_backend_pid()); return null; end $$; "
            "create constraint trigger end_at_commit after insert on accounts_dep.smena deferrable initially deferred "
            "for each row execute function accounts_dep.end_at_commit()"));
        fillDialog();
        const QStringList typed = dialogTexts();
        Msg::Recorder boxes;
        Form11->Button1Click();
        db->exec(QStringLiteral("drop trigger end_at_commit on accounts_dep.smena; drop function accounts_dep.end_at_commit()"));
        QCOMPARE(boxes.boxes.size(), 1);
        const QString text = boxes.boxes[0].text;
        QVERIFY2(text.contains(QStringLiteral("могло не сохраниться")) && !text.contains(QStringLiteral("не сохранено")),
                 qPrintable(text));
        QVERIFY(russian(text));
        QCOMPARE(dialogTexts(), typed);
        QVERIFY(Form11->result() != QDialog::Accepted);
        QCOMPARE(positions(), 3);
    }

    // A single write, outside a transaction, cut off by a lost session is
    // never sent again on the new one: it may have been done before the
    // session went, and then a second sending would do it twice (a position
    // saved twice). Here the session ends the first time the write reaches
    // the server; a counter outside every transaction tells how often it
    // came. The user reads that the change may not have been saved.
    void writeCutOffIsSentOnce_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("approval from the day sheet") << 0;
        QTest::newRow("an insert returning its id") << 1;
        QTest::newRow("an insert read as a list") << 2;
        QTest::newRow("an insert as a command") << 3;
    }
    void writeCutOffIsSentOnce()
    {
        QFETCH(int, way);
        db->exec(QStringLiteral(
            "create sequence accounts_dep.sent; grant usage on sequence accounts_dep.sent to public; "
            "create function accounts_dep.end_first_time() returns trigger language plpgsql as $$ begin "
            "if nextval('accounts_dep.sent') = 1 then perform pg_terminate_backend(pg_backend_pid()); end if; "
            "return new; end $$; "
            "create trigger end_first_time before insert or update on accounts_dep.smena for each row execute "
            "function accounts_dep.end_first_time()"));
        const QString insert = QStringLiteral(
            "insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, vvod, ok) "
            "values(%1, %2, %3, 10, 12, 0, '2026-12-07', 1, 77, 1, '2026-12-07', 'no') returning id")
                                   .arg(worker)
                                   .arg(product)
                                   .arg(operation);
        Msg::Recorder boxes;
        QString message;
        try {
            switch (way) {
            case 0:
                Form1->Button8Click();
                DataModule6->Smena1.first();
                ErrorDisplay::guard([] { Form1->DBGrid2DblClick(); });
                message = boxes.texts().join(QLatin1Char('\n'));
                break;
            case 1:
                selectValue(insert);
                break;
            case 2: {
                Dataset list(insert);
                list.open();
                break;
            }
            default:
                Command(insert).execute();
                break;
            }
        } catch (const DbError &e) {
            message = e.message();
        }
        const int sent = db->value(QStringLiteral("select last_value from accounts_dep.sent")).toInt();
        const int written =
            db->value(QStringLiteral("select count(*) from accounts_dep.smena where ok <> 'no' or color = 77")).toInt();
        db->exec(QStringLiteral("drop trigger end_first_time on accounts_dep.smena; drop function "
                                "accounts_dep.end_first_time(); drop sequence accounts_dep.sent; "
                                "delete from accounts_dep.smena where color = 77; update accounts_dep.smena set ok = 'no'"));
        QCOMPARE(sent, 1);
        QVERIFY2(message.contains(QStringLiteral("могло не сохраниться")), qPrintable(message));
        QCOMPARE(written, 0);
    }

    // A restart of the server between two actions goes unnoticed: a read,
    // and a write too, since the lost session is found before it is sent.
    void restartBetweenActionsGoesUnnoticed()
    {
        TestDb::stopServer();
        TestDb::startServer();
        Msg::Recorder boxes;
        QVERIFY(ErrorDisplay::guard([] { Form1->Button8Click(); }));
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(DataModule6->Smena1.recordCount(), 3);
        QCOMPARE(selectValue(QStringLiteral("select current_setting('lock_timeout')")).toString(), QStringLiteral("5s"));

        TestDb::stopServer();
        TestDb::startServer();
        DataModule6->Smena1.first();
        const int id = DataModule6->Smena1.intValue(QStringLiteral("id"));
        QVERIFY(ErrorDisplay::guard([] { Form1->DBGrid2DblClick(); })); // approval, a single write
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(selectValue(QStringLiteral("select ok from accounts_dep.smena where id=%1").arg(id)).toString(), QStringLiteral("ok"));
        Command(QStringLiteral("update accounts_dep.smena set ok='no'")).execute();
    }

    // While the server is down: Russian messages, one at a time, the 30-second
    // timer adds none on top of an open one, and the day sheet keeps its rows.
    // When it is back, the next action works without restarting the program.
    void serverDownAndBack()
    {
        QCOMPARE(DataModule6->Smena1.recordCount(), 3);
        TestDb::stopServer();
        Msg::Recorder boxes;
        int timerBoxes = -1;
        boxes.onShow = [&](const Msg::Recorder::Box &) {
            // The timer fires while the box waits for its OK.
            const qsizetype before = boxes.boxes.size();
            ErrorDisplay::guard([] { Form1->Timer1Timer(); });
            timerBoxes = int(boxes.boxes.size() - before);
        };
        QVERIFY(!ErrorDisplay::guard([] { Form1->Button8Click(); }));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(timerBoxes, 0);
        QVERIFY2(russianBesidesNames(boxes.boxes[0].text), qPrintable(boxes.boxes[0].text));
        QVERIFY(boxes.boxes[0].text.startsWith(QStringLiteral("Нет связи с сервером базы данных")));
        // Which server was tried, and why.
        QVERIFY2(boxes.boxes[0].text.contains(QStringLiteral("Сервер базы данных не запущен: нет его сокета «")),
                 qPrintable(boxes.boxes[0].text));
        QCOMPARE(DataModule6->Smena1.recordCount(), 3); // "Обновить" did not empty the list

        // The timer on its own: one Russian box, as every later action.
        boxes.onShow = nullptr;
        boxes.clear();
        ErrorDisplay::guard([] { Form1->Timer1Timer(); });
        ErrorDisplay::guard([] { Form1->DateTChange(); });
        QCOMPARE(boxes.boxes.size(), 2);
        for (const auto &box : boxes.boxes)
            QVERIFY2(russianBesidesNames(box.text), qPrintable(box.text));
        QCOMPARE(DataModule6->Smena1.recordCount(), 3);

        TestDb::startServer();
        boxes.clear();
        ErrorDisplay::guard([] { Form1->Button8Click(); });
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(DataModule6->Smena1.recordCount(), 3);
        fillDialog();
        Form11->Button1Click();
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(positions(), 4);
    }
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
