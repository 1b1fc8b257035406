/*
 * Builds the parameterised statements of the reference books: nomenclature groups, kinds of
 * operation, products, operations and price records. Each Statement carries its SQL and a map of
 * named values that callers run through Dataset or Command. Beyond single statements,
 * deleteProduct removes a product's operations, positions and row in one transaction, and keeps
 * the hours sheet's locking order while recomputing the affected day cells. exportOperations
 * writes the operation list to a spreadsheet. runDelete turns foreign-key refusals into a
 * UserError with a readable text.
 */
#include "catalog.h"
#include "dataset.h"
#include "dberror.h"
#include "excelwriter.h"
#include "hourssheet.h"
#include "periodreports.h"
#include "money.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace Catalog {
namespace {

// A duplicate count leaves out the row being changed (id > 0).
Statement excludingId(Statement count, int id)
{
    // For a new row (id 0) the count covers every row. When renaming row 7, " and id<>:id" is
    // appended, so row 7's own current name does not count as a duplicate.
    if (id > 0) {
        count.sql += QStringLiteral(" and id<>:id");
        count.params.insert(QStringLiteral("id"), id);
    }
    return count;
}

} // namespace

// ---- Nomenclature groups ---------------------------------------------------

QString groupListSql()
{
    // s_excl shows 'V' for an excluded group and an empty text otherwise.
    return QStringLiteral("select *, case when b_excluded=1  then 'V' else '' end as s_excl from cmn_classifier.item "
                          "where id_level=2 order by s_caption");
}

// Positions are compared by their integer product id, so that the index of
// a product's positions serves the count.
QString groupUsageSql()
{
    // All three counts come back in one row. Each subquery has its own placeholder, so the caller
    // binds the same group id three times.
    return QStringLiteral(
        "select (select count(gds.*) cnt_gds from cmn_gds_and_srv.gds_and_srv gds where gds.id_class_item = :id_nom3), "
        "(select count(f.*) cnt_f from accounts_dep.fatigue f where f.id_nom = :id_nom1), "
        "(select count(s.*) cnt_s from accounts_dep.smena s,cmn_gds_and_srv.gds_and_srv gds where s.i_id = "
        "gds.id::integer and gds.id_class_item = :id_nom2)");
}

Statement insertGroupSql(const QString &name, bool excluded)
{
    return {QStringLiteral("INSERT INTO cmn_classifier.item(s_caption, b_excluded) VALUES(:s_caption, :b_excluded)"),
            {{QStringLiteral("s_caption"), name}, {QStringLiteral("b_excluded"), excluded ? 1 : 0}}};
}

Statement updateGroupSql(int id, const QString &name, bool excluded)
{
    return {QStringLiteral("UPDATE cmn_classifier.item SET s_caption=:s_caption, b_excluded=:b_excluded where id=:id"),
            {{QStringLiteral("s_caption"), name}, {QStringLiteral("b_excluded"), excluded ? 1 : 0}, {QStringLiteral("id"), id}}};
}

Statement deleteGroupSql(int id)
{
    return {QStringLiteral("DELETE FROM cmn_classifier.item WHERE id=:id"), {{QStringLiteral("id"), id}}};
}

QString productGroupsSql()
{
    // Only groups that are not excluded are offered for a product. A product whose group was
    // excluded therefore finds no match in the list read from this.
    return QStringLiteral("select * from cmn_classifier.item where id_level=2 and b_excluded=0 order by s_caption");
}

// ---- Kinds of operation ----------------------------------------------------

bool isHourlyKind(int id)
{
    // These two kinds are refused by the delete in the kind list whatever their use.
    return id == kMaintenanceKind || id == kAveragePieceworkKind;
}

Statement kindDuplicateSql(const QString &name, int id)
{
    // Both sides are upper-cased, so "Сварка" and "СВАРКА" count as the same kind.
    return excludingId({QStringLiteral("select count(*) as cnt from accounts_dep.vid_oper where upper(vid)=:vid"),
                        {{QStringLiteral("vid"), name.toUpper()}}},
                       id);
}

