/*
 * Checks the start-up path: how the connection string is built from the command-line arguments,
 * how an unreachable server ends the program with one message, and how the build stamp in
 * accounts_dep.ver decides whether a copy is too old. Each test starts from a reset program, a
 * freshly opened main connection and an empty ver table. Version checks run directly, from several
 * threads at once, inside this process's event loop and in the real program started as a child
 * process; the threads open their own named connections. A few tests also cover the day sheet's
 * menu, the Russian locale and two TDataModule6 helpers.
 */
#include "Unit1.h"
#include "Unit23.h"
#include "Unit30.h"
#include "Unit31.h"
#include "Unit6.h"
#include "clock.h"
#include "connection.h"
#include "dberror.h"
#include "messages.h"
#include "modal.h"
#include "program.h"
#include "startup.h"
#include "login.h"
#include "testdb.h"
#include "versioncheck.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <QMutex>

// Connecting from the command line, ending on an unreachable server, and the
// build stamp the copies of the program leave in the database.
class TestStartup : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("startup")};

private Q_SLOTS:
    void init()
    {
        // Reset comes before connecting, and the ver table is emptied so every test starts with no
        // stamp.
        Program::resetForTests();
        QVERIFY(Connection::openMainConnection(db.name(), TestDb::socketDir()));
        db.exec(QStringLiteral("delete from accounts_dep.ver"));
    }

    void arguments_data()
    {
        // The first argument is the database, the second the server. With fewer than two, or an
        // empty second, both fall back to the built-in values, while an empty first with a server
        // given stays empty. Arguments past the second are ignored.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("server");
        const QString builtIn = Connection::builtInServer();
        QTest::newRow("none") << QStringList{} << "kesh_erp" << builtIn;
        QTest::newRow("first only") << QStringList{"other"} << "kesh_erp" << builtIn;
        QTest::newRow("second empty") << QStringList{"other", ""} << "kesh_erp" << builtIn;
        QTest::newRow("both") << QStringList{"plant2", "db-server.local"} << "plant2" << "db-server.local";
        QTest::newRow("first empty") << QStringList{"", "db1"} << "" << "db1";
        QTest::newRow("extra ignored") << QStringList{"a", "b", "c"} << "a" << "b";
    }
    void arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, database);
        QFETCH(QString, server);
        const QString cs = Connection::connectionStringFromArguments(args);
        // The prefix carries the database and the server in that order, then the fixed port 5432.
        QVERIFY(cs.startsWith(QStringLiteral("DRIVER={PostgreSQL UNICODE};DATABASE=") + database + QStringLiteral(";SERVER=")
                              + server + QStringLiteral(";PORT=5432;SSLmode=prefer;ReadOnly=0;Protocol=7.4;")));
        // No account and no password: the login word opens the account.
        QVERIFY(!cs.contains(QStringLiteral("UID=")) && !cs.contains(QStringLiteral("PWD=")));
        QVERIFY(cs.endsWith(QStringLiteral("D6=-101;OptionalErrors=0;XaOpt=1")));
        // parse has to give back the same database and server, so building and parsing agree.
        const Connection::Target t = Connection::parse(cs);
        QCOMPARE(t.database, database);
        QCOMPARE(t.server, server);
    }

    void unreachableServerEndsTheProgram()
    {
        Msg::Recorder boxes;
        // A socket directory that does not exist makes createWindows fail with exactly one box.
        QVERIFY(!Startup::createWindows({db.name(), QStringLiteral("/nonexistent/tabel-socket")}));
        QCOMPARE(boxes.boxes.size(), 1);
        // The message of old, then the server tried and why.
        QCOMPARE(boxes.boxes[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Подключение к БД отсутсвует!!!"));
        // The second line names the socket path tried: the directory joined with the socket file
        // for port 5432.
        QVERIFY2(boxes.boxes[0].text.section(QLatin1Char('\n'), 1, 1).contains(
                     QStringLiteral("Сервер базы данных не запущен: нет его сокета «/nonexistent/tabel-socket/.s.PGSQL.5432»")),
                 qPrintable(boxes.boxes[0].text));
        // No details section is added for this cause.
        QVERIFY2(!boxes.boxes[0].text.contains(QStringLiteral("Подробности")), qPrintable(boxes.boxes[0].text));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Ошибка!"));
        QVERIFY(boxes.boxes[0].icon == Msg::Icon::Error);
        QVERIFY(Program::endRequested());
        QVERIFY(Form23 == nullptr); // the login window is never made
        // Windows made before the failure are still destroyed.
        Startup::destroyWindows();
    }

    void connectsWithBothArguments()
    {
        Msg::Recorder boxes;
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
        QVERIFY(Form23 != nullptr);
        // The login window exists after createWindows but is not shown.
        QVERIFY(!Form23->isVisible());
        QVERIFY(Form1->Timer1->isActive());
        // The day sheet's timer runs every 30 000 ms from the start.
        QCOMPARE(Form1->Timer1->interval(), 30000);
        QVERIFY(boxes.boxes.isEmpty());
        Startup::destroyWindows();
    }

    void versionCheck_data()
    {
        // A stamp is a date and a time as two integers. After the check the row holds the later of
        // the stored stamp and the build's, and the build is too old only when the stored one is
        // later: 'later time' keeps 76445 over the build's 76444 and reports too old. An empty
        // table gets the build's stamp with an empty delimiter.
        QTest::addColumn<bool>("hasRow");
        QTest::addColumn<int>("dbDate");
        QTest::addColumn<int>("dbTime");
        QTest::addColumn<int>("afterDate");
        QTest::addColumn<int>("afterTime");
        QTest::addColumn<bool>("tooOld");
        // The build is 20240402.76444.
        QTest::newRow("empty table") << false << 0 << 0 << 20240402 << 76444 << false;
        QTest::newRow("older date") << true << 20240101 << 99999 << 20240402 << 76444 << false;
        QTest::newRow("older time") << true << 20240402 << 76443 << 20240402 << 76444 << false;
        QTest::newRow("same") << true << 20240402 << 76444 << 20240402 << 76444 << false;
        QTest::newRow("later time") << true << 20240402 << 76445 << 20240402 << 76445 << true;
        QTest::newRow("later date") << true << 20240403 << 0 << 20240403 << 0 << true;
    }
    void versionCheck()
    {
        QFETCH(bool, hasRow);
        QFETCH(int, dbDate);
        QFETCH(int, dbTime);
        QFETCH(int, afterDate);
        QFETCH(int, afterTime);
        QFETCH(bool, tooOld);
        if (hasRow)
            db.exec(QStringLiteral("insert into accounts_dep.ver(d, t, delim) values(%1, %2, ',')").arg(dbDate).arg(dbTime));
        const VersionCheckResult r = checkVersion({20240402, 76444}, QString::fromLatin1(kMainConnection));
        QCOMPARE(r.tooOld, tooOld);
        // Exactly one row in every case, the empty table included.
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.ver")).toInt(), 1);
        QCOMPARE(db.value(QStringLiteral("select d from accounts_dep.ver")).toInt(), afterDate);
        QCOMPARE(db.value(QStringLiteral("select t from accounts_dep.ver")).toInt(), afterTime);
        // The delimiter is read from the row: empty when the table had no row.
        QCOMPARE(r.delimiter, hasRow ? QStringLiteral(",") : QString());
        QCOMPARE(db.value(QStringLiteral("select delim from accounts_dep.ver")).toString(), hasRow ? QStringLiteral(",") : QString());
    }

    // Another copy writes a newer stamp while this one checks: this copy
    // read an older stamp, its own write then finds the newer one and
    // changes nothing, and it decides from the stamp as it stands after that
    // write: too old.
    void newerStampWrittenMeanwhile()
    {
        // The stored stamp starts older than the build.
        db.exec(QStringLiteral("insert into accounts_dep.ver(d, t, delim) values(20240101, 0, ',')"));
        const QString newer = db.openExtraConnection(QStringLiteral("newer_copy"));
        // The open transaction on the second connection holds the newer stamp uncommitted and
        // keeps the row locked.
        db.exec(QStringLiteral("begin; update accounts_dep.ver set d = 20240403, t = 0"), newer);
        // pid turns positive once the checking thread knows its backend and becomes -1 - pid once
        // the thread has finished, which is negative even if no pid was read, so the wait loop
        // below also ends when the thread stops early.
        std::atomic<int> pid{0};
        VersionCheckResult result;
        QString failure;
        QThread *checking = QThread::create([&] {
            const QString name = QStringLiteral("checking_copy");
            if (Connection::open(name, Connection::connectionString(db.name(), TestDb::socketDir()))) {
                try {
                    pid = selectValue(QStringLiteral("select pg_backend_pid()"), name).toInt();
                    result = checkVersion({20240402, 76444}, name);
                } catch (const DbError &e) {
                    failure = e.message();
                }
                QSqlDatabase::database(name, false).close();
            }
            pid = -1 - pid; // done, whatever happened
            QSqlDatabase::removeDatabase(name);
        });
        checking->start();
        // The newer stamp is committed once this copy's write waits for it.
        QElapsedTimer clock;
        clock.start();
        bool waiting = false;
        // Polls pg_locks until that backend waits on an ungranted lock, meaning its write is
        // blocked behind the newer copy, or until the thread finishes or 10 s pass.
        while (!waiting && pid >= 0 && clock.elapsed() < 10000) {
            waiting = pid > 0
                && db.value(QStringLiteral("select count(*) from pg_locks where not granted and pid = %1").arg(pid.load()))
                           .toInt()
                       > 0;
            QThread::msleep(20);
        }
        // Committing releases the lock, and the blocked write then finds the newer stamp.
        db.exec(QStringLiteral("commit"), newer);
        // result and failure are read only after wait() has joined the thread.
        checking->wait();
        delete checking;
        QSqlDatabase::database(newer, false).close();
        QSqlDatabase::removeDatabase(newer);
        // waiting shows the race really happened, rather than the thread finishing first.
        QVERIFY(waiting);
        QCOMPARE(failure, QString());
        QVERIFY(result.tooOld);
        QCOMPARE(result.database.date, 20240403);
        QCOMPARE(db.value(QStringLiteral("select d from accounts_dep.ver")).toInt(), 20240403);
    }

    void tooOldBuildEndsWithinFiveSeconds()
    {
        Msg::Recorder boxes;
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
        // A stamp no build can reach, inserted after the windows are made.
        db.exec(QStringLiteral("insert into accounts_dep.ver(d, t, delim) values(99991231, 0, '.')"));
        // onShow runs while the box is up, before it is answered.
        boxes.onShow = [](const Msg::Recorder::Box &) {
            // The five-second end is already running while the box waits.
            QVERIFY(Form23->Timer1->isActive());
            QCOMPARE(Form23->Timer1->interval(), 5000);
        };
        // The day sheet's timer handler is called directly to run the check.
        Form1->Timer1Timer();
        QCOMPARE(boxes.texts(), QStringList{"Версия программы не соответсвует БД! Запустите программу через 5 мин."});
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Ошибка"));
        QVERIFY(Program::endRequested());
        // The delimiter comes from the stored row.
        QCOMPARE(DataModule6->DbDelim, QStringLiteral("."));
        Startup::destroyWindows();
    }

    // The real program, started as a user starts it, on a database where a
    // newer build has run: it ends by itself within five seconds of showing
    // its message, which nobody answers. The current build keeps waiting at
    // its login window.
    void tooOldProgramEndsByItself()
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        // A build that has run already: the database holds its stamp.
        program.start(QStringLiteral(TABEL_PROGRAM), {db.name(), TestDb::socketDir()});
        QVERIFY(program.waitForStarted());
        // Three seconds without an exit show the current build stays at its login.
        QVERIFY2(!program.waitForFinished(3000), "the current build ended by itself");
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.ver")).toInt(), 1);
        program.kill();
        program.waitForFinished();

        // One day past the stored date makes the build too old.
        db.exec(QStringLiteral("update accounts_dep.ver set d = d + 1"));
        // The clock starts before the program does, so the elapsed time covers the whole run from
        // start to exit.
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(TABEL_PROGRAM), {db.name(), TestDb::socketDir()});
        QVERIFY(program.waitForStarted());
        // Up to 12 s; the program is killed otherwise so no process is left behind.
        const bool ended = program.waitForFinished(12000);
        if (!ended)
            program.kill();
        QVERIFY2(ended, "a too old build kept running");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // At least 4.5 s: the 5 s end with some slack.
        QVERIFY2(clock.elapsed() >= 4500, "it ended before its message could be read");
    }

    // The same in this process: the start-up path with its event loop.
    void tooOldStartUpLeavesTheEventLoop()
    {
        db.exec(QStringLiteral("insert into accounts_dep.ver(d, t, delim) values(99991231, 0, '.')"));
        Msg::Recorder boxes; // an unanswered box would stop here; the recorder answers
        QElapsedTimer clock;
        clock.start();
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If the loop never ends, the watchdog stops the whole run after 15 s instead of hanging.
        connect(&watchdog, &QTimer::timeout, [] { qFatal("the event loop did not end"); });
        watchdog.start(15000);
        const int result = Startup::run({db.name(), TestDb::socketDir()});
        watchdog.stop();
        // run returns 0, and the login window is never made.
        QCOMPARE(result, 0);
        QVERIFY(Program::endRequested());
        QCOMPARE(boxes.texts(), QStringList{"Версия программы не соответсвует БД! Запустите программу через 5 мин."});
        QVERIFY(Form23 == nullptr);
    }

    // Copies starting together on an empty table make one row.
    void firstVersionRowOnce()
    {
        // Four copies, each in its own thread with its own connection, over ten rounds to make a
        // collision likely.
        constexpr int copies = 4;
        for (int round = 0; round < 10; ++round) {
            db.exec(QStringLiteral("delete from accounts_dep.ver"));
            std::atomic<int> ready{0};
            QList<QThread *> threads;
            QStringList failures;
            QMutex failuresLock;
            for (int i = 0; i < copies; ++i) {
                threads << QThread::create([&, i] {
                    const QString name = QStringLiteral("copy%1").arg(i);
                    {
                        if (!Connection::open(name, Connection::connectionString(db.name(), TestDb::socketDir())))
                            return;
                        // Each thread spins until all four are connected, so their checks start
                        // together.
                        ++ready;
                        while (ready < copies) {}
                        try {
                            // Each copy has a different build time, 76444 + i, so they do not
                            // write the same stamp.
                            checkVersion({20240402, 76444 + i}, name);
                        } catch (const DbError &e) {
                            // failures is shared between the threads, so appends go under the
                            // mutex.
                            QMutexLocker lock(&failuresLock);
                            failures << e.message();
                        }
                        QSqlDatabase::database(name, false).close();
                    }
                    QSqlDatabase::removeDatabase(name);
                });
                threads.last()->start();
            }
            for (QThread *t : threads) {
                t->wait();
                delete t;
            }
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
            // One row per round, whichever copy wins.
            QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.ver")).toInt(), 1);
        }
    }

    // Qt's own texts and formats are Russian whatever the machine's locale.
    void russianEverywhere()
    {
        // useRussian reports whether Qt's Russian translations loaded; without them the checks
        // below would meet English texts.
        QVERIFY2(Program::useRussian(), "Qt's Russian translations (qt6-translations-l10n) are not installed");
        QCOMPARE(QLocale().language(), QLocale::Russian);
        QCOMPARE(QLocale().firstDayOfWeek(), Qt::Monday);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        QCOMPARE(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), QStringLiteral("Просмотр печати"));
        QDateEdit picker;
        picker.setCalendarPopup(true);
        QCOMPARE(picker.calendarWidget()->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(picker.calendarWidget()->locale().monthName(12, QLocale::LongFormat), QStringLiteral("декабря"));
    }

    void loginCaptionShowsTheBuild()
    {
        Msg::Recorder boxes;
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
        // After activation the title carries the current build stamp and ver holds its date.
        Form23->FormActivate();
        const BuildStamp b = currentBuildStamp();
        QCOMPARE(Form23->windowTitle(), QStringLiteral("Авторизация (build: %1.%2)").arg(b.date).arg(b.time));
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(db.value(QStringLiteral("select d from accounts_dep.ver")).toInt(), b.date);
        Startup::destroyWindows();
    }

    // The day sheet's timer runs the version check, and the build stamp it
    // takes reaches the day sheet.
    void daySheetTimerChecksTheVersion()
    {
        Msg::Recorder boxes;
        const BuildStamp before = currentBuildStamp();
        // A known stamp is set so the stored row can be compared; the earlier one is put back at
        // the end.
        setCurrentBuildStamp({20240402, 76444});
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
        // With a 10 ms interval, QTRY_COMPARE keeps polling until the timer has run the check.
        Form1->Timer1->start(10); // not 30 s here
        QTRY_COMPARE(Form1->BuildDate, 20240402);
        QCOMPARE(Form1->BuildTime, 76444);
        QCOMPARE(db.value(QStringLiteral("select d || '.' || t from accounts_dep.ver")).toString(), QStringLiteral("20240402.76444"));
        QVERIFY(boxes.boxes.isEmpty());
        Startup::destroyWindows();
        setCurrentBuildStamp(before);
    }

    // The day sheet's menu opens the timesheets by nomenclature group and
    // the general payroll timesheet on today's month.
    void groupedTimesheetsFromTheMenu()
    {
        Msg::Recorder boxes;
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
        // The menu is the full-access role's, after its login.
        QCOMPARE(Login::logIn(DataModule6->connectionString(), QString(), QStringLiteral("7348")).kind,
                 Login::Outcome::Accepted);
        // Today is fixed so each window opens on its month, which shows as the heading.
        Clock::setTodayForTests(QDate(2026, 3, 14));
        QStringList shown;
        // Each dialog opened from the menu is recorded as title|heading|tag and rejected; the
        // heading is read only from a GroupedSheetWindow and is empty otherwise.
        Modal::Scope scope([&](QDialog *d) {
            auto *window = qobject_cast<GroupedSheetWindow *>(d);
            shown << QStringLiteral("%1|%2|%3")
                         .arg(d->windowTitle(), window ? window->heading() : QString())
                         .arg(d->property("tag").toInt());
            return int(QDialog::Rejected);
        });
        for (QAction *a : {Form1->N22, Form1->N19, Form1->N23}) {
            QVERIFY(a->isEnabled());
            a->trigger();
        }
        // Today is reset to a null date for the tests that follow.
        Clock::setTodayForTests({});
        QCOMPARE(shown, (QStringList{"Табель по ном. гр. хоз. работы (31)|Март 2026|7777",
                                     "Табель по ном. гр. ср. сдельная (31)|Март 2026|7778",
                                     "Общий табель ЗП (30)|Март 2026|0"}));
        // After the rejections both timesheets' current data sets are closed.
        QVERIFY(!Form31->current()->isOpen());
        QVERIFY(!Form30->current()->isOpen());
        QVERIFY(boxes.boxes.isEmpty());
        Startup::destroyWindows();
    }

    void replaceDecimalSeparator_data()
    {
        // With DbDelim '.', only the first comma becomes a point; a point or a whole number passes
        // unchanged.
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("comma") << "12,5" << "12.5";
        QTest::newRow("point") << "12.5" << "12.5";
        QTest::newRow("whole") << "12" << "12";
        QTest::newRow("first comma only") << "1,2,3" << "1.2,3";
    }
    void replaceDecimalSeparator()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        // A stand-alone TDataModule6, not the program's DataModule6.
        TDataModule6 dm;
        dm.DbDelim = QStringLiteral(".");
        QCOMPARE(dm.ReplaceDecimalSeparator(in), out);
    }

    void checkDuplicate()
    {
        Msg::Recorder boxes;
        TDataModule6 dm;
        // The query's cnt decides: 0 gives false and no box, 3 gives true and shows the text.
        // Control is closed again either way.
        QVERIFY(!dm.CheckDuplicate(QStringLiteral("select 0 as cnt"), QStringLiteral("Есть")));
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(!dm.Control.isOpen());
        QVERIFY(dm.CheckDuplicate(QStringLiteral("select 3 as cnt"), QStringLiteral("Есть")));
        QCOMPARE(boxes.texts(), QStringList{"Есть"});
        QVERIFY(!dm.Control.isOpen());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
