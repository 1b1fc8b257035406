// What the database itself holds, for every client whether it follows the
// program or not (a DBA's psql, another of the factory's programs): the
// limits of a position's and a maintenance record's numbers, one hours-sheet
// row per key, and an hour's price as exact as it was computed.
#include "dataset.h"
#include "testdb.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

class TestSchemaRules : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("schema_rules")};

    // The constraint that refused the statement; empty when it was taken.
    static QString refusal(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(kMainConnection)));
        if (q.exec(sql))
            return {};
        const QSqlError e = q.lastError();
        static const QRegularExpression name(QStringLiteral("constraint \"([^\"]+)\""));
        const QRegularExpressionMatch m = name.match(e.databaseText());
        return m.hasMatch() ? m.captured(1) : e.nativeErrorCode() + QLatin1Char(' ') + e.databaseText();
    }

private Q_SLOTS:
    // A position, a maintenance record, and a shift row and a maintenance
    // row of the hours sheet, all as the program writes them.
    void init()
    {
        db.exec(QStringLiteral(
            "delete from accounts_dep.smena; delete from accounts_dep.fatigue; delete from accounts_dep.h_tabel; "
            "insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, kol_vo, brak, \"time\") "
            "values ('2026-12-07', 1, 1, 1, 1, 10, 10, 0, 8); "
            "insert into accounts_dep.fatigue(id_p, id_o, id_nom, d_date, i_mnth, i_year, cnt, price) "
            "values (1, 7777, 5, '2026-12-07', 12, 2026, 8, 100); "
            "insert into accounts_dep.h_tabel(w_id, month, year, smena, d7) values (1, 12, 2026, 1, 8); "
            "insert into accounts_dep.h_tabel(w_id, month, year, i_type, i_night, id_nom, d7) "
            "values (1, 12, 2026, 7777, 0, 5, 8)"));
    }

    void limits_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusedBy"); // empty: taken
        const QString position = QStringLiteral("insert into accounts_dep.smena(\"time\", kol_vo, brak) values (%1)");
        QTest::newRow("position: a whole day") << position.arg(QLatin1String("24, 1, 0")) << "";
        QTest::newRow("position: no hours") << position.arg(QLatin1String("0, 1, 0")) << "";
        QTest::newRow("position: 25 hours") << position.arg(QLatin1String("25, 1, 0")) << "smena_time_range";
        QTest::newRow("position: negative hours") << position.arg(QLatin1String("-1, 1, 0")) << "smena_time_range";
        QTest::newRow("position: a million pieces") << position.arg(QLatin1String("8, 1000000, 0")) << "";
        QTest::newRow("position: a million and one") << position.arg(QLatin1String("8, 1000001, 0")) << "smena_kol_vo_range";
        QTest::newRow("position: no pieces") << position.arg(QLatin1String("8, 0, 0")) << "";
        QTest::newRow("position: negative pieces") << position.arg(QLatin1String("8, -1, 0")) << "smena_kol_vo_range";
        QTest::newRow("position: negative defects") << position.arg(QLatin1String("8, 5, -1")) << "smena_brak_range";
        // The program takes it (the amount is then negative), so may others.
        QTest::newRow("position: more defects than pieces") << position.arg(QLatin1String("8, 1, 5")) << "";
        QTest::newRow("position changed to 25 hours")
            << "update accounts_dep.smena set \"time\" = 25" << "smena_time_range";
        QTest::newRow("position changed past a million")
            << "update accounts_dep.smena set kol_vo = kol_vo + 999991" << "smena_kol_vo_range";

        const QString record = QStringLiteral("insert into accounts_dep.fatigue(id_p, id_o, id_nom, d_date, cnt, price) "
                                              "values (1, 7777, 5, '2026-12-08', %1, 100)");
        QTest::newRow("record: one hour") << record.arg(1) << "";
        QTest::newRow("record: a whole day") << record.arg(24) << "";
        QTest::newRow("record: no hours") << record.arg(0) << "fatigue_cnt_range";
        QTest::newRow("record: 25 hours") << record.arg(25) << "fatigue_cnt_range";
        QTest::newRow("record changed to 25 hours") << "update accounts_dep.fatigue set cnt = 25" << "fatigue_cnt_range";

        // The fixture's rows' keys, and keys that differ from one of them in
        // a single column.
        const QString shiftRow = QStringLiteral("insert into accounts_dep.h_tabel(w_id, month, year, smena) values (%1)");
        QTest::newRow("shift row: the same key") << shiftRow.arg(QLatin1String("1, 12, 2026, 1")) << "h_tabel_key";
        QTest::newRow("shift row: another worker") << shiftRow.arg(QLatin1String("2, 12, 2026, 1")) << "";
        QTest::newRow("shift row: another month") << shiftRow.arg(QLatin1String("1, 11, 2026, 1")) << "";
        QTest::newRow("shift row: another year") << shiftRow.arg(QLatin1String("1, 12, 2025, 1")) << "";
        QTest::newRow("shift row: another shift") << shiftRow.arg(QLatin1String("1, 12, 2026, 2")) << "";
        const QString maintenanceRow = QStringLiteral(
            "insert into accounts_dep.h_tabel(w_id, month, year, i_type, i_night, id_nom) values (%1)");
        QTest::newRow("maintenance row: the same key")
            << maintenanceRow.arg(QLatin1String("1, 12, 2026, 7777, 0, 5")) << "h_tabel_key";
        QTest::newRow("maintenance row: another kind") << maintenanceRow.arg(QLatin1String("1, 12, 2026, 7778, 0, 5")) << "";
        QTest::newRow("maintenance row: night") << maintenanceRow.arg(QLatin1String("1, 12, 2026, 7777, 1, 5")) << "";
        QTest::newRow("maintenance row: another group") << maintenanceRow.arg(QLatin1String("1, 12, 2026, 7777, 0, 6")) << "";
        QTest::newRow("maintenance row: another year") << maintenanceRow.arg(QLatin1String("1, 12, 2025, 7777, 0, 5")) << "";
        QTest::newRow("a row moved onto another's key")
            << "update accounts_dep.h_tabel set smena = 1, i_type = 0, id_nom = null where i_type = 7777" << "h_tabel_key";
    }
    void limits()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusedBy);
        QCOMPARE(refusal(sql), refusedBy);
    }

    // An hour's price keeps the digits it needs; a price of 4 decimals or
    // fewer reads as it always has.
    void prices_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("eightHours"); // v_nom_f's amount of 8 hours
        QTest::newRow("night on a base of 6 decimals") << "120.00564" << "120.00564" << "960.04512";
        QTest::newRow("four decimals") << "120.0056" << "120.0056" << "960.0448";
        QTest::newRow("whole") << "100" << "100.0000" << "800.0000";
        QTest::newRow("recalculated average") << "11.25" << "11.2500" << "90.0000";
        QTest::newRow("zeros beyond four") << "240.000000" << "240.0000" << "1920.0000";
        QTest::newRow("fifteen digits") << "29629.6293629628" << "29629.6293629628" << "237037.0349037024";
        QTest::newRow("nothing") << "0" << "0.0000" << "0.0000";
    }
    void prices()
    {
        QFETCH(QString, written);
        QFETCH(QString, stored);
        QFETCH(QString, eightHours);
        db.exec(QStringLiteral("delete from accounts_dep.fatigue; "
                               "insert into accounts_dep.fatigue(id_p, id_o, id_nom, d_date, cnt, price) "
                               "values (1, 7777, 5, '2026-12-07', 8, %1)")
                    .arg(written));
        QCOMPARE(db.value(QStringLiteral("select price from accounts_dep.fatigue")).toString(), stored);
        QCOMPARE(db.value(QStringLiteral("select f_sum from accounts_dep.v_nom_f")).toString(), eightHours);
        // A change of the price, as the recalculation writes it.
        db.exec(QStringLiteral("update accounts_dep.fatigue set price = 1; update accounts_dep.fatigue set price = %1")
                    .arg(written));
        QCOMPARE(db.value(QStringLiteral("select price from accounts_dep.fatigue")).toString(), stored);
    }
};

QTEST_GUILESS_MAIN(TestSchemaRules)
#include "tst_schema_rules.moc"
