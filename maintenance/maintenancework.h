#pragma once

#include "dataset.h"

#include <QDate>
#include <QString>
#include <optional>

// Hours of maintenance work and average piecework (accounts_dep.fatigue),
// and the maintenance rows of the hours sheet that sum them per day.
namespace MaintenanceWork {

inline constexpr int kMaintenance = 7777;       // "хоз. работы"
inline constexpr int kAveragePiecework = 7778;  // "ср. сдельная"
inline constexpr int kMaxHours = 24;            // what one day holds

// What a maintenance row of the hours sheet stands for: a worker, a kind of
// work, day or night, and a nomenclature group; one row per month.
struct Key {
    int workerId = 0;
    int kind = kMaintenance;
    int night = 0; // 0 or 1
    qint64 groupId = 0;
    bool operator==(const Key &) const = default;
};

// Where a record stands: the key of its maintenance row and its day.
struct Place {
    Key key;
    QDate day;
    bool operator==(const Place &) const = default;
};

// The record a dialog changes, as the list showed it when the dialog was
// opened: its id and where it stood then.
struct Change {
    int id = 0;
    Place seen;
};

// A record as the dialog writes it.
struct Record {
    Key key;
    QDate date;         // the list's date, the day of a new record; a change keeps the record's own
    int hours = 0;      // checked with checkHours()
    QString basePrice;  // the kind's price per hour, decimal text
    bool holiday = false;
};

// The hours typed: digits only, at least 1, at most a day. Throws UserError.
int checkHours(const QString &typed);

// The price of an hour: the base price, doubled on a day off, then times 1.2
// at night (2.4 times together). Exact, written with at most 15 significant
// digits and "." ("240", "123.456").
QString priceText(const QString &basePrice, bool holiday, bool night);
// The amount of a record, hours times price, exact ("1234.56").
QString amountText(int hours, const QString &price);

// The statements; all but the list come with their parameters' values.
// The list of one date's records (parameter d_date), by worker.
QString listSql();
// A new record, and the change of record id, at the price of an hour.
Statement insertSql(const Record &r, const QString &price, int shift = 1);
Statement updateSql(const Record &r, const QString &price, int id);
// Where record id stands; with forUpdate its row stays locked to the end of
// the transaction.
Statement placeSql(int id, bool forUpdate);
Statement deleteSql(int id);
// The hours of the key's records on the day; no row when there are none.
Statement dayHoursSql(const Key &key, const QDate &day);
// The number of maintenance rows of the key in the day's month.
Statement rowCountSql(const Key &key, const QDate &day);
// Writes the day's cell of the key's maintenance row: the hours, or empty
// for a null value.
Statement cellUpdateSql(const Key &key, const QDate &day, const QVariant &hours);
// The key's maintenance row of the day's month with the day's hours.
Statement rowInsertSql(const Key &key, const QDate &day, qint64 hours);
// The average-piecework prices of a month (see recalculateAveragePiecework).
Statement recalculationSql(int month, int year);

// Makes the day cell of the key's maintenance row agree with the records:
// their hours, or empty when none is left; creates the month's row when
// there are hours and no row. The caller holds the worker's month lock of
// the hours sheet inside its transaction.
void updateDayCell(const Key &key, const QDate &day, const QString &connection = QString::fromLatin1(kMainConnection));

// What the user reads when the record a change or delete is about has been
// deleted, or moved, on another workstation since the list showed it.
inline const QString kRecordGone =
    QStringLiteral("Запись не найдена: её удалили на другой рабочей станции. Список будет перечитан.");
inline const QString kRecordMoved = QStringLiteral(
    "Запись изменили на другой рабочей станции, пока было открыто это окно. Ничего не сохранено: откройте запись "
    "заново.");

// Writes a new record (no change) or a change of a record and brings the
// hours sheet in step: the cell of the record's key and, when a change moves
// the record to another worker, kind or group, the cell of the key it
// leaves. A change keeps the record's own day, whatever the list's date. One
// transaction under the hours sheet's protocol: a change first locks the
// record's row, then the months of its old and new worker on the record's
// day. Throws UserError (the record deleted or moved on another workstation
// since the list showed it, a lock that could not be had) or DbError;
// nothing is written then.
void save(const Record &r, const std::optional<Change> &change,
          const QString &connection = QString::fromLatin1(kMainConnection));

// Deletes record id wherever it stands now and recomputes its day cell
// (emptied when no hours are left; the row's other days and other keys' rows
// stay). One transaction. Throws UserError when the record is gone.
void remove(int id, const QString &connection = QString::fromLatin1(kMainConnection));

// Gives the month's average-piecework records the worker's average
// piecework earnings per hour of that month, with each record's own
// surcharges. Prices only: hours and the hours sheet stay as they are. One
// statement in one transaction; the number of records priced.
int recalculateAveragePiecework(int month, int year, const QString &connection = QString::fromLatin1(kMainConnection));

} // namespace MaintenanceWork
