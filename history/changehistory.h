#pragma once

#include "dataset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class ExcelWriter;

// The change history (accounts_dep.change_history): who changed which
// record from which workstation, when, and what it was before and after.
// The database's triggers write it; the program only reads it, as the
// full-access role or the payroll office.
namespace ChangeHistory {

// A kind of record: the table its history is kept for, and its Russian name.
struct Kind {
    QString table;
    QString title;
};
// Every kind, in the order the window offers them.
QList<Kind> kinds();
// The Russian name of a table's records; the table's own name for another.
QString kindTitle(const QString &table);
QString actionTitle(const QString &action);
// The Russian name of a column of a table ("Количество" for smena.kol_vo);
// the column's own name for one the program does not know.
QString fieldTitle(const QString &table, const QString &column);

// Which history to show. An empty table is every kind.
struct Filter {
    // One record: its table and key (a shift position: "accounts_dep.smena", its id).
    QString table;
    QString rowKey;
    // A period, `to` not included; by the day of the change, or by the day
    // of the record (a position's date, a maintenance record's day).
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool byRecordDay = false;
    // A worker: the records that are or were the worker's.
    std::optional<int> worker;
};

inline constexpr char kPositionsTable[] = "accounts_dep.smena";
// The history of one shift position.
Filter positionFilter(int positionId);

// The entries, oldest first: id, at (DD.MM.YYYY HH:MM:SS), account,
// account_group, workstation, address, action (Russian), kind (Russian),
// row_key, worker (number and name), day, changed (the titles of the
// changed fields).
Statement entriesStatement(const Filter &filter);
// The fields of one entry: field (Russian), before, after, changed
// (true/false); the changed first.
Statement fieldsStatement(qint64 entryId);
// The entries with their fields, one row per field (a change: only the
// fields it changed), for the export.
Statement exportStatement(const Filter &filter);

// Writes the history of the filter into the writer's new workbook: a title
// line, the column titles and a row per field. False when the workbook could
// not be written (the user has been told). Throws DbError.
bool exportHistory(const Filter &filter, const QString &title, ExcelWriter &writer);

// The batch command:
//   tabel history --from DD.MM.YYYY --to DD.MM.YYYY [--worker N] --xlsx FILE
//         [--db NAME --server ADDRESS]
// The period by the day of the change, `--to` not included. The exit code.
bool handles(const QStringList &arguments);
int runBatch(const QStringList &arguments);

} // namespace ChangeHistory
