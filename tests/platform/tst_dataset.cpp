#include "dataset.h"
#include "errordisplay.h"
#include "messages.h"
#include "dberror.h"
#include "sqltext.h"
#include "testdb.h"
#include "workstation.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>

// The data layer the windows stand on: parameters, the static cursor, the
// record number, locate and the client-side filter.
class TestDataset : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("dataset")};

private Q_SLOTS:
    void initTestCase()
    {
        db.exec(QStringLiteral("create temp table names(id int, fio text, naimen int, price numeric(12,4))"));
        db.exec(QStringLiteral("insert into names values (1, 'Иванов И.И.', 0, 12.5), (2, 'Иваненко П.П.', 1, 3.3333),"
                               " (3, 'Петров А.А.', 0, 0.1), (4, 'О''Нил Д.', 1, 7), (5, null, 0, null)"));
        // What units of work write, seen by every workstation.
        db.exec(QStringLiteral("create table public.written(who text)"));
    }

    void parameterNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "select * from t where a=:a and b<:B" << QStringList{"a", "B"};
        QTest::newRow("twice") << "where d < :d or (d = :d and t < :t)" << QStringList{"d", "t"};
        QTest::newRow("cast") << "select :n::int, x::numeric" << QStringList{"n"};
        QTest::newRow("quoted") << "to_date(:d, 'DD.MM.YYYY HH24:MI:SS')" << QStringList{"d"};
        QTest::newRow("comment") << "select 1 -- :not\n, :yes" << QStringList{"yes"};
    }
    void parameterNames()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QCOMPARE(::parameterNames(sql), names);
    }

    void valuesBecomeLiterals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date") << QVariant(QDate(2026, 12, 7)) << "select :v::date::text" << "2026-12-07";
        QTest::newRow("text with quote") << QVariant(QStringLiteral("О'Нил \\ д")) << "select :v" << "О'Нил \\ д";
        QTest::newRow("negative after minus") << QVariant(-5) << "select 1-:v" << "6";
        QTest::newRow("double") << QVariant(2.9628) << "select :v::text" << "2.9628";
        QTest::newRow("null") << QVariant() << "select coalesce(:v::text, 'пусто')" << "пусто";
        QTest::newRow("quoted name untouched") << QVariant(1) << "select to_char(:v, '99') || ':v'" << "  1:v";
    }
    void valuesBecomeLiterals()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        Dataset ds(sql);
        ds.setParam(QStringLiteral("v"), value);
        ds.open();
        QCOMPARE(ds.valueAt(0, 0).toString(), expected);
    }

    void unboundParameterIsAnError()
    {
        // A missing value must not turn silently into NULL.
        Dataset ds(QStringLiteral("select * from names where id=:id and fio=:fio"));
        ds.setParam(QStringLiteral("id"), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, ds.open());
        QVERIFY(!ds.isOpen());
    }

    // A statement made elsewhere brings all of its values: on a dataset shared
    // by many callers a value left from an earlier statement is not used.
    void statementBringsItsOwnValues()
    {
        Dataset shared(QStringLiteral("select count(*) from names where fio=:fio"));
        shared.setParam(QStringLiteral("fio"), QStringLiteral("Петров А.А."));
        shared.open();
        shared.close();
        shared.setStatement({QStringLiteral("select id from names where naimen=:n and fio=:fio"), {{QStringLiteral("N"), 0}}});
        QVERIFY_THROWS_EXCEPTION(DbError, shared.open());

        shared.setStatement({QStringLiteral("select id from names where naimen=:n and fio=:fio"),
                             {{QStringLiteral("N"), 0}, {QStringLiteral("fio"), QStringLiteral("Петров А.А.")}}});
        shared.open();
        QCOMPARE(shared.recordCount(), 1);
        QCOMPARE(shared.intValue(QStringLiteral("id")), 3);
        const Statement count{QStringLiteral("select count(*) from names where naimen=:n"), {{QStringLiteral("n"), 1}}};
        QCOMPARE(selectValue(count).toInt(), 2);
    }

    void readsRowsExactly()
    {
        Dataset ds(QStringLiteral("select id, fio, price from names where naimen=:n order by id"));
        ds.setParam(QStringLiteral("n"), 1);
        ds.open();
        QCOMPARE(ds.recordCount(), 2);
        QCOMPARE(ds.recNo(), 1);
        QCOMPARE(ds.text(QStringLiteral("PRICE")), QStringLiteral("3.3333")); // exact, any letter case
        ds.next();
        QCOMPARE(ds.intValue(QStringLiteral("id")), 4);
        ds.next(); // stays on the last row
        QCOMPARE(ds.recNo(), 2);
        ds.setRecNo(99);
        QCOMPARE(ds.recNo(), 2);
        ds.close();
        QCOMPARE(ds.recNo(), 0);
        QVERIFY(!ds.value(QStringLiteral("id")).isValid());
    }

    void locate()
    {
        Dataset ds(QStringLiteral("select id, fio, price from names order by id"));
        ds.open();
        QVERIFY(ds.locate(QStringLiteral("id"), 3));
        QCOMPARE(ds.recNo(), 3);
        QVERIFY(ds.locate(QStringLiteral("price"), 7)); // numeric text "7.0000" equals 7
        QCOMPARE(ds.intValue(QStringLiteral("id")), 4);
        QVERIFY(!ds.locate(QStringLiteral("id"), 42));
        QCOMPARE(ds.recNo(), 4);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("begins") << Dataset::likeFilter("fio", "Иван") << QList<int>{1, 2};
        QTest::newRow("any case") << Dataset::likeFilter("fio", "иван") << QList<int>{1, 2};
        QTest::newRow("contains") << "fio like '%ов%'" << QList<int>{1, 3};
        QTest::newRow("quote") << Dataset::likeFilter("fio", "О'Н") << QList<int>{4};
        QTest::newRow("equal") << "naimen=0" << QList<int>{1, 3, 5};
        QTest::newRow("and") << "naimen=0 and fio like 'П%'" << QList<int>{3};
        QTest::newRow("nothing") << Dataset::likeFilter("fio", "Я") << QList<int>{};
        QTest::newRow("unknown field") << "nosuch=1" << QList<int>{};
    }
    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, ids);
        Dataset ds(QStringLiteral("select id, fio, naimen from names order by id"));
        ds.open();
        ds.setFilter(filter);
        ds.setFiltered(true);
        QList<int> got;
        for (int row = 0; row < ds.recordCount(); ++row)
            got << ds.valueAt(row, QStringLiteral("id")).toInt();
        QCOMPARE(got, ids);
        QCOMPARE(ds.recNo(), ids.isEmpty() ? 0 : 1);
        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), 5);
    }

    // A search reads "ё" as "е" both ways, in either case: names are written
    // both ways on the factory's papers.
    void filterYo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("е finds ё") << "Ковалев" << QList<int>{1, 2, 3};
        QTest::newRow("ё finds е") << "Ковалёв" << QList<int>{1, 2, 3};
        QTest::newRow("capital Ё") << "КОВАЛЁВ" << QList<int>{1, 2, 3};
        QTest::newRow("inside") << "%сем%нов" << QList<int>{5, 6};
        QTest::newRow("other letters stay apart") << "Ковалёк" << QList<int>{};
    }
    void filterYo()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, ids);
        db.exec(QStringLiteral("create temp table if not exists yo(id int, fio text); truncate yo; "
                               "insert into yo values (1, 'Ковалёв А.А.'), (2, 'Ковалев Б.Б.'), (3, 'КОВАЛЁВА В.В.'), "
                               "(4, 'Коваль Г.Г.'), (5, 'Семёнов Д.Д.'), (6, 'Семенова Е.Е.')"));
        Dataset ds(QStringLiteral("select id, fio from yo order by id"));
        ds.open();
        ds.setFilter(Dataset::likeFilter(QStringLiteral("fio"), typed));
        ds.setFiltered(true);
        QList<int> got;
        for (int row = 0; row < ds.recordCount(); ++row)
            got << ds.valueAt(row, QStringLiteral("id")).toInt();
        QCOMPARE(got, ids);
    }

    void quotedLiteralsKeepTheirMeaning_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        const QString nasty = QStringLiteral("x'); drop table names; --\\");
        QTest::newRow("quote, statement, comment, backslash") << nasty << nasty;
        // The statement text goes to the server as a C string: a NUL left in
        // it would cut the statement short inside the literal.
        QTest::newRow("embedded NUL") << QStringLiteral("Иванов") + QChar(0) + QStringLiteral("'); drop table names; --")
                                      << QStringLiteral("Иванов'); drop table names; --");
        QTest::newRow("only NUL") << QString(QChar(0)) << QString();
    }
    void quotedLiteralsKeepTheirMeaning()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // Through the data layer, as the program sends it.
        QCOMPARE(selectValue(QStringLiteral("select ") + SqlText::quoted(typed) + QStringLiteral("::text")).toString(), stored);
        QCOMPARE(db.value(QStringLiteral("select count(*) from names")).toInt(), 5);
    }

    // Locate moves among the rows the filter lets through, and a record
    // number counts those rows only.
    void locateWithFilterOn()
    {
        Dataset ds(QStringLiteral("select id, fio, naimen from names order by id"));
        ds.open();
        ds.setFilter(QStringLiteral("naimen=1"));
        ds.setFiltered(true);
        QCOMPARE(ds.recordCount(), 2); // ids 2 and 4
        QVERIFY(ds.locate(QStringLiteral("id"), 4));
        QCOMPARE(ds.recNo(), 2);
        QCOMPARE(ds.text(QStringLiteral("fio")), QStringLiteral("О'Нил Д."));
        QVERIFY(!ds.locate(QStringLiteral("id"), 3)); // filtered out: no move
        QCOMPARE(ds.recNo(), 2);
        QCOMPARE(ds.intValue(QStringLiteral("id")), 4);
        QVERIFY(ds.locate(QStringLiteral("fio"), QStringLiteral("Иваненко П.П.")));
        QCOMPARE(ds.recNo(), 1);
        ds.setFiltered(false);
        QVERIFY(ds.locate(QStringLiteral("id"), 3));
        QCOMPARE(ds.recNo(), 3);
    }

    // What the user reads of errors: a lock wait that ran out and a lost
    // connection in Russian, one box at a time.
    void errorsAsTheUserReadsThem()
    {
        Msg::Recorder boxes;
        ErrorDisplay::show(DbError::fromServer(QStringLiteral("55P03"), QStringLiteral("canceling statement due to lock timeout")));
        QCOMPARE(boxes.texts(), QStringList{"Эти данные сейчас изменяет другая рабочая станция. Ничего не сохранено, "
                                            "попробуйте ещё раз."});
        boxes.clear();
        boxes.onShow = [](const Msg::Recorder::Box &) {
            ErrorDisplay::show(DbError(QStringLiteral("another"), {}, QString::fromLatin1(kConnectionLostState)));
        };
        ErrorDisplay::show(DbError(QStringLiteral("Нет связи"), {}, QString::fromLatin1(kConnectionLostState)));
        QCOMPARE(boxes.texts(), QStringList{"Нет связи"});
    }

    void transactionRollsBackOnError()
    {
        try {
            Transaction tx;
            Command(QStringLiteral("insert into names(id) values (10)")).execute();
            Command(QStringLiteral("insert into nosuchtable values (1)")).execute();
            tx.commit();
            QFAIL("the second statement must fail");
        } catch (const DbError &) {
        }
        QCOMPARE(db.value(QStringLiteral("select count(*) from names where id=10")).toInt(), 0);
    }

    // The watcher sees every statement as the server gets it (values written
    // in), once, with its connection: what a transaction sends around its
    // statements too, a failed statement and the rollback after it.
    void watcherSeesEveryStatementOnce()
    {
        QStringList seen;
        watchStatements([&](const QString &connection, const QString &sql) {
            seen << connection + QStringLiteral(": ") + sql;
        });
        const ScopeGuard stop([] { watchStatements({}); });
        Dataset d;
        d.setSql(QStringLiteral("select fio from names where id = :id"));
        d.setParam(QStringLiteral("id"), 2);
        d.open();
        Transaction::run([] { Command(QStringLiteral("update names set naimen = naimen where id = 3")).execute(); });
        try {
            Transaction tx;
            Command(QStringLiteral("insert into nosuchtable values (1)")).execute();
        } catch (const DbError &) {
        }
        const QString main = QString::fromLatin1(kMainConnection) + QStringLiteral(": ");
        QCOMPARE(seen, QStringList({main + QStringLiteral("select fio from names where id = 2"), main + QStringLiteral("begin"),
                                    main + QStringLiteral("update names set naimen = naimen where id = 3"),
                                    main + QStringLiteral("commit"), main + QStringLiteral("begin"),
                                    main + QStringLiteral("insert into nosuchtable values (1)"), main + QStringLiteral("rollback")}));
    }

    // Rows read a block at a time (the next block computed by the server
    // while the current one is used) come in order, whole; however the
    // reading ends (read through, given up half-way, refused in a later
    // block or at once), it leaves neither cursor nor transaction behind, and
    // the connection goes on working.
    void blockReaderLeavesNothingOpen_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rowsRead");  // before the reader is let go
        QTest::addColumn<QString>("ids");   // read, in order
        QTest::addColumn<bool>("refused");
        const QString all = QStringLiteral("select id, fio from names where id <= 5 order by id");
        QTest::newRow("read through") << all << 5 << QStringLiteral("1 2 3 4 5") << false;
        QTest::newRow("given up after the first row") << all << 1 << QStringLiteral("1") << false;
        QTest::newRow("refused in a later block")
            << QStringLiteral("select id, 10 / (id - 4) from generate_series(1, 5) id") << 5
            << QStringLiteral("1 2") << true;
        QTest::newRow("refused at once") << QStringLiteral("select nosuch from names") << 5 << QString() << true;
    }

    void blockReaderLeavesNothingOpen()
    {
        QFETCH(QString, sql);
        QFETCH(int, rowsRead);
        QFETCH(QString, ids);
        QFETCH(bool, refused);
        QStringList read;
        bool thrown = false;
        try {
            BlockReader reader(Statement{sql, {}}, QString::fromLatin1(kMainConnection), 2);
            for (int row = 0; row < rowsRead && reader.hasRow(row); ++row)
                read << reader.value(row, 0).toString();
        } catch (const DbError &e) {
            thrown = true;
            QVERIFY(!e.message().isEmpty());
        }
        QCOMPARE(thrown, refused);
        QCOMPARE(read.join(QLatin1Char(' ')), ids);
        QCOMPARE(selectValue(QStringLiteral("select count(*) from pg_cursors")).toInt(), 0);
        QCOMPARE(selectValue(QStringLiteral("select now() = statement_timestamp()")).toBool(), true);
    }

    // A unit of work that the server cancels for another workstation's sake
    // runs once more from its start; cancelled again, the user reads why in
    // Russian and nothing of it is written. Other errors are not run again.
    void unitOfWorkRunsOnceMoreAfterAConflict_data()
    {
        QTest::addColumn<QString>("state");   // the server's answer to the runs it refuses
        QTest::addColumn<int>("refused");     // runs refused
        QTest::addColumn<int>("runs");        // runs made
        QTest::addColumn<int>("written");     // rows kept
        QTest::addColumn<QString>("message"); // of the error the caller gets; empty: none
        QTest::newRow("through at once") << "40P01" << 0 << 1 << 1 << QString();
        QTest::newRow("deadlock, then through") << "40P01" << 1 << 2 << 1 << QString();
        QTest::newRow("serialization failure, then through") << "40001" << 1 << 2 << 1 << QString();
        QTest::newRow("deadlock twice") << "40P01" << 2 << 2 << 0 << kConflictMessage;
        QTest::newRow("serialization failure twice") << "40001" << 2 << 2 << 0 << kConflictMessage;
        QTest::newRow("deadlock, then serialization failure") << "40P01,40001" << 2 << 2 << 0 << kConflictMessage;
        QTest::newRow("another error is not run again") << "23505" << 1 << 1 << 0 << "отказ сервера";
    }
    void unitOfWorkRunsOnceMoreAfterAConflict()
    {
        QFETCH(QString, state);
        QFETCH(int, refused);
        QFETCH(int, runs);
        QFETCH(int, written);
        QFETCH(QString, message);
        db.exec(QStringLiteral("delete from written"));
        const QStringList states = state.split(QLatin1Char(','));
        int run = 0;
        QString error;
        try {
            const int done = Transaction::run([&] {
                ++run;
                Command(QStringLiteral("insert into written values ('run %1')").arg(run)).execute();
                if (run <= refused)
                    Command(QStringLiteral("do $$ begin raise exception 'отказ сервера' using errcode = '%1'; end $$")
                                .arg(states.value(run - 1, states.last())))
                        .execute();
                return run;
            });
            QCOMPARE(done, run); // what the work returns
        } catch (const DbError &e) {
            error = e.message();
            QCOMPARE(e.sqlState(), states.value(run - 1, states.last()));
        }
        QCOMPARE(run, runs);
        if (message == kConflictMessage)
            QCOMPARE(error, message);
        else
            QVERIFY2(message.isEmpty() ? error.isEmpty() : error.contains(message), qPrintable(error));
        QCOMPARE(db.value(QStringLiteral("select count(*) from written")).toInt(), written);
        QCOMPARE(db.value(QStringLiteral("select count(*) from written where who <> 'run %1'").arg(runs)).toInt(), 0);
    }

    // Inside a transaction that is already open the work is a piece of a
    // bigger unit: only that unit can start again, so the conflict passes
    // through as the server said it.
    void conflictInsideABiggerUnitIsLeftToIt()
    {
        int runs = 0;
        try {
            Transaction outer;
            Transaction::run([&] {
                ++runs;
                Command(QStringLiteral("do $$ begin raise exception 'тупик' using errcode = '40P01'; end $$")).execute();
            });
            outer.commit();
            QFAIL("the conflict did not reach the bigger unit");
        } catch (const DbError &e) {
            QCOMPARE(e.sqlState(), QStringLiteral("40P01"));
            QVERIFY(e.message() != kConflictMessage);
        }
        QCOMPARE(runs, 1);
    }

    // Two workstations that really wait for each other in a circle: the
    // server cancels one, which runs again and goes through after the other.
    void realDeadlockIsRunOnceMore()
    {
        db.exec(QStringLiteral("delete from written"));
        std::atomic<int> runs = 0;
        QSemaphore aHolds, bHolds;
        const auto crossing = [&](const QString &who, int first, int second, QSemaphore &mine, QSemaphore &theirs) {
            return [&, who, first, second](const QString &c) {
                bool met = false;
                Transaction::run(
                    [&] {
                        ++runs;
                        selectValue(QStringLiteral("select pg_advisory_xact_lock(424242, %1)").arg(first), c);
                        if (!met) { // the first run waits until the other holds its first lock too
                            met = true;
                            mine.release();
                            theirs.tryAcquire(1, 10000);
                        }
                        selectValue(QStringLiteral("select pg_advisory_xact_lock(424242, %1)").arg(second), c);
                        Command write(QStringLiteral("insert into written values ('%1')").arg(who));
                        write.setConnectionName(c);
                        write.execute();
                    },
                    c);
            };
        };
        Workstation a(db, QStringLiteral("crossing_a"), crossing(QStringLiteral("a"), 1, 2, aHolds, bHolds));
        Workstation b(db, QStringLiteral("crossing_b"), crossing(QStringLiteral("b"), 2, 1, bHolds, aHolds));
        a.start();
        b.start();
        QVERIFY(a.wait(30000));
        QVERIFY(b.wait(30000));
        QCOMPARE(a.errors + b.errors, QStringList());
        QCOMPARE(runs.load(), 3);
        QCOMPARE(db.value(QStringLiteral("select string_agg(who, ',' order by who) from written")).toString(),
                 QStringLiteral("a,b"));
    }
};

QTEST_MAIN(TestDataset)
#include "tst_dataset.moc"
