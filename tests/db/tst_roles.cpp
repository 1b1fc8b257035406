// The rights of the login words, held by the server: a client that ignores
// the program's windows (psql with a word typed at the login) can do no more
// than the role may, the history cannot be rewritten by any program role,
// and the start-up account reaches nothing but the version row.
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "maintenancework.h"
#include "shiftentry.h"
#include "testdb.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// The slots run in declaration order. initTestCase seeds the rows with ids 101 to 103 that the
// later rows touch. rolesAgain runs last because it changes grants and a password and reruns the
// roles script.
class TestRoles : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("roles")};

    // The connection of an account, made once per account.
    QString as(const QString &user, const QString &password)
    {
        // There is one named connection per user, and a cached one is reused only while it is
        // open. The password is not part of the name, so a later call for the same user with
        // another password reuses the first login.
        const QString name = QStringLiteral("as_") + user;
        if (!QSqlDatabase::contains(name) || !QSqlDatabase::database(name, false).isOpen()) {
            QString error;
            // A failed login ends the whole run through qFatal, because no row for that account
            // could mean anything without it.
            if (!Connection::open(name, Connection::connectionString(db.name(), TestDb::socketDir()),
                                  Connection::Account{user, password}, &error))
                qFatal("cannot log in as %s: %s", qPrintable(user), qPrintable(error));
        }
        return name;
    }

    // The SQLSTATE of the statement, run and rolled back; empty when taken.
    QString attempt(const QString &connection, const QString &sql)
    {
        QSqlDatabase c = QSqlDatabase::database(connection);
        QSqlQuery q(c);
        // Each statement runs in its own transaction, and that transaction is always rolled back.
        // Allowed writes therefore leave the seeded rows as they were for the following rows, and
        // a refused statement's aborted transaction is cleared as well.
        q.exec(QStringLiteral("begin"));
        const bool ok = q.exec(sql);
        // nativeErrorCode carries the server's SQLSTATE, for example 42501 when a privilege is
        // missing, and it is empty on success.
        const QString state = ok ? QString() : q.lastError().nativeErrorCode();
        QSqlQuery(c).exec(QStringLiteral("rollback"));
        return state;
    }

    void runRolesScript()
    {
        QProcess p;
        // The cluster helper script runs psql on this test database with the roles file. -X skips
        // any psqlrc, and ON_ERROR_STOP=1 makes psql stop at the first failing statement and exit
        // non-zero.
        p.start(QStringLiteral("bash"), {QStringLiteral(TABEL_CLUSTER_SCRIPT), QStringLiteral("psql"),
                                         QStringLiteral(TABEL_TEST_CLUSTER), QStringLiteral("-X"), QStringLiteral("-q"),
                                         QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                         db.name(), QStringLiteral("-f"), QStringLiteral(TABEL_ROLES_SQL)});
        // The wait allows up to 60 seconds. A non-zero exit fails with psql's stderr as the
        // message.
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

private Q_SLOTS:
    // A position of a worker and its neighbours (another worker, another
    // day), a maintenance record, an hours row, a price and a history row.
    void initTestCase()
    {
        // Positions 101 and 103 belong to worker 17 on two days, and 102 belongs to worker 18 on
        // the same day as 101. The rights rows aim at 101, rolesAgain deletes 102, and
        // programsWork checks at its end that the maintenance record 101 is still there.
        db.exec(QStringLiteral(
            "insert into accounts_dep.smena(id, data, smena, w_id, i_id, o_id, cena, kol_vo, brak, \"time\", ok) values "
            "(101, '2026-11-02', 1, 17, 1, 1, 10, 10, 0, 8, 'no'), (102, '2026-11-02', 1, 18, 1, 1, 10, 5, 0, 8, 'no'), "
            "(103, '2026-10-30', 1, 17, 1, 1, 10, 5, 0, 8, 'no'); "
            "insert into accounts_dep.fatigue(id, id_p, id_o, id_nom, d_date, i_mnth, i_year, cnt, price) "
            "values (101, 17, 7777, 5, '2026-11-02', 11, 2026, 8, 100); "
            "insert into accounts_dep.h_tabel(w_id, month, year, smena, d2) values (17, 11, 2026, 1, 8); "
            "insert into accounts_dep.oper(id, i_id, vid, naimen) values (101, 1, 1, 0); "
            "insert into accounts_dep.norm(id, o_id, price) values (101, 101, 10)"));
    }

    void rights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        const QString master = QStringLiteral("tabel_word_master"), store = QStringLiteral("tabel_word_store"),
                      payroll = QStringLiteral("tabel_word_payroll"), full = QStringLiteral("tabel_word_full2");
        // The password and SQL literals are decoded as UTF-8 into the row's QStrings.
        const auto row = [](const char *name, const QString &user, const char *word, const char *sql, bool allowed) {
            QTest::newRow(name) << user << QString::fromUtf8(word) << QString::fromUtf8(sql) << allowed;
        };
        // The master adds positions and changes or deletes none.
        row("master adds", master, "truvell",
            "insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, kol_vo, \"time\") "
            "values ('2026-11-03', 1, 17, 1, 1, 10, 3, 8)", true);
        row("master changes", master, "truvell", "update accounts_dep.smena set kol_vo = 100 where id = 101", false);
        row("master approves", master, "truvell", "update accounts_dep.smena set ok = 'ok' where id = 101", false);
        row("master deletes", master, "truvell", "delete from accounts_dep.smena where id = 101", false);
        row("master truncates", master, "truvell", "truncate accounts_dep.smena", false);
        row("master prices", master, "truvell", "update accounts_dep.norm set price = 1000", false);
        // The master may change an hours cell, yet the bulk delete on the next row, which is the
        // rebuild's work, is refused.
        row("master hours cell", master, "truvell", "update accounts_dep.h_tabel set d2 = 9 where w_id = 17", true);
        row("master rebuilds", master, "truvell", "delete from accounts_dep.h_tabel", false);
        row("master maintenance", master, "truvell", "update accounts_dep.fatigue set cnt = 4 where id = 101", true);
        // The storekeeper changes the approval mark and nothing else.
        row("store approves", store, "gelvo", "update accounts_dep.smena set ok = 'ok' where id = 101", true);
        row("store changes amount", store, "gelvo", "update accounts_dep.smena set kol_vo = 100 where id = 101", false);
        // Setting the approval mark together with another column is refused, so the storekeeper's
        // update reaches the approval column and no other.
        row("store approves and prices", store, "gelvo", "update accounts_dep.smena set ok = 'ok', cena = 99 where id = 101",
            false);
        row("store adds", store, "gelvo",
            "insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, kol_vo) values ('2026-11-03', 1, 17, 1, 1, 10, 3)",
            false);
        row("store deletes", store, "gelvo", "delete from accounts_dep.smena where id = 101", false);
        // The payroll office reads positions and writes maintenance records.
        row("payroll reads", payroll, "vilgut", "select count(*) from accounts_dep.smena", true);
        row("payroll approves", payroll, "vilgut", "update accounts_dep.smena set ok = 'ok' where id = 101", false);
        row("payroll adds", payroll, "vilgut",
            "insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, kol_vo) values ('2026-11-03', 1, 17, 1, 1, 10, 3)",
            false);
        row("payroll maintenance", payroll, "vilgut",
            "insert into accounts_dep.fatigue(id_p, id_o, id_nom, d_date, i_mnth, i_year, cnt, price) "
            "values (17, 7777, 5, '2026-11-03', 11, 2026, 8, 100)", true);
        row("payroll operations", payroll, "vilgut", "delete from accounts_dep.oper", false);
        // Payroll may read the history, even though no role may change it, as the rows at the end
        // show.
        row("payroll reads history", payroll, "vilgut", "select count(*) from accounts_dep.change_history", true);
        // Full access: everything of the program, not the tables themselves.
        row("full changes", full, "7348", "update accounts_dep.smena set kol_vo = 100 where id = 101", true);
        row("full rebuilds", full, "7348", "delete from accounts_dep.h_tabel where month = 11", true);
        // Truncate, drop and a change of owner all need more than row rights, and each is expected
        // to fail with 42501.
        row("full truncates", full, "7348", "truncate accounts_dep.smena", false);
        row("full drops", full, "7348", "drop table accounts_dep.norm", false);
        row("full makes itself owner", full, "7348", "alter table accounts_dep.smena owner to tabel_word_full2", false);
        // The start-up account: the version row and nothing else.
        row("start-up version", QStringLiteral("tabel_start"), "tabel-start",
            "update accounts_dep.ver set d = d", true);
        row("start-up reads positions", QStringLiteral("tabel_start"), "tabel-start",
            "select count(*) from accounts_dep.smena", false);
        row("start-up writes hours", QStringLiteral("tabel_start"), "tabel-start",
            "insert into accounts_dep.h_tabel(w_id, month, year, smena) values (1, 1, 2026, 1)", false);
        row("start-up workers", QStringLiteral("tabel_start"), "tabel-start",
            "select count(*) from accounts_dep.person", false);
        // No program role rewrites the history.
        const QList<QPair<QString, const char *>> everyone{
            {full, "7348"}, {payroll, "vilgut"}, {master, "truvell"}, {store, "gelvo"}};
        // Four accounts times four statements give sixteen rows. Each is named from the account
        // and the first word of the SQL, such as "tabel_word_store: delete history".
        for (const auto &[user, word] : everyone) {
            for (const char *sql : {"update accounts_dep.change_history set account = 'x'",
                                    "delete from accounts_dep.change_history",
                                    "truncate accounts_dep.change_history",
                                    "insert into accounts_dep.change_history(action, table_name) values ('insert', 'x')"}) {
                QTest::newRow(qPrintable(user + QStringLiteral(": ") + QString::fromLatin1(sql).section(QLatin1Char(' '), 0, 0)
                                         + QStringLiteral(" history")))
                    << user << QString::fromUtf8(word) << QString::fromUtf8(sql) << false;
            }
        }
    }
    void rights()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        // An allowed row must run without error. A refused one must fail with exactly 42501, so a
        // failure for any other reason, such as a bad column or a constraint, does not count as a
        // refusal.
        const QString state = attempt(as(user, password), sql);
        if (allowed)
            QVERIFY2(state.isEmpty(), qPrintable(state));
        else
            QCOMPARE(state, QStringLiteral("42501")); // insufficient privilege
    }

    // Each role's own work through the program's saves, with the hours-sheet
    // upkeep and its locks: the rights are enough for what the windows let
    // the role do. A maintenance record by every role, a position by the
    // master (and its change refused), the average-piecework prices by the
    // payroll office.
    void programsWork_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("position");
        // This row logs in as tabel_word_full1, a different full-access account from the one the
        // rights rows use.
        QTest::newRow("full") << "tabel_word_full1" << "63570142" << true;
        QTest::newRow("payroll") << "tabel_word_payroll" << "vilgut" << false;
        QTest::newRow("master") << "tabel_word_master" << "truvell" << true;
        QTest::newRow("storekeeper") << "tabel_word_store" << "gelvo" << false;
    }
    void programsWork()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, position);
        const QString c = as(user, password);
        // Fields left unset keep their defaults. Only the worker, group, date, hours and base
        // price are given.
        MaintenanceWork::Record r;
        r.key.workerId = 17;
        r.key.groupId = 5;
        r.date = QDate(2026, 11, 5);
        r.hours = 4;
        r.basePrice = QStringLiteral("100");
        // The empty optional saves a new record, unlike the later position change, which passes
        // the saved id. The save, the recalculation and the removal all run under the role being
        // tested.
        MaintenanceWork::save(r, std::nullopt, c);
        MaintenanceWork::recalculateAveragePiecework(11, 2026, c);
        // The id is read over the test's own connection, since only the record just saved has that
        // date.
        const int record = db.value(QStringLiteral("select id from accounts_dep.fatigue where d_date = '2026-11-05'")).toInt();
        MaintenanceWork::remove(record, c);

        ShiftEntry::Position p;
        p.workerId = 17;
        p.productId = 1;
        p.operationId = 1;
        p.unitPrice = 10;
        p.quantity = QStringLiteral("3");
        p.defects = QStringLiteral("0");
        p.hours = QStringLiteral("2");
        p.date = QDate(2026, 11, 6);
        // A role without position rights must get a DbError with 42501 from the save, and any
        // other role must get no exception.
        try {
            ShiftEntry::save(p, std::nullopt, QDate(2026, 11, 6), c);
            QVERIFY(position);
        } catch (const DbError &e) {
            QVERIFY2(!position, qPrintable(e.message()));
            QCOMPARE(e.sqlState(), QStringLiteral("42501"));
        }
        // coalesce turns "no row" into 0, so saved is non-zero exactly when a position for that
        // day exists.
        const int saved = db.value(QStringLiteral("select coalesce(max(id), 0) from accounts_dep.smena where data = '2026-11-06'")).toInt();
        QCOMPARE(saved != 0, position);
        // Only the master is expected to have its own change and delete refused.
        if (position && user == QLatin1String("tabel_word_master")) {
            p.quantity = QStringLiteral("30");
            QVERIFY_THROWS_EXCEPTION(DbError, ShiftEntry::save(p, saved, QDate(2026, 11, 6), c));
            QVERIFY_THROWS_EXCEPTION(DbError, ShiftEntry::remove(saved, c));
        }
        // The position is removed through the full account, which the master cannot do under its
        // own rights.
        if (position)
            ShiftEntry::remove(saved, as(QStringLiteral("tabel_word_full1"), QStringLiteral("63570142")));
        // With the record and the position removed, the sums of d5 and d6 over worker 17's
        // November hours rows must be back to zero. This shows the upkeep ran under each role's
        // rights.
        QCOMPARE(db.value(QStringLiteral("select coalesce(sum(d5), 0) + coalesce(sum(d6), 0) from accounts_dep.h_tabel "
                                         "where w_id = 17 and month = 11")).toInt(),
                 0);
        // The seeded record 101 of the same worker and month must survive the recalculation and
        // the removal.
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.fatigue where id = 101")).toInt(), 1);
    }

    // What the user reads of a refusal and of a wrong password: Russian.
    void refusalsInRussian()
    {
        try {
            // selectValue sends the refused delete through the program's error path, which throws
            // DbError carrying the message the user would read.
            selectValue(QStringLiteral("delete from accounts_dep.smena where id = 101 returning id"),
                        as(QStringLiteral("tabel_word_master"), QStringLiteral("truvell")));
            QFAIL("the server took the delete");
        } catch (const DbError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Недостаточно прав")), qPrintable(e.message()));
        }
        QString error;
        // The login pairs one account with the password of another, so the server must refuse it
        // even though both exist.
        QVERIFY(!Connection::open(QStringLiteral("wrong"), Connection::connectionString(db.name(), TestDb::socketDir()),
                                  Connection::Account{QStringLiteral("tabel_word_master"), QStringLiteral("gelvo")},
                                  &error));
        QVERIFY2(error.startsWith(QStringLiteral("Сервер базы данных не принял пароль")), qPrintable(error));
        // Row 101 is still present, so the refused delete left nothing behind.
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.smena where id = 101")).toInt(), 1);
    }

    // Running the roles again takes back a right given by hand and keeps a
    // password the DBA changed.
    void rolesAgain()
    {
        // The password change runs as superuser, and the grant runs over the test's own
        // connection.
        db.execAsSuperuser(QStringLiteral("alter role tabel_word_store password 'новый-пароль'"));
        db.exec(QStringLiteral("grant delete on accounts_dep.smena to tabel_master"));
        // Before the rerun, the hand-made grant lets the master delete row 102. attempt rolls that
        // delete back.
        QCOMPARE(attempt(as(QStringLiteral("tabel_word_master"), QStringLiteral("truvell")),
                         QStringLiteral("delete from accounts_dep.smena where id = 102")),
                 QString());
        runRolesScript();
        // After the rerun the same delete is refused, so the script took back the grant made by
        // hand.
        QCOMPARE(attempt(as(QStringLiteral("tabel_word_master"), QStringLiteral("truvell")),
                         QStringLiteral("delete from accounts_dep.smena where id = 102")),
                 QStringLiteral("42501"));
        QString error;
        // The changed password must still open a connection after the rerun, so the script keeps a
        // password the DBA set.
        QVERIFY(Connection::open(QStringLiteral("store_new"), Connection::connectionString(db.name(), TestDb::socketDir()),
                                 Connection::Account{QStringLiteral("tabel_word_store"), QStringLiteral("новый-пароль")},
                                 &error));
        // The earlier password is put back for the storekeeper account.
        db.execAsSuperuser(QStringLiteral("alter role tabel_word_store password 'gelvo'"));
    }
};

QTEST_MAIN(TestRoles)
#include "tst_roles.moc"
