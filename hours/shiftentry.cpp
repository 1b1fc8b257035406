#include "shiftentry.h"
#include "dberror.h"
#include "hourssheet.h"
#include "money.h"
#include "sqltext.h"
#include "unitprice.h"

#include <algorithm>
#include <utility>

namespace ShiftEntry {
namespace {

QString typed(const QString &text)
{
    return text.trimmed();
}

bool allDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether a string of digits is at most max.
bool atMost(const QString &digits, qint64 max)
{
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == u'0')
        ++i;
    const QString significant = digits.mid(i);
    if (significant.size() > 18)
        return false;
    return significant.toLongLong() <= max;
}

void checkField(const QString &text, const QString &title, qint64 max, bool mayBeEmpty)
{
    if (text.isEmpty() && mayBeEmpty)
        return;
    if (!allDigits(text))
        throw UserError(notWholeNumberMessage(title, text));
    if (!atMost(text, max))
        throw UserError(QStringLiteral("Слишком большое число в поле «%1»: не более %2.").arg(title).arg(max));
}

// The position's worker, operation, product, day and shift: what the
// duplicate rule compares (with the colour) and what every write sets.
const QString kSameAs = QStringLiteral(
    " where w_id=:w_id and o_id=:o_id and i_id=:i_id and data=to_date(:data, 'DD.MM.YYYY') and smena=:smena");

QHash<QString, QVariant> keyValues(const Position &p)
{
    return {{QStringLiteral("w_id"), p.workerId},
            {QStringLiteral("o_id"), p.operationId},
            {QStringLiteral("i_id"), p.productId},
            {QStringLiteral("data"), SqlText::date(p.date)},
            {QStringLiteral("smena"), p.shift},
            {QStringLiteral("color"), p.colour}};
}

// Everything a write sets. The typed numbers go as the texts checked, the
// server reads them into their columns; the price rounded as it is stored;
// the day of the change as a date.
QHash<QString, QVariant> writtenValues(const Position &p, const QDate &today)
{
    QHash<QString, QVariant> values = keyValues(p);
    values.insert(QStringLiteral("cena"), UnitPrice::priceText(p.unitPrice));
    values.insert(QStringLiteral("kol_vo"), typed(p.quantity));
    values.insert(QStringLiteral("brak"), typed(p.defects));
    values.insert(QStringLiteral("time"), typed(p.hours));
    values.insert(QStringLiteral("vvod"), today);
    return values;
}

} // namespace

bool needsColour(const QString &operationText)
{
    return operationText.toUpper().contains(kPaintKeyword);
}

int checkNumbers(const QString &quantity, const QString &defects, const QString &hours, const QString &colour)
{
    // kol_vo is numeric and holds any whole number; a million pieces in one
    // position is far beyond a shift's output.
    checkField(typed(quantity), QStringLiteral("Кол-во"), kMaxQuantity, false);
    checkField(typed(defects), QStringLiteral("Брак"), 32767, false); // smallint
    // A position's hours are part of one day.
    checkField(typed(hours), QStringLiteral("Время"), kMaxHours, false);
    const QString c = typed(colour);
    checkField(c, QStringLiteral("Цвет"), 2147483647, true); // integer
    return c.isEmpty() ? 0 : c.toInt();
}

namespace {

// "12345678.9" as "12 345 678,90": whole roubles in groups of three, kopecks
// after the comma.
QString roubles(const Money &amount)
{
    QString text = amount.toFixed(2, QLatin1Char(','));
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const qsizetype firstDigit = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype at = comma - 3; at > firstDigit; at -= 3)
        text.insert(at, QLatin1Char(' '));
    return text;
}

} // namespace

void checkAmount(const QString &quantity, double unitPrice)
{
    const std::optional<Money> pieces = Money::parse(typed(quantity));
    const std::optional<Money> price = Money::parse(UnitPrice::priceText(unitPrice));
    if (!pieces || !price)
        return; // not numbers: checkNumbers says so
    const Money amount = *pieces * *price;
    if (amount.compare(Money(kMaxAmount)) > 0)
        throw UserError(QStringLiteral("Сумма позиции %1 р. (кол-во × цена) превышает %2 р.: проверьте "
                                       "количество и цену. Позиция не записана.")
                            .arg(roubles(amount), roubles(Money(kMaxAmount)).chopped(3)));
}

Statement duplicateSql(const Position &p, int exceptId)
{
    Statement count{QStringLiteral("select count(id) as cnt from accounts_dep.SMENA") + kSameAs, keyValues(p)};
    if (exceptId > 0) {
        count.sql += QStringLiteral(" and id<>:id");
        count.params.insert(QStringLiteral("id"), exceptId);
    }
    count.sql += QStringLiteral(" and color=:color");
    return count;
}

