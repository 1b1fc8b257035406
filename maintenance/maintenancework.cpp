/*
 * Validation, pricing, SQL statements and transactions for maintenance-work and average-piecework
 * records in accounts_dep.fatigue, together with the day cells of the hours sheet
 * (accounts_dep.h_tabel) that total their hours. save() and remove() check their input, then
 * inside one transaction lock the record's row with placeOf(), lock the workers' months through
 * HoursSheet, write the record and call updateDayCell(). updateDayCell() sums the key's hours for
 * the day and then updates the month row, inserts it, or leaves it alone. The statement builders
 * return SQL text with its parameter values, sharing the key-and-month filter kRowOfKey through
 * rowValues().
 */
#include "maintenancework.h"
#include "dberror.h"
#include "hourssheet.h"
#include "money.h"
#include "sqltext.h"

#include <algorithm>

namespace MaintenanceWork {
namespace {

// An unparsable price, e.g. an empty price on the chosen kind, becomes a UserError, so priceText()
// and amountText() never compute on a missing value.
Money number(const QString &text)
{
    const auto parsed = Money::parse(text.trimmed());
    if (!parsed)
        throw UserError(QStringLiteral("У выбранного вида работ нет цены за час."));
    return *parsed;
}

// The record's place as it is in the database now; nothing when it is gone.
// With forUpdate the row stays locked to the end of the transaction.
std::optional<Place> placeOf(int id, bool forUpdate, const QString &connection)
{
    Dataset row;
    row.setConnectionName(connection);
    row.setStatement(placeSql(id, forUpdate));
    row.open();
    if (row.isEmpty())
        return std::nullopt;
    // The key is rebuilt from the row's own columns: id_p is the worker, id_o the kind, id_nom the
    // group; the day is d_date.
    return Place{{row.intValue(QStringLiteral("id_p")), row.intValue(QStringLiteral("id_o")),
                  row.intValue(QStringLiteral("i_night")), row.value(QStringLiteral("id_nom")).toLongLong()},
                 row.value(QStringLiteral("d_date")).toDate()};
}

// Returns what Command::execute() returns, which the recalculation passes on as its count.
int run(const Statement &statement, const QString &connection)
{
    Command command(statement);
    command.setConnectionName(connection);
    return command.execute();
}

// Locks the record's row and says where it stands now: the place whose
// cells its change or delete recomputes, whatever the list showed. The row
// comes first, before any of the hours sheet's locks.
Place lockRecord(int id, const QString &connection)
{
    // Reads with "for update", so the row stays locked until the surrounding transaction ends and
    // no other workstation can move or delete it in the meantime.
    const std::optional<Place> now = placeOf(id, true, connection);
    if (!now)
        throw UserError(kRecordGone);
    return *now;
}

// The maintenance row of the key in the day's month.
const QString kRowOfKey = QStringLiteral(
    " where w_id=:w_id and i_type=:i_type and month=:month and year=:year and i_night=:i_night and id_nom=:id_nom");

// Binds every parameter named in kRowOfKey; the month and year come from the day, so any day of a
// month selects that month's single row.
QHash<QString, QVariant> rowValues(const Key &key, const QDate &day)
{
    return {{QStringLiteral("w_id"), key.workerId}, {QStringLiteral("i_type"), key.kind},
            {QStringLiteral("month"), day.month()},  {QStringLiteral("year"), day.year()},
            {QStringLiteral("i_night"), key.night},  {QStringLiteral("id_nom"), key.groupId}};
}

} // namespace

int checkHours(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        throw UserError(QStringLiteral("Нужно завести количество!"));
    // Anything but the digits 0 to 9, including a sign or a decimal point, is rejected with the
    // field named.
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        throw UserError(notWholeNumberMessage(QStringLiteral("Часы"), text));
    qsizetype zeros = 0;
    // Skips leading zeros but always keeps the last character: "007" leaves "7" and "000" leaves
    // "0".
    while (zeros + 1 < text.size() && text[zeros] == u'0')
        ++zeros;
    // More than three significant digits is treated as too many hours without parsing, so a long
    // entry such as "99999999999" gets the 24-hour message instead of overflowing toInt(), which
    // yields 0 on overflow.
    const int hours = text.size() - zeros > 3 ? kMaxHours + 1 : text.mid(zeros).toInt();
    // Zero, e.g. "0" or "00", counts as no quantity entered.
    if (hours < 1)
        throw UserError(QStringLiteral("Нужно завести количество!"));
    if (hours > kMaxHours)
        throw UserError(QStringLiteral("В поле «Часы» не более %1: столько часов в сутках.").arg(kMaxHours));
    return hours;
}

QString priceText(const QString &basePrice, bool holiday, bool night)
{
    // The day-off doubling comes before the night factor; a base "100" gives 200 on a day off and
    // then 240 at night.
    Money price = number(basePrice);
    if (holiday)
        price = price * Money(2);
    if (night)
        price = price * *Money::parse(u"1.2");
    return price.toGeneral();
}

QString amountText(int hours, const QString &price)
{
    // Eight hours at "240" gives "1920"; a price that cannot be parsed throws as in number().
    return (Money(hours) * number(price)).toGeneral();
}

QString listSql()
{
    return QStringLiteral(
        "select distinct vo.vid, p.fio, i.s_caption, (f.cnt*f.price) as summ,  f.*, case when f.i_holiday=0 then '' else "
        "'+' end as s_holiday, case when f.i_night=0 then '' else '+' end as s_night from accounts_dep.fatigue f, "
        "cmn_classifier.item i, accounts_dep.person p,accounts_dep.vid_oper vo, accounts_dep.oper o  where f.id_nom =i.id "
        "and p.id=f.id_p and vo.id = f.id_o and o.i_id >=7777 and o.vid >=7777 and f.d_date = :d_date order by p.fio, "
        "f.id");
}

Statement insertSql(const Record &r, const QString &price, int shift)
{
    return {QStringLiteral("INSERT INTO accounts_dep.fatigue(id_nom, id_o, id_p, d_date, i_mnth, i_year, i_smena, cnt, "
                           "price, i_holiday, i_night)VALUES(:id_nom, :id_o ,:id_p, :d_date, :i_mnth, :i_year, :i_smena, "
                           ":cnt, :price, :i_holiday, :i_night)"),
            {{QStringLiteral("id_nom"), r.key.groupId},
             {QStringLiteral("id_o"), r.key.kind},
             {QStringLiteral("id_p"), r.key.workerId},
             {QStringLiteral("d_date"), r.date},
             {QStringLiteral("i_mnth"), r.date.month()},
             {QStringLiteral("i_year"), r.date.year()},
             {QStringLiteral("i_smena"), shift},
             {QStringLiteral("cnt"), r.hours},
             {QStringLiteral("price"), price},
             {QStringLiteral("i_holiday"), r.holiday ? 1 : 0},
             {QStringLiteral("i_night"), r.key.night}}};
}

Statement updateSql(const Record &r, const QString &price, int id)
{
    return {QStringLiteral("UPDATE accounts_dep.fatigue SET id_nom=:id_nom, id_o=:id_o, id_p=:id_p, cnt=:cnt, "
                           "price=:price, i_holiday=:i_holiday, i_night=:i_night where id=:id"),
            {{QStringLiteral("id_nom"), r.key.groupId},
             {QStringLiteral("id_o"), r.key.kind},
             {QStringLiteral("id_p"), r.key.workerId},
             {QStringLiteral("cnt"), r.hours},
             {QStringLiteral("price"), price},
             {QStringLiteral("i_holiday"), r.holiday ? 1 : 0},
             {QStringLiteral("i_night"), r.key.night},
             {QStringLiteral("id"), id}}};
}

Statement placeSql(int id, bool forUpdate)
{
    return {QStringLiteral("select id_p, id_o, i_night, id_nom, d_date from accounts_dep.fatigue where id=:id")
                + (forUpdate ? QStringLiteral(" for update") : QString()),
            {{QStringLiteral("id"), id}}};
}

Statement deleteSql(int id)
{
    return {QStringLiteral("delete from accounts_dep.fatigue where id=:id"), {{QStringLiteral("id"), id}}};
}

// The date goes in as text, which to_date reads in the 'DD.MM.YYYY' form; when the key has no
// records that day the query returns no row.
Statement dayHoursSql(const Key &key, const QDate &day)
{
    return {QStringLiteral("select sum(f.cnt) as tim from accounts_dep.fatigue f where f.id_p =:id_p  and f.id_o=:id_o "
                           "and i_night=:i_night and id_nom=:id_nom and f.d_date =to_date(:d_date, 'DD.MM.YYYY') group by "
                           "f.id_p, f.d_date"),
            {{QStringLiteral("id_p"), key.workerId},
             {QStringLiteral("id_o"), key.kind},
             {QStringLiteral("i_night"), key.night},
             {QStringLiteral("id_nom"), key.groupId},
             {QStringLiteral("d_date"), SqlText::date(day)}}};
}

Statement rowCountSql(const Key &key, const QDate &day)
{
    return {QStringLiteral("select count(w_id) as cnt from accounts_dep.h_tabel") + kRowOfKey, rowValues(key, day)};
}

Statement cellUpdateSql(const Key &key, const QDate &day, const QVariant &hours)
{
    QHash<QString, QVariant> values = rowValues(key, day);
    values.insert(QStringLiteral("tim"), hours);
    // The day's column name is spliced into the SQL text from HoursSheet::dayColumn(), because a
    // column cannot be bound as a parameter; the hours and the key go in as parameters.
    return {QStringLiteral("update accounts_dep.h_tabel set ") + HoursSheet::dayColumn(day) + QStringLiteral("=:tim")
                + kRowOfKey,
            values};
}

Statement rowInsertSql(const Key &key, const QDate &day, qint64 hours)
{
    QHash<QString, QVariant> values = rowValues(key, day);
    values.insert(QStringLiteral("tim"), hours);
    return {QStringLiteral("insert into accounts_dep.h_tabel(i_type, w_id, month, year, ") + HoursSheet::dayColumn(day)
                + QStringLiteral(", i_night, id_nom) values(:i_type, :w_id, :month, :year, :tim, :i_night, :id_nom)"),
            values};
}

Statement recalculationSql(int month, int year)
{
    // date_from is the first of the month and date_to the first of the next, so for month 12
    // addMonths() carries the range into the next year.
    const QDate first(year, month, 1);
    return {QStringLiteral(
                "UPDATE accounts_dep.fatigue f SET price=coalesce((select case when coalesce(sum(s.time),0)::numeric(20,2)=0 "
                "then 0 else  coalesce(sum((s.kol_vo-s.brak)*(s.cena+s.cena*f.i_holiday+s.cena*f.i_night*0.2))/sum(time),0)"
                "::numeric(20,2) end as price  from accounts_dep.smena s, accounts_dep.person p where  s.data<:date_to and "
                "s.data>=:date_from and p.id=s.w_id and p.id=f.id_p group by p.id order by fio),0) where i_mnth = :i_mnth "
                "and i_year = :i_year and id_o =7778"),
            {{QStringLiteral("date_from"), first},
             {QStringLiteral("date_to"), first.addMonths(1)},
             {QStringLiteral("i_mnth"), month},
             {QStringLiteral("i_year"), year}}};
}

void updateDayCell(const Key &key, const QDate &day, const QString &connection)
{
    const int rows = selectValue(rowCountSql(key, day), connection).toInt();
    const QVariant hours = selectValue(dayHoursSql(key, day), connection);
    // A missing row, a NULL sum or a zero total all count as no hours.
    const bool any = hours.isValid() && !hours.isNull() && hours.toLongLong() != 0;

    Command write;
    write.setConnectionName(connection);
    // An existing row always has its cell written, which empties it when no hours are left; with
    // no row, a row is created only when there are hours, and nothing is written otherwise.
    if (rows != 0)
        write.setStatement(cellUpdateSql(key, day, any ? QVariant(hours.toLongLong()) : QVariant()));
    else if (any)
        write.setStatement(rowInsertSql(key, day, hours.toLongLong()));
    else
        return; // no row and nothing to record
    write.execute();
}
void save(const Record &r, const std::optional<Change> &change, const QString &connection)
{
    if (r.key.workerId == 0 || r.key.groupId == 0)
        throw UserError(QStringLiteral("Все поля должны быть заполнены!"));
    // Checks the hours again through their text form, so a Record built without the dialog is held
    // to the same 1 to 24 range.
    checkHours(QString::number(r.hours));
    const QString price = priceText(r.basePrice, r.holiday, r.key.night != 0);

    Transaction::run(
        [&] {
            if (change) {
                // The record's row is locked before the hours sheet's month locks, matching the
                // order remove() uses.
                const Place old = lockRecord(change->id, connection);
                // Moved on another workstation since the list showed it: the
                // user changed a record that is no longer there.
                if (!(old == change->seen))
                    throw UserError(kRecordMoved);
                // A change keeps the record's day; its worker may move.
                HoursSheet::lockWorkerMonths({{old.key.workerId, old.day}, {r.key.workerId, old.day}}, connection);
                run(updateSql(r, price, change->id), connection);
                // The update leaves d_date as it is, so both cells are recomputed on the record's
                // old day, not the list's date.
                updateDayCell(r.key, old.day, connection);
                // When the worker, kind, night flag or group changed, the cell the record left
                // also loses its hours; with an unchanged key one recompute covers both.
                if (!(old.key == r.key))
                    updateDayCell(old.key, old.day, connection);
            } else {
                HoursSheet::lockWorkerMonths({{r.key.workerId, r.date}}, connection);
                run(insertSql(r, price), connection);
                updateDayCell(r.key, r.date, connection);
            }
        },
        connection);
}

void remove(int id, const QString &connection)
{
    Transaction::run(
        [&] {
            const Place place = lockRecord(id, connection);
            // The month is locked by where the record stands now, read under the row lock, not by
            // what the list showed.
            HoursSheet::lockWorkerMonths({{place.key.workerId, place.day}}, connection);
            run(deleteSql(id), connection);
            // After the delete the day's sum no longer counts this record; the cell is emptied
            // when nothing is left, and the row itself stays.
            updateDayCell(place.key, place.day, connection);
        },
        connection);
}

int recalculateAveragePiecework(int month, int year, const QString &connection)
{
    // The UPDATE runs inside Transaction::run, and the affected-row count from run() is returned.
    return Transaction::run([&] { return run(recalculationSql(month, year), connection); }, connection);
}

} // namespace MaintenanceWork