Statement insertKindSql(const QString &name)
{
    return {QStringLiteral("insert into accounts_dep.vid_oper(vid) values(:vid)"), {{QStringLiteral("vid"), name}}};
}

Statement updateKindSql(int id, const QString &name)
{
    return {QStringLiteral("update accounts_dep.vid_oper set vid=:vid where id=:id"),
            {{QStringLiteral("vid"), name}, {QStringLiteral("id"), id}}};
}

Statement deleteKindSql(int id)
{
    return {QStringLiteral("delete from accounts_dep.vid_oper where id=:id"), {{QStringLiteral("id"), id}}};
}

Statement kindUsageSql(int id)
{
    return {QStringLiteral("select count(*) as cnt from accounts_dep.oper where vid=:vid"), {{QStringLiteral("vid"), id}}};
}

QString kindFilter(const QString &typed)
{
    // An empty search text gives an empty filter. Any other text becomes a LIKE filter on vid.
    return typed.isEmpty() ? QString() : Dataset::likeFilter(QStringLiteral("vid"), typed);
}

// ---- Products ----------------------------------------------------------------

Statement productDuplicateSql(const QString &mark, int id)
{
    // Marks are compared case-insensitively, like kinds, and the product being changed is left out
    // by its id.
    return excludingId({QStringLiteral("select count(*) as cnt from accounts_dep.izdel where upper(marka)=:marka"),
                        {{QStringLiteral("marka"), mark.toUpper()}}},
                       id);
}

Statement insertProductSql(const QString &mark, const QString &massa, int groupId)
{
    // s_description and id_msm_bs are written as fixed values. updateProductSql writes the same
    // values, so a change also resets them.
    return {QStringLiteral("INSERT INTO cmn_gds_and_srv.gds_and_srv(s_caption, s_description, id_msm_bs, massa, "
                           "id_class_item)VALUES(:s_caption, '', 6, :massa,:id_class_item)"),
            {{QStringLiteral("s_caption"), mark}, {QStringLiteral("massa"), massa}, {QStringLiteral("id_class_item"), groupId}}};
}

Statement updateProductSql(int id, const QString &mark, const QString &massa, int groupId)
{
    return {QStringLiteral("UPDATE cmn_gds_and_srv.gds_and_srv SET s_caption=:s_caption, s_description='', id_msm_bs=6, "
                           "massa=:massa, id_class_item=:id_class_item where id=:id"),
            {{QStringLiteral("s_caption"), mark},
             {QStringLiteral("massa"), massa},
             {QStringLiteral("id_class_item"), groupId},
             {QStringLiteral("id"), id}}};
}

QString productFilter(const QString &typed)
{
    return typed.isEmpty() ? QString() : Dataset::likeFilter(QStringLiteral("marka"), typed);
}

QString groupFilter(const QString &typed)
{
    return typed.isEmpty() ? QString() : Dataset::likeFilter(QStringLiteral("s_caption"), typed);
}

QString massaText(const QString &typed)
{
    // The number is 1 to 22 digits, optionally followed by "." and any digits. There is no sign,
    // no comma and no leading point.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,22}(\\.[0-9]*)?$"));
    const QString t = typed.trimmed();
    if (!number.match(t).hasMatch())
        return {};
    // A trailing point is cut: " 12. " gives "12", "12.5" stays "12.5", "1,5" and "" give an empty
    // string.
    return t.endsWith(QLatin1Char('.')) ? t.chopped(1) : t;
}

QDate productCutoff(const QDate &today)
{
    const int m = today.month() == 1 ? 13 : today.month();
    return QDate(2000, m - 1, 1);
}

Statement deleteProductOperationsSql(int productId)
{
    return {QStringLiteral("delete from accounts_dep.oper o where o.i_id =:id"), {{QStringLiteral("id"), productId}}};
}

