// A factory's database made before the schema held its own rules, brought
// up to date by db/upgrade.sql (db/cluster.sh upgrade): it keeps every row
// and ends exactly as a new database of db/schema.sql; one with rows that
// break the rules is listed in Russian and left as it was.
#include "connection.h"
#include "dataset.h"
#include "testdb.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// The cluster name that cluster.sh takes before the database name on each upgrade; it comes from
// the build's TABEL_TEST_CLUSTER macro.
const QString kCluster = QStringLiteral(TABEL_TEST_CLUSTER);
// A database loaded once with the older schema in initTestCase; each database made by older() is
// copied from it with create database ... template, so the old schema file runs only once per test
// run.
const QString kOldTemplate = QStringLiteral("t_upgrade_old_schema");
// The one database that every refusesBrokenRows case shares; cleanup takes out the rows with id 10
// and above and the extra view after each case, and the neighbour rows, all with ids below 10,
// stay.
const QString kRefused = QStringLiteral("t_upgrade_refused");

// Every object of the database as text: columns, constraints, indexes,
// triggers, views, functions and owners, one line each, sorted.
const QString kSchemaText = QStringLiteral(R"(
with ns as (select oid from pg_namespace where nspname not like 'pg\_%' and nspname <> 'information_schema')
select string_agg(x, E'\n' order by x) from (
  select format('column %s.%s %s %s %s', c.oid::regclass, a.attname, format_type(a.atttypid, a.atttypmod),
                a.attnotnull, pg_get_expr(d.adbin, d.adrelid))
    from pg_attribute a join pg_class c on c.oid = a.attrelid
    left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
   where c.relnamespace in (select oid from ns) and c.relkind in ('r', 'v') and a.attnum > 0 and not a.attisdropped
  union all
  select format('constraint %s %s %s', conrelid::regclass, conname, pg_get_constraintdef(oid))
    from pg_constraint where connamespace in (select oid from ns)
  union all
  select 'index ' || pg_get_indexdef(i.indexrelid)
    from pg_index i join pg_class c on c.oid = i.indrelid where c.relnamespace in (select oid from ns)
  union all
  select 'trigger ' || pg_get_triggerdef(t.oid)
    from pg_trigger t join pg_class c on c.oid = t.tgrelid
   where not t.tgisinternal and c.relnamespace in (select oid from ns)
  union all
  select format('view %s %s', oid::regclass, pg_get_viewdef(oid))
    from pg_class where relkind = 'v' and relnamespace in (select oid from ns)
  union all
  select format('function %s owner %s: %s', oid::regprocedure, pg_get_userbyid(proowner), prosrc)
    from pg_proc where pronamespace in (select oid from ns)
  union all
  select format('owner %s %s', oid::regclass, pg_get_userbyid(relowner))
    from pg_class where relnamespace in (select oid from ns)
) s(x))");

// The rows of the tables the upgrade touches, and of the view it makes again.
const QString kRowsText = QStringLiteral(
    "select concat_ws(E'\\n', "
    "(select string_agg(t::text, E'\\n' order by t.id) from accounts_dep.smena t), "
    "(select string_agg(t::text, E'\\n' order by t.id) from accounts_dep.fatigue t), "
    "(select string_agg(t::text, E'\\n' order by t.id) from accounts_dep.h_tabel t), "
    "(select string_agg(t::text, E'\\n' order by t::text) from accounts_dep.v_nom_f t))");

