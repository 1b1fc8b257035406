/*
 * Checks that every SQL text the program keeps or builds is accepted by the server's prepare, and
 * that each built statement binds exactly the parameter names its text uses. builtStatements calls
 * each statement builder with fixed sample values and returns labelled Statement objects. The two
 * data functions turn these into rows, and prepares_data adds the dataset and report queries read
 * from a TDataModule6 and the forms. prepares sends each text through QSqlQuery::prepare on the
 * main connection. brokenStatementIsRefused shows that prepare rejects unknown columns, so a pass
 * carries meaning.
 */
#include "Unit15.h"
#include "Unit16.h"
#include "Unit17.h"
#include "Unit18.h"
#include "Unit20.h"
#include "Unit21.h"
#include "Unit6.h"
#include "catalog.h"
#include "dataset.h"
#include "hourssheet.h"
#include "maintenancework.h"
#include "rebuild.h"
#include "refbookstext.h"
#include "shiftentry.h"
#include "testdb.h"
#include "timesheetqueries.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Every statement text the windows keep is prepared by the server against
// the real schema, so a misspelt column fails here and not at a workstation.
class TestStatements : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("statements")};

    // The statements the cores build with their values, in every form their
    // text takes.
    static QList<QPair<const char *, Statement>> builtStatements()
    {
        // These sample values are shared by many builders below. What they hold matters mainly
        // where it picks which form of a text a builder emits, as with the empty QString for an
        // update of a worker or the empty optional and QVariant for an emptied cell.
        const QString name = QStringLiteral("Литьё");
        const QDate day(2026, 12, 31);
        // The key uses the average-piecework kind, so every key-based maintenance statement below
        // is built for that kind.
        const MaintenanceWork::Key key{7, MaintenanceWork::kAveragePiecework, 1, 5};
        const MaintenanceWork::Record record{key, day, 8, QStringLiteral("100"), true};
        ShiftEntry::Position position;
        position.workerId = 7;
        position.productId = 2;
        position.operationId = 3;
        position.unitPrice = 12.5;
        position.quantity = QStringLiteral("10");
        position.defects = QStringLiteral("1");
        position.hours = QStringLiteral("8");
        position.colour = 4;
        position.date = day;
        position.shift = 3;
        // The day and the month both sit at the end of the year. Any builder that derives a
        // following day or month from them therefore has to step into the next year.
        const MonthRange month(2026, 12);
        QList<QPair<const char *, Statement>> statements{
            {"shift position duplicate", ShiftEntry::duplicateSql(position)},
            {"shift position duplicate of a change", ShiftEntry::duplicateSql(position, 5)},
            {"insert shift position", ShiftEntry::insertSql(position, day)},
            {"update shift position", ShiftEntry::updateSql(position, 5, day)},
            {"place of a shift position, locked", ShiftEntry::lockedPlaceSql(5)},
            {"delete shift position", ShiftEntry::deleteSql(5)},
            {"hours of a worker's shift and day", HoursSheet::positionHoursSql(7, 3, day)},
            {"shift rows of a worker", HoursSheet::rowCountSql(7, 3, day)},
            {"shift cell", HoursSheet::cellUpdateSql(7, 3, day, 8)},
            {"shift cell emptied", HoursSheet::cellUpdateSql(7, 3, day, std::nullopt)},
            {"new shift row", HoursSheet::rowInsertSql(7, 3, day, 8)},
            {"month lock of a rebuild", HoursSheet::rebuildLockSql(2026, 12)},
            {"rebuild delete, shifts", HoursRebuild::deleteSql(HoursRebuild::Kind::Shifts, month)},
            {"rebuild delete, maintenance", HoursRebuild::deleteSql(HoursRebuild::Kind::Maintenance, month)},
            {"rebuild insert, shifts", HoursRebuild::insertSql(HoursRebuild::Kind::Shifts, month)},
            {"rebuild insert, maintenance", HoursRebuild::insertSql(HoursRebuild::Kind::Maintenance, month)},
            {"insert worker", Refbooks::insertWorkerSql(name, QStringLiteral("Цех 1"))},
            {"update worker", Refbooks::updateWorkerSql(5, name, QString())},
            {"delete worker", Refbooks::deleteWorkerSql(5)},
            {"positions of an operation", Catalog::operationPositionsSql(5)},
            {"insert price record", Catalog::insertNormSql(5, 100, QStringLiteral("12.5"), 10)},
            {"insert price record without norm and bonus", Catalog::insertNormSql(5, {}, QStringLiteral("12.5"), {})},
            {"update price record", Catalog::updateNormSql(3, 5, 100, QStringLiteral("12.5"), 10)},
            {"delete price record", Catalog::deleteNormSql(3)},
        };
        // The locks of one worker, and of a product's delete touching more
        // workers than one statement may list (2 months and 2400 worker
        // months): every piece is a statement of its own.
        statements.append({"worker-month locks", HoursSheet::workerMonthLockSql({{7, day}}).value(0)});
        QVector<HoursSheet::WorkerMonth> many;
        // Each worker gets the sample day and the same day a month later: 1200 workers times 2
        // gives the 2400 entries.
        for (int worker = 1; worker <= 1200; ++worker) {
            many.append({worker, day});
            many.append({worker, day.addMonths(1)});
        }
        // The number of pieces depends on how many entries the builder lets one statement list.
        // Each piece is appended as its own row, so every split the builder makes gets prepared.
        const QVector<Statement> pieces = HoursSheet::workerMonthLockSql(many);
        const char *pieceNames[] = {"worker-month locks, piece 1", "worker-month locks, piece 2",
                                    "worker-month locks, piece 3"};
        // Only the first three pieces get distinct names, and any fourth or later piece is
        // labelled with one shared name.
        for (qsizetype i = 0; i < pieces.size(); ++i)
            statements.append({i < 3 ? pieceNames[i] : "worker-month locks, a further piece", pieces[i]});
        // The lock pieces stay between the two fixed lists, so the order of rows is the same in
        // both data functions that call this.
        return statements + QList<QPair<const char *, Statement>>{
            {"insert maintenance-work record", MaintenanceWork::insertSql(record, QStringLiteral("240"))},
            {"update maintenance-work record", MaintenanceWork::updateSql(record, QStringLiteral("240"), 3)},
            {"place of a record", MaintenanceWork::placeSql(3, false)},
            {"place of a record, locked", MaintenanceWork::placeSql(3, true)},
            {"delete maintenance-work record", MaintenanceWork::deleteSql(3)},
            {"hours of a maintenance key", MaintenanceWork::dayHoursSql(key, day)},
            {"maintenance rows of a key", MaintenanceWork::rowCountSql(key, day)},
            {"maintenance cell", MaintenanceWork::cellUpdateSql(key, day, 8)},
            {"maintenance cell emptied", MaintenanceWork::cellUpdateSql(key, day, QVariant())},
            {"new maintenance row", MaintenanceWork::rowInsertSql(key, day, 8)},
            {"average piecework prices", MaintenanceWork::recalculationSql(12, 2026)},
            {"insert group", Catalog::insertGroupSql(name, true)},
            {"update group", Catalog::updateGroupSql(5, name, false)},
            {"delete group", Catalog::deleteGroupSql(5)},
            {"kind duplicate", Catalog::kindDuplicateSql(name)},
            {"kind duplicate of a change", Catalog::kindDuplicateSql(name, 5)},
            {"insert kind", Catalog::insertKindSql(name)},
            {"update kind", Catalog::updateKindSql(5, name)},
            {"delete kind", Catalog::deleteKindSql(5)},
            {"kind usage", Catalog::kindUsageSql(5)},
            {"product duplicate", Catalog::productDuplicateSql(name)},
            {"product duplicate of a change", Catalog::productDuplicateSql(name, 5)},
            {"insert product", Catalog::insertProductSql(name, QStringLiteral("12.5"), 5)},
            {"update product", Catalog::updateProductSql(5, name, QStringLiteral("12.5"), 5)},
            {"delete product's operations", Catalog::deleteProductOperationsSql(5)},
            {"product's positions, locked", Catalog::lockProductPositionsSql(5)},
            {"product's positions, locked without waiting", Catalog::lockProductPositionsSql(5, false)},
            {"delete product's positions", Catalog::deleteProductPositionsSql({3, 5})},
            {"delete product", Catalog::deleteProductSql(5)},
            {"operation duplicate", Catalog::operationDuplicateSql(1, 0, 2)},
            {"operation duplicate of a change", Catalog::operationDuplicateSql(1, 0, 2, 5)},
            {"insert operation", Catalog::insertOperationSql(1, 0, 2)},
            {"update operation", Catalog::updateOperationSql(5, 1, 0, 2)},
        };
    }