Statement lockProductPositionsSql(int productId, bool wait)
{
    // "for update" locks the rows to the end of the transaction. With nowait a row already locked
    // elsewhere fails at once (55P03) instead of waiting.
    return {QStringLiteral("select id, w_id, data from accounts_dep.smena where i_id=:id for update")
                + (wait ? QString() : QStringLiteral(" nowait")),
            {{QStringLiteral("id"), productId}}};
}

Statement deleteProductPositionsSql(const QList<int> &positionIds)
{
    QStringList ids;
    for (int id : positionIds)
        ids << QString::number(id);
    // All ids travel as one array literal, e.g. "{3,8,15}", cast to integer[], so any number of
    // positions binds a single parameter. The returned columns are read by index: w_id, smena,
    // data.
    return {QStringLiteral("delete from accounts_dep.smena s where s.id = any(:ids::integer[]) returning s.w_id, s.smena, "
                           "s.data"),
            {{QStringLiteral("ids"), QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}')}}};
}

Statement deleteProductSql(int productId)
{
    return {QStringLiteral("delete from cmn_gds_and_srv.gds_and_srv  where id=:id"), {{QStringLiteral("id"), productId}}};
}

ProductUse productUse(int productId, const QDate &today)
{
    // Only positions dated on or after productCutoff(today) are counted, while operations are
    // counted over all time.
    Dataset positions(QStringLiteral("select count(*) as cnt from accounts_dep.smena s where s.i_id =:id_ii and "
                                     "s.\"data\">=:dt"));
    positions.setParam(QStringLiteral("id_ii"), productId);
    positions.setParam(QStringLiteral("dt"), productCutoff(today));
    positions.open();
    Dataset operations(QStringLiteral("select count(*) as cnt from accounts_dep.oper o where o.i_id =:id_ii"));
    operations.setParam(QStringLiteral("id_ii"), productId);
    operations.open();
    // The pair is operations first, positions second.
    return {operations.intValue(QStringLiteral("cnt")), positions.intValue(QStringLiteral("cnt"))};
}

namespace {

// A position of the product as its locking read returned it.
struct LockedPosition {
    int id = 0;
    // month is filled only when both w_id and data are present. Other positions are deleted but
    // lock no month.
    std::optional<HoursSheet::WorkerMonth> month; // none without a worker or a day
};

// The product's positions, locked to the end of the transaction.
QVector<LockedPosition> lockPositions(int productId, bool wait, const QString &connection)
{
    Dataset rows;
    rows.setConnectionName(connection);
    rows.setStatement(lockProductPositionsSql(productId, wait));
    // closeAtExit closes the dataset whether the loop returns or a read throws.
    const auto closer = closeAtExit(rows);
    rows.open();
    QVector<LockedPosition> out;
    for (int row = 0; row < rows.recordCount(); ++row) {
        // Columns are read by position in the order the lock statement selects them: id, w_id,
        // data.
        LockedPosition p{rows.valueAt(row, 0).toInt(), std::nullopt};
        if (!rows.valueAt(row, 1).isNull() && !rows.valueAt(row, 2).isNull())
            p.month = HoursSheet::WorkerMonth{rows.valueAt(row, 1).toInt(), rows.valueAt(row, 2).toDate()};
        out.append(p);
    }
    return out;
}

std::pair<int, int> lockKey(const HoursSheet::WorkerMonth &m)
{
    // The key is the worker plus a month key, so positions of the same worker and month collapse
    // into one entry of held.
    return {m.workerId, HoursSheet::monthKey(m.day.year(), m.day.month())};
}

// The product's positions changed under the delete in a way its locks do not
// cover: the delete starts over (Transaction::run).
[[noreturn]] void startOver(const QString &statement)
{
    throw DbError(QStringLiteral("Позиции изделия изменились во время удаления."), statement, QStringLiteral("40001"));
}

// Deletes every position of the product and recomputes the hours-sheet cells
// they leave, under the hours sheet's protocol.
void deletePositions(int productId, const QString &connection)
{
    // Rows first: a position that another workstation is changing is waited
    // for here, while this delete holds none of the hours sheet's locks, so
    // that workstation finishes and never waits for this one.
    const QVector<LockedPosition> locked = lockPositions(productId, true, connection);

    // Then the months of every worker whose cells the delete recomputes, in
    // one sorted pass.
    QVector<HoursSheet::WorkerMonth> months;
    QSet<std::pair<int, int>> held;
    for (const LockedPosition &p : locked) {
        if (p.month) {
            months.append(*p.month);
            held.insert(lockKey(*p.month));
        }
    }
    // All the months are locked in one call, after the rows are locked and before anything is
    // deleted.
    HoursSheet::lockWorkerMonths(months, connection);

    // Positions saved while this delete waited for the months: read again,
    // now without waiting for any row, since this delete holds the months
    // and a workstation holding such a row may be waiting for one of them.
    // A position held elsewhere, or of a month outside the pass, starts the
    // delete over, so that its next pass takes that month too.
    QVector<LockedPosition> all;
    try {
        all = lockPositions(productId, false, connection);
    } catch (const DbError &e) {
        if (e.sqlState() == QLatin1String("55P03")) // lock_not_available
            startOver(e.statement());
        // Errors other than the lock timeout pass on unchanged.
        throw;
    }
    QList<int> ids;
    for (const LockedPosition &p : all) {
        // A position of a month not locked in the pass above would be recomputed without its lock,
        // so the delete starts over instead.
        if (p.month && !held.contains(lockKey(*p.month)))
            startOver(lockProductPositionsSql(productId, false).sql);
        ids.append(p.id);
    }
    // When no position is left, there is nothing to delete or recompute.
    if (ids.isEmpty())
        return;

    // What was really deleted decides which cells to recompute.
    Dataset deleted;
    deleted.setConnectionName(connection);
    deleted.setStatement(deleteProductPositionsSql(ids));
    deleted.open();
    struct Cell {
        int worker, shift;
        QDate day;
        bool operator<(const Cell &o) const { return std::tie(worker, day, shift) < std::tie(o.worker, o.day, o.shift); }
        bool operator==(const Cell &o) const { return worker == o.worker && shift == o.shift && day == o.day; }
    };
    QVector<Cell> cells;
    for (int row = 0; row < deleted.recordCount(); ++row) {
        // Rows without a worker or a day name no cell and are skipped.
        if (deleted.valueAt(row, 0).isNull() || deleted.valueAt(row, 2).isNull())
            continue;
        cells.append({deleted.valueAt(row, 0).toInt(), deleted.valueAt(row, 1).toInt(), deleted.valueAt(row, 2).toDate()});
    }
    deleted.close();
    std::sort(cells.begin(), cells.end());
    // Sorting by worker, day and shift and then dropping equals recomputes each cell once. For
    // example, three deleted positions of worker 5 in one shift of one day give a single
    // updateDayCell.
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (const Cell &c : cells)
        HoursSheet::updateDayCell(c.worker, c.shift, c.day, connection);
}

// A statement of the delete on its connection.
void execute(const Statement &statement, const QString &connection)
{
    Command command(statement);
    command.setConnectionName(connection);
    command.execute();
}

} // namespace

void deleteProduct(int productId, const ProductDelete &what, const QString &connection)
{
    // When nothing is chosen, no transaction is opened.
    if (!what.operations && !what.positions && !what.product)
        return;
    // The body may run more than once when the delete starts over, so every step rereads what it
    // needs. The product row goes last, after its operations and positions that refer to it by
    // i_id.
    Transaction::run(
        [&] {
            if (what.operations)
                execute(deleteProductOperationsSql(productId), connection);
            if (what.positions)
                deletePositions(productId, connection);
            if (what.product)
                execute(deleteProductSql(productId), connection);
        },
        connection);
}

// ---- Operations ----------------------------------------------------------------

QString allOperationsSql()
{
    // The left join keeps operations without price records. These get norma 0 and a null cena,
    // while cena is the lowest price among the records.
    return QStringLiteral(
        "select izdel.MARKA, vid_oper.VID, oper.NAIMEN, izdel.nom as s_caption, (CASE oper.naimen WHEN 0 THEN "
        "'Готовая продукция' ELSE 'Заготовки' END) as nmn, count(norm.o_id) norma, min(norm.price)::numeric cena, "
        "oper.id, oper.i_id, oper.VID as oper_vid from accounts_dep.OPER join accounts_dep.IZDEL on OPER.i_id=IZDEL.id "
        "join accounts_dep.VID_OPER on oper.vid=vid_oper.id left join accounts_dep.norm on norm.o_id=oper.id "
        "group by izdel.MARKA, vid_oper.VID, oper.NAIMEN, oper.id, oper.i_id, oper.VID, izdel.nom "
        "order by izdel.marka, vid_oper.vid, oper.naimen");
}

Statement operationDuplicateSql(int kind, int stage, int product, int id)
{
    const QHash<QString, QVariant> values{
        {QStringLiteral("vid"), kind}, {QStringLiteral("naimen"), stage}, {QStringLiteral("i_id"), product}};
    // Both branches count operations of the same kind, stage and product. For an existing
    // operation its own row is left out.
    if (id > 0)
        return excludingId({QStringLiteral("select count(*) as cnt from accounts_dep.OPER where vid=:vid and "
                                           "naimen=:naimen and i_id=:i_id"),
                            values},
                           id);
    return {QStringLiteral("select count(ID) as cnt from accounts_dep.OPER where vid=:vid and naimen=:naimen and i_id=:i_id"),
            values};
}

Statement insertOperationSql(int kind, int stage, int product)
{
    // A new operation starts with cena_new 0. The returned id is its new key.
    return {QStringLiteral("insert into accounts_dep.oper(vid, naimen, i_id, cena_new)values (:vid, :naimen, :i_id, 0) "
                           "returning id"),
            {{QStringLiteral("vid"), kind}, {QStringLiteral("naimen"), stage}, {QStringLiteral("i_id"), product}}};
}

Statement updateOperationSql(int id, int kind, int stage, int product)
{
    return {QStringLiteral("update accounts_dep.oper set vid=:vid, naimen=:naimen,  i_id=:i_id where id=:id"),
            {{QStringLiteral("vid"), kind},
             {QStringLiteral("naimen"), stage},
             {QStringLiteral("i_id"), product},
             {QStringLiteral("id"), id}}};
}

QString operationExportSql()
{
    return QStringLiteral(
        "select izdel.MARKA, vid_oper.VID, oper.NAIMEN,(SELECT (CASE naimen WHEN 0 THEN 'Готовая продукция' ELSE "
        "'Заготовки' END)) as nmn, oper.CENA_new as cena, oper.id, oper.i_id,  oper.VID as oper_vid from "
        "accounts_dep.OPER,accounts_dep.IZDEL,accounts_dep.VID_OPER where OPER.i_id=IZDEL.id  and "
        "oper.vid=vid_oper.id order by izdel.marka, vid_oper.vid, oper.naimen");
}

Statement operationPositionsSql(int id)
{
    return {QStringLiteral("select count(*) from accounts_dep.smena where o_id=:o_id"), {{QStringLiteral("o_id"), id}}};
}

// ---- Price records -------------------------------------------------------------

namespace {

QHash<QString, QVariant> normValues(int operationId, const QVariant &norma, const QString &price, const QVariant &prize)
{
    return {{QStringLiteral("o_id"), operationId},
            {QStringLiteral("norma"), norma},
            {QStringLiteral("price"), price},
            {QStringLiteral("prize"), prize}};
}

} // namespace

Statement insertNormSql(int operationId, const QVariant &norma, const QString &price, const QVariant &prize)
{
    return {QStringLiteral("insert into accounts_dep.norm(o_id, norma, price, prize) values(:o_id, :norma, :price, "
                           ":prize) returning id"),
            normValues(operationId, norma, price, prize)};
}

Statement updateNormSql(int id, int operationId, const QVariant &norma, const QString &price, const QVariant &prize)
{
    QHash<QString, QVariant> values = normValues(operationId, norma, price, prize);
    values.insert(QStringLiteral("id"), id);
    // The update also matches o_id, so a price record is only changed under the operation it
    // belongs to.
    return {QStringLiteral("update accounts_dep.norm set norma=:norma, price=:price, prize=:prize where id=:id and "
                           "o_id=:o_id"),
            values};
}

Statement deleteNormSql(int id)
{
    return {QStringLiteral("delete from accounts_dep.norm where id=:id"), {{QStringLiteral("id"), id}}};
}

bool exportOperations(Dataset &XLS_Rep, ExcelWriter &writer, const std::function<void(const QString &)> &setCaption)
{
    // The dataset is closed before its SQL is replaced, and closeAtExit closes it again on every
    // return, including a failed openExport.
    XLS_Rep.close();
    XLS_Rep.setSql(operationExportSql());
    const auto closer = closeAtExit(XLS_Rep);
    XLS_Rep.open();
    if (!openExport(writer, WhileFilling::AsItIs))
        return false;
    const int total = XLS_Rep.recordCount();
    if (setCaption)
        setCaption(PeriodReports::progressCaption(0, total));

    const QStringList heading = {QStringLiteral("Марка"), QStringLiteral("Операция"), QStringLiteral("Цена"),
                                 QStringLiteral("Вид")};
    // Row 1 holds the headings, and data starts in row 2.
    for (int c = 0; c < heading.size(); ++c)
        writer.WriteCell(1, c + 1, 1, heading[c], false, false, false);

    const int marka = XLS_Rep.fieldIndex(QStringLiteral("marka"));
    const int vid = XLS_Rep.fieldIndex(QStringLiteral("vid"));
    const int naimen = XLS_Rep.fieldIndex(QStringLiteral("naimen"));
    const int cena = XLS_Rep.fieldIndex(QStringLiteral("cena"));
    const QChar point = QLocale().decimalPoint().at(0);
    // The caption is a progress sign, not a counter: a few hundred updates
    // are enough for any list.
    const int step = std::max(1, total / 200);
    for (int i = 0; i < total; ++i) {
        const int row = i + 2;
        const QVariant price = XLS_Rep.valueAt(i, cena);
        // A missing or unreadable price is written as the default Money value.
        const Money number = price.isNull() ? Money()
                                                     : Money::parse(price.toString()).value_or(Money());
        writer.WriteCell(1, 1, row, XLS_Rep.valueAt(i, marka).toString(), false, false, false);
        writer.WriteCell(1, 2, row, XLS_Rep.valueAt(i, vid).toString(), false, false, false);
        writer.WriteCell(1, 3, row, number.toGeneral(point), false, false, false);
        writer.WriteCell(1, 4, row,
                         XLS_Rep.valueAt(i, naimen).toInt() == 0 ? QStringLiteral("Готовая продукция")
                                                                  : QStringLiteral("Заготовки"),
                         false, false, false);
        // The last row always updates the caption, so the count ends at total even when total is
        // not a multiple of step.
        if (setCaption && ((i + 1) % step == 0 || i + 1 == total))
            setCaption(PeriodReports::progressCaption(i + 1, total));
    }
    // The result is false when the writer reports -1 on showing the workbook.
    return writer.SetVisible(true) != -1;
}

// ---- Deletes the database refuses ------------------------------------------------

void runDelete(const Statement &statement, const QString &inUse)
{
    try {
        // A temporary Command runs on the default connection.
        Command(statement).execute();
    } catch (const DbError &e) {
        // foreign_key_violation, restrict_violation
        if (e.sqlState() == QLatin1String("23503") || e.sqlState() == QLatin1String("23001"))
            throw UserError(inUse);
        // Any other database error passes on unchanged.
        throw;
    }
}

} // namespace Catalog