// A month of a small factory as an older database holds it: limits reached
// but not passed, a price of 4 decimals, and hours-sheet rows whose keys
// differ from each other in one column.
const QString kNeighbours = QStringLiteral(
    "insert into accounts_dep.smena(id, data, smena, w_id, i_id, o_id, cena, kol_vo, brak, \"time\") values "
    "(1, '2026-12-07', 1, 1, 1, 1, 10, 1000000, 0, 24), (2, '2026-12-07', 2, 1, 1, 1, 10, 0, 0, 0), "
    "(3, '2026-12-08', 1, 2, 1, 1, 10, 5, 7, 8); "
    "insert into accounts_dep.fatigue(id, id_p, id_o, id_nom, d_date, i_mnth, i_year, cnt, price, i_night) values "
    "(1, 1, 7777, 5, '2026-12-07', 12, 2026, 8, 120.0056, 1), (2, 1, 7778, 5, '2026-12-07', 12, 2026, 1, 11.25, 0), "
    "(3, 2, 7777, 6, '2026-12-31', 12, 2026, 24, 100, 0); "
    "insert into accounts_dep.h_tabel(id, w_id, month, year, smena, d7) values "
    "(1, 1, 12, 2026, 1, 24), (2, 1, 12, 2025, 1, 8), (3, 1, 11, 2026, 1, 8), (4, 1, 12, 2026, 2, 0), "
    "(5, 2, 12, 2026, 1, 8); "
    "insert into accounts_dep.h_tabel(id, w_id, month, year, i_type, i_night, id_nom, d7) values "
    "(6, 1, 12, 2026, 7777, 1, 5, 8), (7, 1, 12, 2026, 7778, 1, 5, 1), (8, 1, 12, 2026, 7777, 0, 5, 1), "
    "(9, 1, 12, 2026, 7777, 1, 6, 2); "
    "grant select on accounts_dep.v_nom_f to public");

} // namespace

// Each test builds an older database and upgrades it through cluster.sh; its schema text is then
// compared with that of the main connection, and fresh is used here for its exec and value helpers
// on named connections.
class TestUpgrade : public QObject
{
    Q_OBJECT
    // A new database of the current schema: what an upgraded one must equal.
    TestDb fresh{QStringLiteral("upgrade_fresh")};

