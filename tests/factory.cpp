/*
 * Writes test fixtures straight into the database by formatting SQL insert statements from the
 * arguments and running them on a test database held by reference, which must outlive the factory.
 * Every builder sends its main row through insert, which returns the new row's id so callers can
 * chain it into later builders: group, then product, then operation, then position. Text goes
 * through quoted, and numbers and dates through the SqlText helpers, before being spliced in.
 * operation adds its price rows only after its own id is known, and hoursCell reads one day cell
 * of the hours sheet back.
 */
#include "factory.h"
#include "sqltext.h"

using SqlText::quoted;

// Appending " returning id" makes one statement both insert and yield the generated key, so sql
// must be a single insert with no returning clause of its own; a result that is null or not a
// number becomes 0 through toInt.
int Factory::insert(const QString &sql)
{
    return m_db.value(sql + QStringLiteral(" returning id")).toInt();
}

int Factory::group(const QString &caption)
{
    return insert(QStringLiteral("insert into cmn_classifier.item(s_caption, b_excluded) values(%1, 0)").arg(quoted(caption)));
}

int Factory::kind(const QString &name)
{
    return insert(QStringLiteral("insert into accounts_dep.vid_oper(vid) values(%1)").arg(quoted(name)));
}

int Factory::product(const QString &mark, int groupId, double massa)
{
    // The two-argument arg fills %1 and %2 in one pass, and the next arg fills %3. The unit id is
    // fixed at 6 and the description is left empty.
    return insert(QStringLiteral("insert into cmn_gds_and_srv.gds_and_srv(s_caption, s_description, id_msm_bs, massa, "
                                 "id_class_item) values(%1, '', 6, %2, %3)")
                      .arg(quoted(mark), SqlText::number(massa))
                      .arg(groupId));
}

int Factory::operation(int productId, int kindId, int stage, const QList<double> &prices)
{
    // The arg chain fills vid, naimen and i_id in that order, so kindId goes to %1, stage to %2
    // and productId to %3; cena_new starts at 0.
    const int id = insert(QStringLiteral("insert into accounts_dep.oper(vid, naimen, i_id, cena_new) values(%1, %2, %3, 0)")
                              .arg(kindId)
                              .arg(stage)
                              .arg(productId));
    // Each price becomes its own norm row with norma 1 and prize 0. An empty list leaves the
    // operation with no price rows, and repeated prices give repeated rows.
    for (double price : prices)
        m_db.exec(QStringLiteral("insert into accounts_dep.norm(o_id, price, norma, prize) values(%1, %2, 1, 0)")
                      .arg(id)
                      .arg(SqlText::number(price)));
    return id;
}

int Factory::worker(const QString &fio, const QString &position)
{
    return insert(QStringLiteral("insert into accounts_dep.person(fio, s_staffpos_hl) values(%1, %2)")
                      .arg(quoted(fio), quoted(position)));
}

int Factory::position(const Position &p)
{
    // Qt reads %10 and %11 as two-digit markers, so the eleven arg calls fill %1 to %11 in order.
    // The day text is parsed with 'DD.MM.YYYY', so SqlText::date has to produce that layout. vvod
    // gets the server's current_date, and the six document and use columns are 0.
    return insert(QStringLiteral("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, "
                                 "time, vvod, ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) "
                                 "values(%1, %2, %3, %4, %5, %6, to_date('%7', 'DD.MM.YYYY'), %8, %9, %10, current_date, %11, "
                                 "0, 0, 0, 0, 0, 0)")
                      .arg(p.worker)
                      .arg(p.product)
                      .arg(p.operation)
                      .arg(SqlText::number(p.price))
                      .arg(p.quantity)
                      .arg(p.defects)
                      .arg(SqlText::date(p.day))
                      .arg(p.shift)
                      .arg(p.colour)
                      .arg(p.hours)
                      .arg(quoted(p.ok)));
}

int Factory::record(const Record &r)
{
    // The month and year columns come from the same day: 3 November 2026 is written as
    // '03.11.2026' with i_mnth 11 and i_year 2026. hours goes into cnt, i_smena is always 1, and
    // price is spliced unquoted, so it must be a valid numeric literal.
    return insert(QStringLiteral("insert into accounts_dep.fatigue(id_p, id_o, id_nom, d_date, i_mnth, i_year, i_smena, cnt, "
                                 "price, i_holiday, i_night) values(%1, %2, %3, to_date('%4', 'DD.MM.YYYY'), %5, %6, 1, %7, "
                                 "%8, %9, %10)")
                      .arg(r.worker)
                      .arg(r.kind)
                      .arg(r.group)
                      .arg(SqlText::date(r.day))
                      .arg(r.day.month())
                      .arg(r.day.year())
                      .arg(r.hours)
                      .arg(r.price)
                      .arg(r.holiday)
                      .arg(r.night));
}

QVariant Factory::hoursCell(int worker, int shift, const QDate &day) const
{
    // The column name is built from the day of the month, so 11 December 2026 reads d11 of the row
    // for that worker, shift, month 12 and year 2026.
    return m_db.value(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=%2 and smena=%3 and month=%4 and year=%5")
                          .arg(day.day())
                          .arg(worker)
                          .arg(shift)
                          .arg(day.month())
                          .arg(day.year()));
}
