// Saving a new shift position on a busy day of the factory-sized database:
// the shift-entry dialog's whole save (duplicate check, transaction with the
// hours-sheet upkeep, re-read of the day's list) with its number of round
// trips to the server, next to the same statements sent straight through
// libpq, and the plans of the statements.
#include "Unit1.h"
#include "Unit11.h"
#include "Unit6.h"
#include "benchsupport.h"
#include "changehistory.h"
#include "connection.h"
#include "login.h"
#include "clock.h"
#include "dataset.h"
#include "hourssheet.h"
#include "messages.h"
#include "shiftentry.h"
#include "sqltext.h"
#include "startup.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <libpq-fe.h>

// The round trips of what is being measured: every statement the program
// sends is one, and the data layer's watcher counts them.
namespace {
bool g_counting = false;
int g_roundTrips = 0;
}

namespace {

// A plan as the bench prints it, a line each, indented.
QString indented(const QStringList &plan)
{
    QString out;
    for (const QString &line : plan)
        out += QStringLiteral("    ") + line + QLatin1Char('\n');
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::useDisplayOrOffscreen();
    QApplication app(argc, argv);
    watchStatements([](const QString &, const QString &) {
        if (g_counting)
            ++g_roundTrips;
    });
    const Bench::Target target = Bench::targetFromArguments(QCoreApplication::arguments().mid(1));
    if (!Startup::createWindows({target.database, target.server}))
        return 1;
    // As a foreman's workstation after the login: the full-access word's
    // role (the benchmark's private cluster keeps the shipped words).
    const Login::Outcome login = Login::logIn(DataModule6->connectionString(), QString(), QStringLiteral("7348"));
    if (login.kind != Login::Outcome::Accepted) {
        std::fprintf(stderr, "login: %s\n", qPrintable(login.message));
        return 1;
    }
    PGconn *raw = Bench::rawConnection(target);
    Msg::Recorder boxes; // a refused save would show a box; none may

    // The busiest day, a worker of its first shift and an operation.
    const QDate day = selectValue(QStringLiteral(
        "select data from accounts_dep.smena group by data order by count(*) desc, data desc limit 1")).toDate();
    const int worker = selectValue(QStringLiteral("select w_id from accounts_dep.smena where data=to_date('%1', 'DD.MM.YYYY') "
                                                  "and smena=1 order by w_id limit 1")
                                       .arg(SqlText::date(day)))
                           .toInt();
    const int operation = selectValue(QStringLiteral("select o_id from accounts_dep.norm order by o_id limit 1")).toInt();
    const int product = selectValue(QStringLiteral("select i_id from accounts_dep.oper where id=%1").arg(operation)).toInt();
    // Positions of the bench carry colours from 800000 on; an interrupted run
    // may have left some.
    const auto cleanUp = [&](int fromId) {
        Transaction tx;
        Command(QStringLiteral("delete from accounts_dep.smena where id>%1 and color>=800000").arg(fromId)).execute();
        HoursSheet::updateDayCell(worker, 1, day);
        tx.commit();
    };
    cleanUp(0);
    const int positions = selectValue(QStringLiteral("select count(*) from accounts_dep.smena")).toInt();
    const int before = selectValue(QStringLiteral("select coalesce(max(id), 0) from accounts_dep.smena")).toInt();

    Form1->ShiftMode = 1;
    for (int shift = 1; shift <= 4; ++shift) {
        DataModule6->shiftList(shift).setParam(QStringLiteral("data"), day);
        DataModule6->shiftList(shift).setParam(QStringLiteral("ok"), QStringLiteral("ta"));
    }
    Dataset &list = DataModule6->Smena1;
    list.open();
    std::printf("positions in the database: %d; day %s, shift 1: %d positions; worker %d, operation %d\n", positions,
                qPrintable(SqlText::date(day)), list.recordCount(), worker, operation);

    // Every save is a new position: another colour each time.
    int colour = 900000;
    const auto newPosition = [&] {
        ShiftEntry::Position q;
        q.workerId = worker;
        q.productId = product;
        q.operationId = operation;
        q.unitPrice = 12.345;
        q.quantity = QStringLiteral("5");
        q.defects = QStringLiteral("0");
        q.hours = QStringLiteral("1");
        q.colour = ++colour;
        q.date = day;
        q.shift = 1;
        return q;
    };
    const int runs = 40;
    int saves = 0;
    g_roundTrips = 0;
    const double program = Bench::medianMs(runs, [&] {
        Form11->openNew(day);
        Form11->WorkerId = worker;
        Form11->ProductId = product;
        Form11->OperationId = operation;
        Form11->UnitPrice = 12.345;
        Form11->Edit1->setText(QStringLiteral("bench"));
        Form11->Edit2->setText(QStringLiteral("bench"));
        Form11->Edit3->setText(QStringLiteral("5"));
        Form11->Edit4->setText(QStringLiteral("0"));
        Form11->Edit6->setText(QStringLiteral("1"));
        Form11->Edit5->setText(QString::number(++colour));
        Form11->setResult(QDialog::Rejected);
        g_counting = true;
        Form11->Button1Click();
        g_counting = false;
        if (Form11->result() == QDialog::Accepted)
            ++saves;
    });
    const double roundTrips = double(g_roundTrips) / (runs + 1);

    // Its two parts: the save with its checks, and the re-read of the list.
    int trips = 0;
    const double saveOnly = Bench::medianMs(runs, [&] {
        const ShiftEntry::Position q = newPosition();
        g_roundTrips = 0;
        g_counting = true;
        DataModule6->CheckDuplicate(ShiftEntry::duplicateSql(q), ShiftEntry::kDuplicateMessage);
        ShiftEntry::save(q, std::nullopt, Clock::today());
        g_counting = false;
        trips = g_roundTrips;
    });
    int listTrips = 0;
    const double reread = Bench::medianMs(runs, [&] {
        g_roundTrips = 0;
        g_counting = true;
        const int row = list.recNo();
        list.reopen();
        list.setRecNo(row);
        g_counting = false;
        listTrips = g_roundTrips;
    });

    // The same statements straight through libpq.
    ShiftEntry::Position p = newPosition();
    // The statements as the data layer sends them, their values written in.
    const auto text = [](const Statement &statement) { return withParameters(statement.sql, statement.params); };
    const QString where = QStringLiteral(" where w_id=%1 and smena=1 and month=%2 and year=%3").arg(worker).arg(day.month()).arg(day.year());
    const QString lock = QStringLiteral("select pg_advisory_xact_lock(%1, %2)").arg(worker).arg(day.year() * 100 + day.month());
    QStringList listParams;
    const QString listSql = Bench::positional(shiftListSql(1), &listParams);
    int rawStatements = 0;
    const double directSave = Bench::medianMs(runs, [&] {
        p = newPosition();
        const QStringList statements{
            text(ShiftEntry::duplicateSql(p)), QStringLiteral("begin"), lock, text(ShiftEntry::duplicateSql(p)),
            text(ShiftEntry::insertSql(p, Clock::today())), lock, text(HoursSheet::rowCountSql(worker, 1, day)),
            text(HoursSheet::positionHoursSql(worker, 1, day)),
            QStringLiteral("update accounts_dep.h_tabel set d%1=d%1+1").arg(day.day()) + where, QStringLiteral("commit")};
        for (const QString &s : statements)
            Bench::rawQuery(raw, s);
        rawStatements = int(statements.size());
    });
    const double directList = Bench::medianMs(runs, [&] {
        Bench::rawQuery(raw, listSql, {day.toString(Qt::ISODate), QStringLiteral("ta")});
    });
    // The list's own time in the server.
    const Statement shiftList{shiftListSql(1), {{QStringLiteral("data"), day}, {QStringLiteral("ok"), QStringLiteral("ta")}}};
    std::vector<double> serverTimes;
    for (int i = 0; i < runs; ++i)
        serverTimes.push_back(Bench::executionMs(Bench::plan(shiftList, QStringLiteral("explain (analyze, timing off)"))));
    std::sort(serverTimes.begin(), serverTimes.end());
    const double serverList = serverTimes.empty() ? 0 : serverTimes[serverTimes.size() / 2];

    std::printf("%-40s %10s %12s\n", "", "median ms", "round trips");
    std::printf("%-40s %10.2f %12.1f\n", "save through the dialog", program, roundTrips);
    std::printf("%-40s %10.2f %12d\n", "  the save, its checks and upkeep", saveOnly, trips);
    std::printf("%-40s %10.2f %12d\n", "  the list re-read", reread, listTrips);
    std::printf("%-40s %10.2f %12d\n", "the same statements through libpq", directSave + directList, rawStatements + 1);
    std::printf("%-40s %10.2f %12d\n", "  the save's statements", directSave, rawStatements);
    std::printf("%-40s %10.2f %12d\n", "  the list", directList, 1);
    std::printf("%-40s %10.2f\n", "  the list's execution in the server", serverList);
    std::printf("saved %d of %d; message boxes: %d\n", saves, runs + 1, int(boxes.boxes.size()));
    if (!boxes.boxes.isEmpty())
        std::printf("  first: %s\n", qPrintable(boxes.boxes.first().text));

    // The same save with the change history and without it: the history's
    // triggers of positions and of the hours sheet off and on in turns, so
    // that the machine's load falls on both alike.
    const auto historyTriggers = [&](bool on) {
        for (const char *t : {"accounts_dep.smena DISABLE TRIGGER smena_history", "accounts_dep.h_tabel DISABLE TRIGGER h_tabel_history_insert",
                              "accounts_dep.h_tabel DISABLE TRIGGER h_tabel_history_update"}) {
            QString sql = QStringLiteral("alter table ") + QString::fromLatin1(t);
            if (on)
                sql.replace(QStringLiteral("DISABLE"), QStringLiteral("ENABLE"));
            Bench::rawQuery(raw, sql);
        }
    };
    const auto timedSave = [&] {
        const ShiftEntry::Position q = newPosition();
        DataModule6->CheckDuplicate(ShiftEntry::duplicateSql(q), ShiftEntry::kDuplicateMessage);
        ShiftEntry::save(q, std::nullopt, Clock::today());
    };
    // The machine is shared: the least of the blocks' medians is the save's
    // own cost, the load of other jobs only ever adds to it.
    std::vector<double> withHistory, withoutHistory;
    for (int round = 0; round < 16; ++round) {
        historyTriggers(round % 2 == 0);
        (round % 2 == 0 ? withHistory : withoutHistory).push_back(Bench::medianMs(21, timedSave));
    }
    historyTriggers(true);
    std::sort(withHistory.begin(), withHistory.end());
    std::sort(withoutHistory.begin(), withoutHistory.end());
    const double with = withHistory.front(), without = withoutHistory.front();
    std::printf("\n%-40s %10s %10s\n", "the save, its checks and upkeep", "least ms", "median ms");
    std::printf("%-40s %10.2f %10.2f\n", "  with the change history", with, withHistory[withHistory.size() / 2]);
    std::printf("%-40s %10.2f %10.2f\n", "  without it", without, withoutHistory[withoutHistory.size() / 2]);
    std::printf("%-40s %10.2f %10.2f\n", "  ratio", with / without,
                withHistory[withHistory.size() / 2] / withoutHistory[withoutHistory.size() / 2]);

    // The history window's look-ups on the factory's history: one
    // position's, a worker's month by the day of the change and by the day
    // of the record, and the fields of an entry; read through the data
    // layer, then the server's own time and plan.
    const int historyPosition = selectValue(QStringLiteral(
        "select row_key::int from accounts_dep.change_history where table_name='accounts_dep.smena' "
        "and action='update' order by id desc limit 1")).toInt();
    const int historyWorker = selectValue(QStringLiteral(
        "select worker from accounts_dep.change_history where worker is not null group by worker "
        "order by count(*) desc limit 1")).toInt();
    const QDate lastMonth = Clock::today().addMonths(-1);
    ChangeHistory::Filter byChange;
    byChange.worker = historyWorker;
    byChange.from = QDate(lastMonth.year(), lastMonth.month(), 1);
    byChange.to = byChange.from->addMonths(1);
    ChangeHistory::Filter byRecord = byChange;
    byRecord.byRecordDay = true;
    ChangeHistory::Filter month;
    month.from = byChange.from;
    month.to = byChange.to;
    ChangeHistory::Filter today;
    today.from = Clock::today().addDays(-1);
    today.to = Clock::today().addDays(1);
    const qint64 entry = selectValue(QStringLiteral("select max(id) from accounts_dep.change_history")).toLongLong();
    struct Lookup {
        const char *name;
        Statement statement;
    };
    const Lookup lookups[] = {
        {"history of one position", ChangeHistory::entriesStatement(ChangeHistory::positionFilter(historyPosition))},
        {"a worker's month, by change", ChangeHistory::entriesStatement(byChange)},
        {"a worker's month, by record day", ChangeHistory::entriesStatement(byRecord)},
        {"the fields of an entry", ChangeHistory::fieldsStatement(entry)},
        {"today's changes, every worker", ChangeHistory::entriesStatement(today)},
        {"the factory's month (entries)", ChangeHistory::entriesStatement(month)},
        {"the factory's month (export rows)", ChangeHistory::exportStatement(month)},
    };
    std::printf("\nhistory rows: %s; position %d, worker %d, month %s\n",
                qPrintable(selectValue(QStringLiteral("select count(*) from accounts_dep.change_history")).toString()),
                historyPosition, historyWorker, qPrintable(SqlText::date(*byChange.from)));
    std::printf("%-40s %10s %10s %8s\n", "", "median ms", "server ms", "rows");
    QString historyPlans;
    for (const Lookup &l : lookups) {
        int rows = 0;
        const int lookupRuns = QByteArray(l.name).startsWith("the factory") ? 3 : 11;
        const double ms = Bench::medianMs(lookupRuns, [&] {
            Dataset d;
            d.setStatement(l.statement);
            d.open();
            rows = d.recordCount();
        });
        const QStringList analyzed = Bench::plan(l.statement, QStringLiteral("explain (analyze, costs off)"));
        std::printf("%-40s %10.2f %10.2f %8d\n", l.name, ms, Bench::executionMs(analyzed), rows);
        historyPlans += QStringLiteral("\n") + QString::fromLatin1(l.name) + QStringLiteral(":\n") + indented(analyzed);
    }
    std::printf("%s", qPrintable(historyPlans));

    // The plans: every statement of a save reaches its rows through an index.
    p.colour = 1;
    const QStringList explained{
        text(ShiftEntry::duplicateSql(p)),
        text(ShiftEntry::duplicateSql(p, 1)),
        text(ShiftEntry::updateSql(p, before, Clock::today())),
        text(HoursSheet::rowCountSql(worker, 1, day)),
        text(HoursSheet::positionHoursSql(worker, 1, day)),
        text(HoursSheet::cellUpdateSql(worker, 1, day, 8)),
    };
    bool wholeScan = false;
    for (const QString &s : explained) {
        const QString text = indented(Bench::plan(Statement{s, {}}));
        wholeScan = wholeScan || text.contains(QStringLiteral("Seq Scan on smena"))
            || text.contains(QStringLiteral("Seq Scan on h_tabel"));
        std::printf("\n%s\n%s", qPrintable(s), qPrintable(text));
    }
    std::printf("\nwhole scan of smena or h_tabel: %s\n", wholeScan ? "YES" : "no");

    // Leave the database as it was.
    cleanUp(before);
    PQfinish(raw);
    Startup::destroyWindows();
    return 0;
}