private Q_SLOTS:
    // Each text becomes one row named after its source, and prepares then runs once per row.
    void prepares_data()
    {
        QTest::addColumn<QString>("sql");
        // The data module and the forms are built only to read their SQL. The text is copied into
        // the row before they are destroyed at the end of the function.
        TDataModule6 dm;
        const QList<QPair<const char *, Dataset *>> datasets = {
            {"Workers", &dm.Workers}, {"Izdel", &dm.Izdel}, {"Oper", &dm.Oper}, {"Vid_oper", &dm.Vid_oper},
            {"Smena1", &dm.Smena1}, {"Smena2", &dm.Smena2}, {"Smena3", &dm.Smena3}, {"Smena4", &dm.Smena4},
        };
        for (const auto &[name, ds] : datasets)
            QTest::newRow(name) << ds->sql();
        QTest::newRow("Oper_ins") << dm.Oper_ins.sql();
        QTest::newRow("Oper_ed") << dm.Oper_ed.sql();
        QTest::newRow("Oper_del") << dm.Oper_del.sql();
        QTest::newRow("product mark") << Refbooks::productMarkSql();
        TForm15 f15;
        TForm16 f16;
        TForm17 f17;
        TForm20 f20;
        TForm21 f21;
        TForm18 f18;
        // Two forms both name their report t_Report, so the row names say which form's report each
        // one is.
        QTest::newRow("H_Tabel") << f15.H_Tabel->sql();
        QTest::newRow("t_Report by workers") << f16.t_Report->sql();
        QTest::newRow("t_Report by products") << f17.t_Report->sql();
        QTest::newRow("w_Report") << f20.w_Report->sql();
        QTest::newRow("i_Report") << f21.i_Report->sql();
        QTest::newRow("XLS_Rep") << f18.XLS_Rep->sql();
        QTest::newRow("hours by day") << HoursSheet::hoursByDaySql();
        for (const auto &[name, statement] : builtStatements())
            QTest::newRow(name) << statement.sql;
    }
    // An empty text is refused first, so a builder or dataset with no text cannot pass unnoticed.
    // prepare then has the server resolve every table and column, and the server's error text
    // becomes the failure message.
    void prepares()
    {
        QFETCH(QString, sql);
        QVERIFY(!sql.isEmpty());
        QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(kMainConnection)));
        QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
    }

    // A built statement brings a value for each of its parameters and none
    // for a name its text does not use: a misspelt name fails here, not at
    // a workstation.
    void valueForEveryParameter_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("values");
        for (const auto &[name, statement] : builtStatements())
            QTest::newRow(name) << statement.sql << statement.params.keys();
    }
    void valueForEveryParameter()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, values);
        // Names are compared case-insensitively and in any order. Both lists are lowered and
        // sorted, so a placeholder spelt :Id in the text matches a value keyed id.
        const auto normal = [](QStringList names) {
            for (QString &n : names)
                n = n.toLower();
            names.sort();
            return names;
        };
        // A value whose name the text lacks, or a placeholder with no value, leaves the two lists
        // unequal and fails the row.
        QCOMPARE(normal(values), normal(parameterNames(sql)));
    }

    // If prepare only parsed text on the client, every row of prepares would pass regardless of
    // the columns.
    void brokenStatementIsRefused()
    {
        // Shows that preparing really asks the server.
        QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(kMainConnection)));
        QVERIFY(!q.prepare(QStringLiteral("select nosuchcolumn from accounts_dep.smena")));
        // This second text also carries a placeholder, so it shows that texts with bound
        // parameters are still checked against the schema.
        QVERIFY(!q.prepare(QStringLiteral("select * from accounts_dep.smena where id=:id and nosuch=1")));
    }
};

// QTEST_MAIN supplies main, which creates TestStatements and runs its private slots in the order
// they are declared.
QTEST_MAIN(TestStatements)
#include "tst_statements.moc"