    // The caller owns the returned process and wraps it in a unique_ptr; it is returned whether
    // the program succeeded, failed or ran out of time.
    static QProcess *run(const QString &program, const QStringList &arguments)
    {
        auto *p = new QProcess;
        p->setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password goes in through the environment so psql and cluster.sh never stop to ask
        // for one; the rest of the environment is inherited.
        env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("pelvuxa"));
        p->setProcessEnvironment(env);
        p->start(program, arguments);
        // 300000 ms is five minutes; the result is not checked, so a timeout shows only later, as
        // a wrong exit code or a non-normal exit.
        p->waitForFinished(300000);
        return p;
    }
    // cluster.sh with its output; the exit code.
    static int cluster(const QStringList &arguments, QString *output = nullptr)
    {
        // The script is run through bash with its path first, then the caller's arguments.
        std::unique_ptr<QProcess> p(run(QStringLiteral("bash"), QStringList{QStringLiteral(TABEL_CLUSTER_SCRIPT)} + arguments));
        if (output)
            *output = QString::fromUtf8(p->readAll());
        // A crash gives -1 so it can never read as a success; callers test only for 0 or not 0.
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }
    // A statement of the superuser on the cluster's own database.
    static void superuser(const QString &sql)
    {
        // The admin connection is opened once under this name and reused by every later call.
        const QString name = QStringLiteral("upgrade_admin");
        if (!QSqlDatabase::contains(name)) {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            admin.setHostName(TestDb::socketDir());
            admin.setPort(5432);
            admin.setUserName(QStringLiteral("postgres"));
            admin.setDatabaseName(QStringLiteral("postgres"));
            // A failure here is fatal to the whole run, not just to one case, since no database
            // can be made or dropped without it.
            if (!admin.open())
                qFatal("cannot reach the cluster: %s", qPrintable(admin.lastError().text()));
        }
        QSqlQuery q(QSqlDatabase::database(name));
        // Any failing statement aborts with its text, so a setup step can never fail without being
        // noticed.
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    // The upgrade of database name: its exit code and what it printed.
    static int upgrade(const QString &name, QString *output)
    {
        // The arguments go in the order upgrade, cluster, database.
        return cluster({QStringLiteral("upgrade"), kCluster, name}, output);
    }

    // A database of the older schema, owned by sys, with the neighbour rows,
    // and a connection of the program's role to it.
    QString older(const QString &name)
    {
        // The old connection is closed and removed first, so the registry never holds a connection
        // to a database about to be dropped, and Connection::open can add the name again.
        closeConnection(name);
        superuser(QStringLiteral("drop database if exists %1 with (force)").arg(name));
        // A copy of the old template owned by sys, so the upgrade starts from the older schema
        // without loading its file again.
        superuser(QStringLiteral("create database %1 owner sys template %2").arg(name, kOldTemplate));
        // The connection is registered under the database's own name, which is what text(...,
        // name) and QSqlDatabase::database(name) later look up.
        if (!Connection::open(name, Connection::connectionString(name, TestDb::socketDir())))
            qFatal("cannot reach %s", qPrintable(name));
        // The grant to public at the end of kNeighbours gives the view an access list, which
        // keepsRowsAndGetsTheRules checks is kept.
        fresh.exec(kNeighbours, name);
        return name;
    }
    static void closeConnection(const QString &name)
    {
        if (QSqlDatabase::contains(name)) {
            // database(name, false) fetches without opening; the temporary copy is gone by the end
            // of this statement, so no handle is left when removeDatabase runs.
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
    // Reads the first column of the first row as text over the named connection.
    QString text(const QString &sql, const QString &connection) const { return fresh.value(sql, connection).toString(); }

private Q_SLOTS:
    void initTestCase()
    {
        superuser(QStringLiteral("drop database if exists %1 with (force)").arg(kOldTemplate));
        // The template is rebuilt on each run from template0 with a fixed UTF8 encoding, whatever
        // the cluster's default.
        superuser(QStringLiteral("create database %1 owner sys template template0 encoding 'UTF8'").arg(kOldTemplate));
        // psql loads the old schema as sys: -X skips any psqlrc, and ON_ERROR_STOP=1 makes the
        // first error end it with a non-zero code, which the next check reports together with its
        // output.
        std::unique_ptr<QProcess> load(
            run(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                         QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), TestDb::socketDir(),
                                         QStringLiteral("-U"), QStringLiteral("sys"), QStringLiteral("-d"), kOldTemplate,
                                         QStringLiteral("-f"), QStringLiteral(TABEL_OLD_SCHEMA)}));
        QVERIFY2(load->exitCode() == 0, load->readAll().constData());
        // Made once here rather than per case, since a refused upgrade leaves the database as it
        // was.
        older(kRefused);
    }
    // The refused upgrades change nothing, so their cases share one
    // database: each takes its rows out again.
    void cleanup()
    {
        // The check skips cleanup when the shared database was never opened; after
        // keepsRowsAndGetsTheRules it removes nothing, as only neighbour rows with ids below 10
        // are there.
        if (QSqlDatabase::contains(kRefused))
            fresh.exec(QStringLiteral("delete from accounts_dep.smena where id >= 10; "
                                      "delete from accounts_dep.fatigue where id >= 10; "
                                      "delete from accounts_dep.h_tabel where id >= 10; "
                                      "drop view if exists public.other_program"),
                       kRefused);
    }

    // The rows stay as they were, to the last digit of a price; the
    // database ends as a new one is made; a second run changes nothing; the
    // rules then hold for any client.
    void keepsRowsAndGetsTheRules()
    {
        // The upgrade gets a database of its own, so a successful upgrade never touches the shared
        // refused one.
        const QString db = older(QStringLiteral("t_upgrade_kept"));
        const QString rows = text(kRowsText, db);
        // The view's access list is read as text before the upgrade, in the form {entry,entry}.
        const QString grants = text(QStringLiteral("select relacl::text from pg_class where oid = 'accounts_dep.v_nom_f'::regclass"), db);
        QVERIFY(rows.contains(QLatin1String("120.0056")));
        // This check is required: if the old schema already matched, equality after the upgrade
        // would prove nothing.
        QVERIFY(text(kSchemaText, db) != text(kSchemaText, QString::fromLatin1(kMainConnection)));

        QString output;
        QCOMPARE(upgrade(db, &output), 0);
        // All rows of the three tables and the view are compared as one text, so the price
        // 120.0056 must come back with the same digits.
        QCOMPARE(text(kRowsText, db), rows);
        QCOMPARE(text(kSchemaText, db), text(kSchemaText, QString::fromLatin1(kMainConnection)));
        // The view's grants kept, and the program's groups' reading added.
        QString withGroups = grants;
        // chop(1) drops the closing brace; the four group entries granted by sys are appended and
        // the brace is put back. For example, {A,B} becomes
        // {A,B,tabel_full=r/sys,...,tabel_store=r/sys}, with the kept entries first.
        withGroups.chop(1);
        withGroups += QStringLiteral(",tabel_full=r/sys,tabel_payroll=r/sys,tabel_master=r/sys,tabel_store=r/sys}");
        QCOMPARE(text(QStringLiteral("select relacl::text from pg_class where oid = 'accounts_dep.v_nom_f'::regclass"), db),
                 withGroups);

        // A second run must also exit 0 and leave rows and schema as they were.
        QCOMPARE(upgrade(db, &output), 0);
        QCOMPARE(text(kRowsText, db), rows);
        QCOMPARE(text(kSchemaText, db), text(kSchemaText, QString::fromLatin1(kMainConnection)));

        // These statements bypass the program as any client would: an hour count of 25 and a
        // second shift row with neighbour row 1's key must each be refused by the rule's name.
        QSqlQuery bad(QSqlDatabase::database(db));
        QVERIFY(!bad.exec(QStringLiteral("insert into accounts_dep.fatigue(id, cnt, price) values (100, 25, 1)")));
        QVERIFY(bad.lastError().databaseText().contains(QLatin1String("fatigue_cnt_range")));
        QVERIFY(!bad.exec(QStringLiteral("insert into accounts_dep.h_tabel(id, w_id, month, year, smena) values (100, 1, 12, 2026, 1)")));
        QVERIFY(bad.lastError().databaseText().contains(QLatin1String("h_tabel_key")));
        // A price of five decimals comes back with all five, through the insert's returning
        // clause.
        QCOMPARE(text(QStringLiteral("insert into accounts_dep.fatigue(id, cnt, price) values (101, 8, 120.00564) returning price"), db),
                 QStringLiteral("120.00564"));
        // Closed so cleanupTestCase can drop this database.
        closeConnection(db);
    }

    // Rows that break a rule: every one is named with its table, id and
    // value and the rule it breaks, in Russian, and nothing changes.
    void refusesBrokenRows_data()
    {
        QTest::addColumn<QString>("rows");
        // Each expected line is a fragment that must appear somewhere in the output.
        QTest::addColumn<QStringList>("lines");
        const QString position = QStringLiteral(
            "insert into accounts_dep.smena(id, \"time\", kol_vo, brak) values (%1)");
        // Ids start at 10 so that cleanup's id >= 10 deletes every row a case adds.
        const QString record = QStringLiteral("insert into accounts_dep.fatigue(id, cnt, price) values (%1, 100)");
        QTest::newRow("25 hours of a position")
            << position.arg(QLatin1String("10, 25, 1, 0"))
            << QStringList{"accounts_dep.smena, id 10: time = 25; правило smena_time_range: часы позиции (time) — от 0 до 24"};
        QTest::newRow("negative hours of a position")
            << position.arg(QLatin1String("10, -1, 1, 0")) << QStringList{"accounts_dep.smena, id 10: time = -1; правило smena_time_range"};
        QTest::newRow("a million and one pieces")
            << position.arg(QLatin1String("10, 8, 1000001, 0"))
            << QStringList{"accounts_dep.smena, id 10: kol_vo = 1000001; правило smena_kol_vo_range: количество (kol_vo) — от 0 до 1000000"};
        QTest::newRow("negative pieces")
            << position.arg(QLatin1String("10, 8, -5, 0")) << QStringList{"accounts_dep.smena, id 10: kol_vo = -5; правило smena_kol_vo_range"};
        QTest::newRow("negative defects")
            << position.arg(QLatin1String("10, 8, 5, -1")) << QStringList{"accounts_dep.smena, id 10: brak = -1; правило smena_brak_range: брак (brak) — не меньше 0"};
        QTest::newRow("a record without hours")
            << record.arg(QLatin1String("10, 0"))
            << QStringList{"accounts_dep.fatigue, id 10: cnt = 0; правило fatigue_cnt_range: часы записи хоз. работ или ср. сдельной (cnt) — от 1 до 24"};
        QTest::newRow("a record of 25 hours")
            << record.arg(QLatin1String("10, 25")) << QStringList{"accounts_dep.fatigue, id 10: cnt = 25; правило fatigue_cnt_range"};
        // Neighbour row 1 has this key, so the message names ids 1 and 10 and a count of 2, with
        // an empty group shown in words.
        QTest::newRow("a shift row twice")
            << "insert into accounts_dep.h_tabel(id, w_id, month, year, smena) values (10, 1, 12, 2026, 1)"
            << QStringList{"accounts_dep.h_tabel, id 1, 10: строк с одним ключом — 2 (рабочий 1, месяц 12, год 2026, смена 1, "
                           "вид работ 0, ночь 0, группа пусто); правило h_tabel_key: одна строка табеля на ключ, перестройте "
                           "табель этого месяца (tabel rebuild shifts --month 12 --year 2026 или «Перестроить»)"};
        QTest::newRow("a maintenance row three times")
            << "insert into accounts_dep.h_tabel(id, w_id, month, year, i_type, i_night, id_nom) values "
               "(10, 1, 12, 2026, 7777, 1, 5), (11, 1, 12, 2026, 7777, 1, 5)"
            << QStringList{"accounts_dep.h_tabel, id 6, 10, 11: строк с одним ключом — 3 (рабочий 1, месяц 12, год 2026, "
                           "смена 0, вид работ 7777, ночь 1, группа 5)",
                           "tabel rebuild maintenance --month 12 --year 2026"};
        QTest::newRow("another program's view of the price")
            << "create view public.other_program as select id, price from accounts_dep.fatigue"
            << QStringList{"представление other_program читает accounts_dep.fatigue.price: удалите его на время обновления "
                           "и создайте снова после"};
        // Four rows break four rules; the shift row collides with neighbour row 5, which is worker
        // 2's.
        QTest::newRow("all at once")
            << position.arg(QLatin1String("10, 30, 1, 0")) + QStringLiteral("; ") + position.arg(QLatin1String("11, 8, 2, -2"))
                   + QStringLiteral("; ") + record.arg(QLatin1String("10, 0"))
                   + QStringLiteral("; insert into accounts_dep.h_tabel(id, w_id, month, year, smena) values (10, 2, 12, 2026, 1)")
            << QStringList{"Нарушений новых правил: 4.", "accounts_dep.smena, id 10: time = 30",
                           "accounts_dep.smena, id 11: brak = -2", "accounts_dep.fatigue, id 10: cnt = 0",
                           "accounts_dep.h_tabel, id 5, 10: строк с одним ключом — 2 (рабочий 2"};
        // Sixty rows with ids 101 to 160: ids up to 150 are named, then one line counts the other
        // 10 (60 minus 50).
        QTest::newRow("many rows of one rule")
            << "insert into accounts_dep.smena(id, \"time\", kol_vo, brak) select 100 + n, 25, 1, 0 from generate_series(1, 60) n"
            << QStringList{"Нарушений новых правил: 60.", "accounts_dep.smena, id 150: time = 25",
                           "… и ещё строк accounts_dep.smena против правила smena_time_range: 10"};
    }
    void refusesBrokenRows()
    {
        QFETCH(QString, rows);
        QFETCH(QStringList, lines);
        // Every case uses the one shared database; cleanup removes what the case added.
        const QString db = kRefused;
        fresh.exec(rows, db);
        // The snapshot is taken after the bad rows are in, so the final comparison covers the
        // upgrade alone.
        const QString before = text(kSchemaText, db) + text(kRowsText, db);

        QString output;
        // Any non-zero code counts as a refusal, including -1 for a crash.
        QVERIFY(upgrade(db, &output) != 0);
        QVERIFY2(output.startsWith(QStringLiteral("Обновление не выполнено, база не изменена.")), qPrintable(output));
        for (const QString &line : lines)
            QVERIFY2(output.contains(line), qPrintable(output));
        // Only the "many rows" case reaches id 151; for the others the check holds trivially.
        QVERIFY2(!output.contains(QLatin1String("id 151:")), qPrintable(output)); // 50 rows of a rule are named
        // The output must hold only the Russian list, with no raw server error text.
        QVERIFY2(!output.contains(QLatin1String("ERROR")), qPrintable(output));
        // Schema and rows must equal the snapshot exactly.
        QCOMPARE(text(kSchemaText, db) + text(kRowsText, db), before);
    }

    void cleanupTestCase()
    {
        // The registered connection is removed first so no handle stays on a dropped database.
        closeConnection(kRefused);
        // Dropped by name with force, so any session still open to it is ended.
        superuser(QStringLiteral("drop database if exists t_upgrade_kept with (force)"));
        superuser(QStringLiteral("drop database if exists t_upgrade_refused with (force)"));
        superuser(QStringLiteral("drop database if exists %1 with (force)").arg(kOldTemplate));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
