#pragma once

#include "dataset.h"

#include <QDate>
#include <QString>
#include <optional>

// Writing one shift position (a row of accounts_dep.smena) and keeping the
// worker's hours sheet in step with it.
namespace ShiftEntry {

// An operation needs a colour when its text, upper-cased, holds this word.
inline const QString kPaintKeyword = QStringLiteral("КРАСКА");
bool needsColour(const QString &operationText);

// The message of a refused duplicate.
inline const QString kDuplicateMessage = QStringLiteral("Позиция с такими параметрами уже заведена!");

// A position as the shift-entry dialog writes it. Quantities are the texts
// typed (digits only), so that nothing is lost on the way to the server.
struct Position {
    int workerId = 0;
    int productId = 0;
    int operationId = 0;
    double unitPrice = 0; // unrounded; written rounded to 4 places
    QString quantity;     // kol_vo
    QString defects;      // brak
    QString hours;        // time
    int colour = 0;       // 0: none
    QDate date;
    int shift = 1;        // 1, 2, 3, or 4 for overtime
};

// Where a position stands: its worker, shift and day.
struct Place {
    int workerId = 0;
    int shift = 0;
    QDate date;
    bool operator==(const Place &) const = default;
};

// The most a position may hold: pieces (far beyond a shift's output) and
// hours (one day).
inline constexpr qint64 kMaxQuantity = 1000000;
inline constexpr qint64 kMaxHours = 24;
// The most a position may be worth, quantity times unit price, in roubles.
// No real position comes near it; beyond it a typo (a price typed as a
// quantity, a few digits too many) would swell the month's timesheets and
// reports.
inline constexpr qint64 kMaxAmount = 10000000;

// Checks the typed numbers before anything is written: digits only, and no
// more than their columns hold. Throws UserError with a Russian sentence.
// Returns the colour as a number ("" gives 0).
int checkNumbers(const QString &quantity, const QString &defects, const QString &hours, const QString &colour);

// Checks the position's amount, its quantity (checked digits) times its unit
// price as it is written (rounded to 4 places), against kMaxAmount; the
// limit itself is allowed. Throws UserError with a Russian sentence that
// names the amount and the limit.
void checkAmount(const QString &quantity, double unitPrice);

// The statements, with their values. exceptId > 0 makes the duplicate count
// leave that row out (a change of that row).
Statement duplicateSql(const Position &p, int exceptId = 0);
Statement insertSql(const Position &p, const QDate &today);
Statement updateSql(const Position &p, int id, const QDate &today);
// Where position id stands (w_id, smena, data), its row locked to the end of
// the transaction.
Statement lockedPlaceSql(int id);
// Deletes position id, returning where it stood.
Statement deleteSql(int id);

enum class Outcome { Saved, Duplicate };

// The message when the position to change or delete is no longer there.
inline const QString kVanishedMessage =
    QStringLiteral("Позиция не найдена: её удалили в другой копии программы. Список будет перечитан.");

// Writes the position, a new one (changeId empty) or a change of row
// changeId, and recomputes the hours-sheet cell of its worker, shift and
// day. A change first reads and locks the row as it stands now (select ...
// for update), whatever another workstation did to it since the dialog
// opened, and recomputes the cell it really leaves too. All of it is one
// transaction: an error leaves nothing behind. The hours-sheet rows of the
// workers and months concerned are locked for the whole transaction, and the
// duplicate rule is checked again under that lock, so two copies of the
// program saving the same position at once make one row.
// Throws UserError (numbers beyond their limits, an amount beyond
// kMaxAmount, a changed row that no longer exists: nothing written) or
// DbError.
Outcome save(const Position &p, std::optional<int> changeId, const QDate &today,
             const QString &connection = QString::fromLatin1(kMainConnection));

// Deletes position id and recomputes the hours-sheet cell of the place it
// really stood in (read by the delete itself, not taken from a list that may
// be stale). One transaction. Returns the place, or nothing when the row was
// already gone (nothing written).
std::optional<Place> remove(int id, const QString &connection = QString::fromLatin1(kMainConnection));

} // namespace ShiftEntry
