// The month-end command: every file of the month in one folder, or nothing.
#include "factory.h"
#include "monthend.h"
#include "testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <unistd.h>

class TestMonthEnd : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("monthend")};
    Factory f{db};
    const BatchConnector connected = [](const QString &, const QString &, QString *) { return true; };
    int smirnova = 0;
    int idle = 0; // a worker without records: a shift row of his is one a rebuild removes

    static QStringList visibleFiles(const QString &dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    static QStringList run(const QString &dir, int month = 11)
    {
        return {QStringLiteral("month-end"), QStringLiteral("--month"), QString::number(month), QStringLiteral("--year"),
                QStringLiteral("2026"), QStringLiteral("--dir"), dir};
    }
    // The names of a month's files, sorted as a folder lists them.
    static QStringList monthFiles(const MonthRange &month)
    {
        QStringList names;
        for (const MonthEnd::Output &o : MonthEnd::outputs())
            names << MonthEnd::fileName(o, month);
        names.sort();
        return names;
    }
    static void writeFile(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(нет файла)");
    }
    static QString pdfText(const QString &path)
    {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        return text.waitForFinished() ? QString::fromUtf8(text.readAllStandardOutput()) : QString();
    }
    // Runs the month-end in this process and keeps what it printed on the
    // error output.
    int runKeepingErrors(const QStringList &arguments, QString *errors)
    {
        QTemporaryFile file;
        if (!file.open())
            return -1;
        std::fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(file.handle(), STDERR_FILENO);
        const int code = MonthEnd::run(arguments, connected);
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        file.seek(0);
        *errors = QString::fromUtf8(file.readAll());
        return code;
    }
    // A shift row of November 2026 that no position gives: the month's
    // rebuild removes it, so it tells whether the rebuild ran.
    void plantStaleRow()
    {
        db.exec(QStringLiteral("delete from accounts_dep.h_tabel where w_id=%1").arg(idle));
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(smena, w_id, month, year, d5) values(1, %1, 11, 2026, 8)").arg(idle));
    }
    bool staleRowLeft() const
    {
        return db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where w_id=%1").arg(idle)).toInt() == 1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const int group = f.group(QStringLiteral("Литьё"));
        const int product = f.product(QStringLiteral("КР-1"), group);
        const int op = f.operation(product, f.kind(QStringLiteral("Сварка")), 0, {10});
        const int worker = f.worker(QStringLiteral("Кузнецов Пётр Ильич"));
        for (int day : {2, 3, 30})
            f.position({worker, product, op, QDate(2026, 11, day), 1, 10, 5, 0, 8});
        f.record({worker, 7777, group, QDate(2026, 11, 4), 4, QStringLiteral("120")});

        // December 2026 of a second worker, with records on its first and
        // last day; around it rows that differ in one key: the first day of
        // January, the same December a year before, November's last day of
        // the first worker.
        smirnova = f.worker(QStringLiteral("Смирнова Анна Петровна"));
        f.position({smirnova, product, op, QDate(2026, 12, 1), 2, 10, 3, 0, 6});
        f.position({smirnova, product, op, QDate(2026, 12, 31), 2, 10, 4, 0, 7});
        f.record({smirnova, 7778, group, QDate(2026, 12, 1), 3, QStringLiteral("50")});
        f.record({smirnova, 7778, group, QDate(2026, 12, 31), 5, QStringLiteral("50")});
        f.position({smirnova, product, op, QDate(2027, 1, 1), 2, 10, 100, 0, 5});
        f.record({smirnova, 7778, group, QDate(2027, 1, 1), 9, QStringLiteral("50")});
        f.position({smirnova, product, op, QDate(2025, 12, 31), 2, 10, 200, 0, 4});
        f.record({smirnova, 7778, group, QDate(2025, 12, 1), 6, QStringLiteral("50")});
        f.record({worker, 7777, group, QDate(2026, 11, 30), 2, QStringLiteral("120")});
        idle = f.worker(QStringLiteral("Орлов Иван Сергеевич"));
    }

    // Every file, named after the month, readable; the hours sheet rebuilt.
    void writesEveryFile()
    {
        QTemporaryDir dir;
        QCOMPARE(MonthEnd::run(run(dir.path()), connected), 0);
        QStringList expected;
        for (const MonthEnd::Output &o : MonthEnd::outputs())
            expected << MonthEnd::fileName(o, MonthRange(2026, 11));
        expected.sort();
        QCOMPARE(visibleFiles(dir.path()), expected); // and no temporary folder left
        QVERIFY(expected.contains(QStringLiteral("2026-11 Табель сделка.xlsx")));
        for (const QString &name : expected)
            QVERIFY2(QFileInfo(QDir(dir.path()).filePath(name)).size() > 0, qPrintable(name));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QDir(dir.path()).filePath(QStringLiteral("2026-11 Часы по дням.pdf")), QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Ноябрь 2026 г.")));
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where month=11 and year=2026")).toInt(), 2);
    }

    // A failure on the way leaves the folder as it was; so does a folder
    // nobody may write into (even root may not write into /proc) and one
    // that cannot be made (its parent is a file).
    void failsCleanly()
    {
        QTemporaryDir dir;
        QFile old(QDir(dir.path()).filePath(QStringLiteral("2026-11 Табель сделка.xlsx")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("прошлый раз");
        old.close();
        // The payroll timesheet's view is gone: its workbook fails late in the run.
        db.exec(QStringLiteral("alter view accounts_dep.v_nom_s rename to v_nom_s_away"));
        const int code = MonthEnd::run(run(dir.path()), connected);
        db.exec(QStringLiteral("alter view accounts_dep.v_nom_s_away rename to v_nom_s"));
        QCOMPARE(code, 1);
        QCOMPARE(visibleFiles(dir.path()), QStringList{QStringLiteral("2026-11 Табель сделка.xlsx")});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(old.readAll()), QStringLiteral("прошлый раз"));

        QCOMPARE(MonthEnd::run(run(QStringLiteral("/proc")), connected), 1);
        QCOMPARE(MonthEnd::run(run(QDir(old.fileName()).filePath(QStringLiteral("нет такой папки"))), connected), 1);
        QCOMPARE(MonthEnd::run({QStringLiteral("month-end"), QStringLiteral("--month"), QStringLiteral("13"),
                                QStringLiteral("--year"), QStringLiteral("2026"), QStringLiteral("--dir"), dir.path()},
                               connected),
                 2);
    }

    // Whatever stops the run, the folder keeps every earlier file byte for
    // byte and gains nothing. What the folder alone refuses is found before
    // the hours sheet is rebuilt; a step that fails later leaves the
    // rebuilds before it done, and the message says which step failed and
    // what was done. `gone` is a relation of the database renamed for the
    // run ("view v_nom_s": the payroll timesheet, the eighth file, fails).
    void keepsTheEarlierFiles_data()
    {
        QTest::addColumn<QString>("folderInTheWay");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<bool>("shiftsRebuilt");
        QTest::addColumn<QStringList>("said");
        const QString nothingChanged =
            QStringLiteral("Закрытие месяца за ноябрь 2026 г. не выполнено: в базе и в папке ничего не изменено.");
        const QString folderUnchanged = QStringLiteral("Закрытие месяца не выполнено: в папке «");
        QTest::newRow("a folder named like the second file")
            << QStringLiteral("2026-11 Табель сделка.xlsx") << QString() << false
            << QStringList{QStringLiteral("на месте файла «2026-11 Табель сделка.xlsx» лежит папка"), nothingChanged};
        QTest::newRow("a folder named like the last file")
            << QStringLiteral("2026-11 Отчет по продукции подробный.pdf") << QString() << false
            << QStringList{QStringLiteral("на месте файла «2026-11 Отчет по продукции подробный.pdf» лежит папка"), nothingChanged};
        QTest::newRow("the shift rebuild fails") << QString() << QStringLiteral("table smena") << false
            << QStringList{QStringLiteral("Табель по сменам за ноябрь 2026 г. не перестроен, в базе ничего не изменено."),
                           folderUnchanged};
        QTest::newRow("the maintenance rebuild fails") << QString() << QStringLiteral("table fatigue") << true
            << QStringList{QStringLiteral("Табель по сменам за ноябрь 2026 г. перестроен; табель хоз. работ и ср. сдельной не "
                                          "перестроен, его строки в базе не изменены."),
                           folderUnchanged};
        QTest::newRow("the payroll timesheet fails") << QString() << QStringLiteral("view v_nom_s") << true
            << QStringList{QStringLiteral("Табель по сменам и табель хоз. работ и ср. сдельной за ноябрь 2026 г. перестроены; "
                                          "файл «2026-11 Общий табель ЗП.xlsx» не записан"),
                           folderUnchanged};
    }
    void keepsTheEarlierFiles()
    {
        QFETCH(QString, folderInTheWay);
        QFETCH(QString, gone);
        QFETCH(bool, shiftsRebuilt);
        QFETCH(QStringList, said);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        // Last run's files of every name but the one a folder stands in,
        // and a file of the office's own.
        QHash<QString, QByteArray> before;
        const QStringList names = monthFiles(MonthRange(2026, 11)) << QStringLiteral("заметки.txt");
        for (const QString &name : names)
            if (name != folderInTheWay)
                before.insert(name, "прошлый раз: " + name.toUtf8());
        for (auto i = before.cbegin(); i != before.cend(); ++i)
            writeFile(folder.filePath(i.key()), i.value());
        if (!folderInTheWay.isEmpty()) {
            QVERIFY(folder.mkdir(folderInTheWay));
            writeFile(QDir(folder.filePath(folderInTheWay)).filePath(QStringLiteral("внутри.txt")), "своё");
        }
        const QStringList listed = visibleFiles(dir.path());
        plantStaleRow();

        const QString kind = gone.section(QLatin1Char(' '), 0, 0), relation = gone.section(QLatin1Char(' '), 1);
        if (!gone.isEmpty())
            db.exec(QStringLiteral("alter %1 accounts_dep.%2 rename to %2_away").arg(kind, relation));
        QString errors;
        const int code = runKeepingErrors(run(dir.path()), &errors);
        if (!gone.isEmpty())
            db.exec(QStringLiteral("alter %1 accounts_dep.%2_away rename to %2").arg(kind, relation));

        QCOMPARE(code, 1);
        QCOMPARE(visibleFiles(dir.path()), listed);
        for (auto i = before.cbegin(); i != before.cend(); ++i)
            QCOMPARE(readFile(folder.filePath(i.key())), i.value());
        if (!folderInTheWay.isEmpty())
            QCOMPARE(readFile(QDir(folder.filePath(folderInTheWay)).filePath(QStringLiteral("внутри.txt"))), QByteArray("своё"));
        QCOMPARE(staleRowLeft(), !shiftsRebuilt);
        for (const QString &s : said)
            QVERIFY2(errors.contains(s), qPrintable(errors));
    }

    // The last step alone: a move that fails half-way puts every earlier
    // file back and takes every new one away again; the work folder keeps
    // the new files for a second try.
    void placingPutsBackWhatItMoved()
    {
        QTemporaryDir dir;
        const QDir target(dir.path());
        QVERIFY(target.mkdir(QStringLiteral(".work")));
        const QDir work(target.filePath(QStringLiteral(".work")));
        const QStringList names = {QStringLiteral("1 первый.xlsx"), QStringLiteral("2 второй.xlsx"), QStringLiteral("3 третий.xlsx"),
                                   QStringLiteral("4 четвёртый.pdf")};
        for (const QString &name : names)
            writeFile(work.filePath(name), "новый " + name.toUtf8());
        writeFile(target.filePath(names[0]), "старый 1");
        writeFile(target.filePath(names[3]), "старый 4");
        // The third name is taken by a folder: the move fails there.
        QVERIFY(target.mkdir(names[2]));

        bool failed = false;
        try {
            MonthEnd::placeFiles(work.path(), target.path(), names);
        } catch (const BatchFailure &e) {
            failed = true;
            QVERIFY2(e.message.contains(QStringLiteral("«3 третий.xlsx»")), qPrintable(e.message));
        }
        QVERIFY(failed);
        QCOMPARE(visibleFiles(target.path()), (QStringList{QStringLiteral(".work"), names[0], names[2], names[3]}));
        QCOMPARE(readFile(target.filePath(names[0])), QByteArray("старый 1"));
        QCOMPARE(readFile(target.filePath(names[3])), QByteArray("старый 4"));
        for (const QString &name : names)
            QCOMPARE(readFile(work.filePath(name)), "новый " + name.toUtf8());

        // With the folder gone the same files take their names, the old ones go.
        QVERIFY(target.rmdir(names[2]));
        MonthEnd::placeFiles(work.path(), target.path(), names);
        QCOMPARE(visibleFiles(target.path()), names);
        for (const QString &name : names)
            QCOMPARE(readFile(target.filePath(name)), "новый " + name.toUtf8());
    }

    // A folder that is not there yet is made with its parents; a run that
    // fails removes again what it made.
    void makesAMissingFolder_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("done") << false;
        QTest::newRow("failed") << true;
    }
    void makesAMissingFolder()
    {
        QFETCH(bool, fails);
        QTemporaryDir dir;
        const QString target = QDir(dir.path()).filePath(QStringLiteral("зарплата/2026/11"));
        if (fails)
            db.exec(QStringLiteral("alter view accounts_dep.v_nom_s rename to v_nom_s_away"));
        const int code = MonthEnd::run(run(target), connected);
        if (fails)
            db.exec(QStringLiteral("alter view accounts_dep.v_nom_s_away rename to v_nom_s"));
        QCOMPARE(code, fails ? 1 : 0);
        if (fails)
            QCOMPARE(visibleFiles(dir.path()), QStringList());
        else
            QCOMPARE(visibleFiles(target), monthFiles(MonthRange(2026, 11)));
    }

    // A month-end killed with kill -9 while writing its files leaves its
    // half-filled work folder; the next run in that folder removes it. The
    // real program is killed where the payroll timesheet, its last file,
    // waits in its statement (the view it reads sleeps).
    void killedRunIsClearedByTheNext()
    {
        QTemporaryDir dir;
        db.exec(QStringLiteral("alter view accounts_dep.v_nom_s rename to v_nom_s_held; "
                               "create view accounts_dep.v_nom_s as select * from accounts_dep.v_nom_s_held "
                               "where (select pg_sleep(600)::text) is not null"));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TABEL_PROGRAM),
                      {QStringLiteral("month-end"), QStringLiteral("--month"), QStringLiteral("11"), QStringLiteral("--year"),
                       QStringLiteral("2026"), QStringLiteral("--dir"), dir.path(), QStringLiteral("--db"), db.name(),
                       QStringLiteral("--server"), TestDb::socketDir()});
        QVERIFY(program.waitForStarted());
        const QString sleeping = QStringLiteral("from pg_stat_activity where datname = current_database() and wait_event = 'PgSleep'");
        QElapsedTimer clock;
        clock.start();
        while (db.value(QStringLiteral("select count(*) ") + sleeping).toInt() == 0 && program.state() == QProcess::Running
               && clock.elapsed() < 60000)
            QTest::qWait(10);
        const bool reached =
            program.state() == QProcess::Running && db.value(QStringLiteral("select count(*) ") + sleeping).toInt() > 0;
        // The payroll timesheet is begun last; the files written beside it
        // are finished while it waits.
        const auto workFiles = [&] {
            const QStringList work = QDir(dir.path()).entryList({QStringLiteral(".tabel-month-end-*")},
                                                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            return work.isEmpty() ? 0 : int(QDir(dir.filePath(work[0])).entryList(QDir::Files).size());
        };
        while (reached && workFiles() < 12 && program.state() == QProcess::Running && clock.elapsed() < 60000)
            QTest::qWait(10);
        program.kill();
        program.waitForFinished();
        db.exec(QStringLiteral("select pg_terminate_backend(pid, 10000) ") + sleeping);
        db.exec(QStringLiteral("drop view accounts_dep.v_nom_s; alter view accounts_dep.v_nom_s_held rename to v_nom_s"));
        QVERIFY2(reached, "the month-end did not reach the payroll timesheet");

        const QStringList left = QDir(dir.path()).entryList({QStringLiteral(".tabel-month-end-*")},
                                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 1);
        QCOMPARE(QDir(dir.filePath(left[0])).entryList(QDir::Files).size(), 12); // every file but the payroll's

        QCOMPARE(MonthEnd::run(run(dir.path()), connected), 0);
        QCOMPARE(visibleFiles(dir.path()), monthFiles(MonthRange(2026, 11)));
    }

    // The files are written side by side, each thread on a connection of
    // its own; a server that takes no more connections leaves every file to
    // the program's own connection, and the run is the same.
    void writesOnTheOwnConnectionWhenNoMoreAreTaken()
    {
        const int open = db.value(QStringLiteral("select count(*) from pg_stat_activity where datname=current_database()")).toInt();
        db.execAsSuperuser(QStringLiteral("alter database %1 connection limit %2").arg(db.name()).arg(open));
        QTemporaryDir dir;
        const int code = MonthEnd::run(run(dir.path()), connected);
        db.execAsSuperuser(QStringLiteral("alter database %1 connection limit -1").arg(db.name()));
        QCOMPARE(code, 0);
        QCOMPARE(visibleFiles(dir.path()), monthFiles(MonthRange(2026, 11)));
    }

    // A month-end at work in the folder keeps its work folder: a second one
    // is refused before it changes anything, and runs once the first is done.
    void liveRunIsLeftAlone()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        QLockFile live(folder.filePath(QStringLiteral(".tabel-month-end.lock")));
        QVERIFY(live.tryLock(0));
        // However long it has been at work.
        QFile lockFile(live.fileName());
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-3 * 3600), QFileDevice::FileModificationTime));
        lockFile.close();
        QVERIFY(folder.mkdir(QStringLiteral(".tabel-month-end-live")));
        writeFile(folder.filePath(QStringLiteral(".tabel-month-end-live/2026-10 Табель сделка.xlsx")), "пишется");
        plantStaleRow();

        QString errors;
        QCOMPARE(runKeepingErrors(run(dir.path()), &errors), 1);
        QVERIFY2(errors.contains(QStringLiteral("уже идёт закрытие месяца (процесс %1").arg(QCoreApplication::applicationPid())),
                 qPrintable(errors));
        QCOMPARE(readFile(folder.filePath(QStringLiteral(".tabel-month-end-live/2026-10 Табель сделка.xlsx"))),
                 QByteArray("пишется"));
        QVERIFY(staleRowLeft());

        // The first run is gone without clearing up, as a killed one: the
        // next run removes its work folder.
        live.unlock();
        QCOMPARE(MonthEnd::run(run(dir.path()), connected), 0);
        QCOMPARE(visibleFiles(dir.path()), monthFiles(MonthRange(2026, 11)));
        QVERIFY(!staleRowLeft());
    }

    // A run killed while its files took their names: the next run first
    // puts the folder back as it was before that run, then does its own.
    void killedMoveIsUndoneByTheNext()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        // October's run had moved its first two files (the first replacing
        // an earlier one) and was killed before the third.
        const QString first = QStringLiteral("2026-10 Табель по времени.xlsx"), second = QStringLiteral("2026-10 Табель сделка.xlsx"),
                      third = QStringLiteral("2026-10 Общий табель.xlsx");
        QVERIFY(folder.mkpath(QStringLiteral(".tabel-month-end-Ab12Cd/прежние")));
        const QDir work(folder.filePath(QStringLiteral(".tabel-month-end-Ab12Cd")));
        writeFile(work.filePath(QStringLiteral("перенос")),
                  (QStringList{first, second, third}.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        writeFile(work.filePath(QStringLiteral("прежние/") + first), "сентябрьский прогон");
        writeFile(folder.filePath(first), "новый 1");
        writeFile(folder.filePath(second), "новый 2");
        writeFile(work.filePath(third), "новый 3");
        writeFile(folder.filePath(third), "прежний 3");

        QCOMPARE(MonthEnd::run(run(dir.path()), connected), 0);
        QStringList expected = monthFiles(MonthRange(2026, 11)) << first << third;
        expected.sort();
        QCOMPARE(visibleFiles(dir.path()), expected); // the second had no earlier file: it is gone
        QCOMPARE(readFile(folder.filePath(first)), QByteArray("сентябрьский прогон"));
        QCOMPARE(readFile(folder.filePath(third)), QByteArray("прежний 3"));
    }

    // A year's files sort by month: the month has two digits.
    void fileNamesSortByMonth()
    {
        QStringList names;
        for (int m = 1; m <= 12; ++m)
            names << MonthEnd::fileName(MonthEnd::outputs().first(), MonthRange(2026, m));
        QCOMPARE(names[2], QStringLiteral("2026-03 Табель по времени.xlsx"));
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(sorted, names);
    }

    // December: the rebuilds take the month's first and last day, and the
    // period reports count the 31st; January's first day and November's
    // last are not the month's.
    void monthsFirstAndLastDay()
    {
        QTemporaryDir dir;
        QCOMPARE(MonthEnd::run(run(dir.path(), 12), connected), 0);
        const auto cell = [&](const QString &key, int day) {
            return db.value(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=%2 and month=12 and year=2026 and %3")
                                .arg(day)
                                .arg(smirnova)
                                .arg(key));
        };
        QCOMPARE(cell(QStringLiteral("smena=2"), 1).toInt(), 6);
        QCOMPARE(cell(QStringLiteral("smena=2"), 31).toInt(), 7);
        QCOMPARE(cell(QStringLiteral("smena=0 and i_type=7778"), 1).toInt(), 3);
        QCOMPARE(cell(QStringLiteral("smena=0 and i_type=7778"), 31).toInt(), 5);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where month=12 and year=2026")).toInt(), 2);

        // 3 and 4 pieces at 10, 3 and 5 hours at 50: 70 and 400 (January's
        // first day would add 1000 and 450, the year before 2000 and 300,
        // November's last day a second worker).
        const QDir folder(dir.path());
        const std::pair<QString, QString> totals[] = {
            {QStringLiteral("Отчет по рабочим"), QStringLiteral("Смирнова А\\.П\\.(.|\\n)*Итого: +470,00 +391,67")},
            {QStringLiteral("Отчет по рабочим подробный"), QStringLiteral("Смирнова А\\.П\\.(.|\\n)*Итого: +21,00 +470,00 +391,67")},
            {QStringLiteral("Отчет по продукции"), QStringLiteral("Итого: +7 +7\\n")},
            {QStringLiteral("Отчет по продукции подробный"), QStringLiteral("Итого: +0 +7 +7 +70,00\\n")},
        };
        for (const auto &[report, total] : totals) {
            const QString text = pdfText(folder.filePath(QStringLiteral("2026-12 %1.pdf").arg(report)));
            QVERIFY2(text.contains(QRegularExpression(total)), qPrintable(report + QLatin1Char('\n') + text));
            QVERIFY2(!text.contains(QStringLiteral("Кузнецов")), qPrintable(report));
        }
    }
};

QTEST_MAIN(TestMonthEnd)
#include "tst_monthend.moc"