Statement insertSql(const Position &p, const QDate &today)
{
    return {QStringLiteral("insert into accounts_dep.SMENA(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, "
                           "vvod,ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values(:w_id, "
                           ":i_id, :o_id, :cena,:kol_vo, :brak, to_date(:data, 'DD.MM.YYYY HH24:MI:SS'), :smena, :color, "
                           ":time, :vvod, 'no', 0, 0, 0, 0, 0, 0)"),
            writtenValues(p, today)};
}

Statement updateSql(const Position &p, int id, const QDate &today)
{
    QHash<QString, QVariant> values = writtenValues(p, today);
    values.insert(QStringLiteral("id"), id);
    return {QStringLiteral("update accounts_dep.SMENA set w_id=:w_id, i_id=:i_id, o_id=:o_id, cena=:cena, "
                           "kol_vo=:kol_vo, brak=:brak, data=to_date(:data, 'DD.MM.YYYY'), smena=:smena, color=:color, "
                           "time=:time, vvod=:vvod, prize=0, id_doc=0, id_doc_item=0, f_gds_qty_use=0, id_gds_use=0, "
                           "id_cons_use=0 where id=:id"),
            values};
}

Statement lockedPlaceSql(int id)
{
    return {QStringLiteral("select w_id, smena, data from accounts_dep.smena where id=:id for update"),
            {{QStringLiteral("id"), id}}};
}

Statement deleteSql(int id)
{
    return {QStringLiteral("delete from accounts_dep.smena where id=:id returning w_id, smena, data"),
            {{QStringLiteral("id"), id}}};
}

namespace {

// The row's place as a statement returned it (select ... for update, delete
// ... returning): worker, shift, day.
std::optional<Place> placeOf(const Statement &statement, const QString &connection)
{
    Dataset row;
    row.setConnectionName(connection);
    row.setStatement(statement);
    row.open();
    if (row.isEmpty())
        return std::nullopt;
    return Place{row.intValue(QStringLiteral("w_id")), row.intValue(QStringLiteral("smena")),
                 row.value(QStringLiteral("data")).toDate()};
}

// One run of a save inside its transaction.
Outcome saveInTransaction(const Position &p, std::optional<int> changeId, const QDate &today, const QString &connection)
{
    const Place here{p.workerId, p.shift, p.date};

    // Where the changed row stands now: another workstation may have moved
    // it since this dialog read it. The row lock keeps it there until the
    // commit; the worker-month locks come after it, in their own order.
    std::optional<Place> old;
    if (changeId) {
        old = placeOf(lockedPlaceSql(*changeId), connection);
        if (!old)
            throw UserError(kVanishedMessage);
    }
    const bool moves = old && !(*old == here);

    QVector<HoursSheet::WorkerMonth> months{{p.workerId, p.date}};
    if (moves)
        months.append({old->workerId, old->date});
    HoursSheet::lockWorkerMonths(months, connection);

    // Another copy may have saved the same position since the user's check.
    if (selectValue(duplicateSql(p, changeId.value_or(0)), connection).toInt() > 0)
        return Outcome::Duplicate;

    Command write(changeId ? updateSql(p, *changeId, today) : insertSql(p, today));
    write.setConnectionName(connection);
    if (write.execute() == 0 && changeId)
        throw UserError(kVanishedMessage);

    HoursSheet::updateDayCell(p.workerId, p.shift, p.date, connection);
    if (moves)
        HoursSheet::updateDayCell(old->workerId, old->shift, old->date, connection);
    return Outcome::Saved;
}

// One run of a delete inside its transaction.
std::optional<Place> removeInTransaction(int id, const QString &connection)
{
    // The delete itself says where the row stood; a change of it on another
    // workstation either committed before (then this is its new place) or
    // waits for this transaction.
    const std::optional<Place> place = placeOf(deleteSql(id), connection);
    if (!place)
        return std::nullopt; // nothing to do
    HoursSheet::lockWorkerMonths({{place->workerId, place->date}}, connection);
    HoursSheet::updateDayCell(place->workerId, place->shift, place->date, connection);
    return place;
}

} // namespace

Outcome save(const Position &p, std::optional<int> changeId, const QDate &today, const QString &connection)
{
    // Nothing typed reaches the statement unchecked.
    checkNumbers(p.quantity, p.defects, p.hours, QString::number(p.colour));
    checkAmount(p.quantity, p.unitPrice);
    return Transaction::run([&] { return saveInTransaction(p, changeId, today, connection); }, connection);
}

std::optional<Place> remove(int id, const QString &connection)
{
    return Transaction::run([&] { return removeInTransaction(id, connection); }, connection);
}

} // namespace ShiftEntry
