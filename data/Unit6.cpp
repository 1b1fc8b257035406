/*
 * Holds the datasets behind the shift records: workers, products, operations with their norm count
 * and lowest price, operation kinds, and one list of the day's records for each of shifts 1 to 4.
 * It also holds the insert, update and delete statements for operations. The constructor binds
 * every shift list to today's date and an empty ok value, and shiftList maps a shift number to its
 * list. The remaining methods open the startup connection, run count queries through the shared
 * Control dataset to refuse duplicates, and put the database's decimal separator into typed
 * numbers.
 */
#include "Unit6.h"
#include "clock.h"
#include "connection.h"
#include "messages.h"

#include <QDate>

// The global module pointer starts as null; this file never sets it.
TDataModule6 *DataModule6 = nullptr;

// Shift 1 has its own text, with id first, person.s_caption qualified and a sort by fio, product,
// kind, operation and colour. Every other shift starts from the shift-2 text, which sorts by fio
// only. Shifts 3 and 4 get their number in place of smena=2, so any other value, e.g. 0 or 5, gets
// shift 2's rows. The nmn caption is picked by whether naimen is 0, and a record matches a person
// either by id or by s_code cast to t_id.
QString shiftListSql(int shift)
{
    if (shift == 1)
        return QStringLiteral(
            "select smena.id, smena.data, smena.smena, smena.i_id, smena.o_id, smena.w_id,  smena.cena,person.s_caption fio, "
            "izdel.marka, vid_oper.vid, (SELECT (CASE naimen WHEN 0 THEN 'Готовая продукция' ELSE 'Заготовки' END)) as nmn, "
            "oper.naimen,  smena.brak, smena.kol_vo::numeric, round((kol_vo-brak)*smena.cena::numeric, 2) as summa, "
            "smena.prize, color,time, smena.ok, vvod, smena.id_doc, smena.id_doc_item, smena.f_gds_qty_use, smena.id_gds_use, "
            "smena.id_cons_use from cmn_contractor.person person, accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,"
            "accounts_dep.vid_oper  where smena.i_id=izdel.id and smena.o_id=oper.id and (w_id=person.id or s_code::t_id=w_id) "
            "and  oper.vid=vid_oper.id and smena.smena=1 and smena.data=:data and ok!=:ok order by  fio, izdel.marka, "
            "vid_oper.vid, oper.naimen, color");
    QString sql = QStringLiteral(
        "select smena.data, smena.smena, smena.i_id, smena.o_id, smena.w_id,  smena.cena, s_caption fio, izdel.marka, "
        "vid_oper.vid, (SELECT (CASE naimen WHEN 0 THEN 'Готовая продукция' ELSE 'Заготовки' END)) as nmn, oper.naimen, "
        "smena.kol_vo::numeric, smena.brak,  round((kol_vo-brak)*smena.cena::numeric, 2) as summa, smena.prize, smena.id, "
        "color,time,smena.ok,vvod, smena.id_doc, smena.id_doc_item, smena.f_gds_qty_use, smena.id_gds_use, smena.id_cons_use   "
        "from cmn_contractor.person person,accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper  "
        "where smena.i_id=izdel.id and smena.o_id=oper.id and (w_id=person.id or s_code::t_id=w_id) and  "
        "oper.vid=vid_oper.id and smena.smena=2 and smena.data=:data and ok<>:ok order by fio");
    if (shift == 3 || shift == 4)
        sql.replace(QStringLiteral("smena.smena=2"), QStringLiteral("smena.smena=%1").arg(shift));
    // Only shift 4 qualifies the caption column as person.s_caption; shifts 2 and 3 keep it
    // unqualified.
    if (shift == 4)
        sql.replace(QStringLiteral(" s_caption fio,"), QStringLiteral(" person.s_caption fio,"));
    return sql;
}

TDataModule6::TDataModule6(QObject *parent)
    : QObject(parent)
    , Workers(QStringLiteral("select * from accounts_dep.person order by fio"))
    , Izdel(QStringLiteral("select *  from accounts_dep.IZDEL order by marka"))
    , Oper(QStringLiteral(
          "select izdel.MARKA, vid_oper.VID, oper.NAIMEN, i.s_caption  , (SELECT (CASE naimen WHEN 0 THEN 'Готовая "
          "продукция' ELSE 'Заготовки' END)) as nmn, count(o_id) norma, min(price)::numeric cena, oper.id, oper.i_id, "
          "oper.VID as oper_vid  from accounts_dep.norm,accounts_dep.OPER,accounts_dep.IZDEL,accounts_dep.VID_OPER, "
          "cmn_classifier.item i where OPER.i_id=IZDEL.id and norm.o_id=oper.id and oper.vid=vid_oper.id and i.id "
          "=izdel.id_class_item group by izdel.MARKA, vid_oper.VID, oper.NAIMEN, oper.id, oper.i_id, oper.VID, "
          "i.s_caption   order by izdel.marka, vid_oper.vid, oper.naimen"))
    , Vid_oper(QStringLiteral("select * from accounts_dep.VID_OPER order by vid"))
    , Smena1(shiftListSql(1))
    , Smena2(shiftListSql(2))
    , Smena3(shiftListSql(3))
    , Smena4(shiftListSql(4))
    , Oper_ins(QStringLiteral("insert into accounts_dep.oper(vid, naimen, i_id, cena_new) values (:oper_vid, :naimen, :i_id, :cena_new)"))
    , Oper_ed(QStringLiteral("update accounts_dep.oper set vid=:oper_vid, naimen=:naimen,  i_id=:i_id, cena_new=:cena_new where id=:id"))
    , Oper_del(QStringLiteral("delete from accounts_dep.oper where id=:id"))
{
    // Each shift list starts on Clock's today and an empty QString for the ok filter; the lists
    // are opened elsewhere.
    for (Dataset *list : {&Smena1, &Smena2, &Smena3, &Smena4}) {
        list->setParam(QStringLiteral("data"), Clock::today());
        list->setParam(QStringLiteral("ok"), QString());
    }
}

bool TDataModule6::connectDatabase(const QStringList &arguments, QString *error)
{
    // The connection string is kept in the member for later use.
    m_connectionString = Connection::connectionStringFromArguments(arguments);
    // Until the login the program may only compare its build with the
    // database's; the login word then opens the role's account.
    return Connection::open(QString::fromLatin1(kMainConnection), m_connectionString, Connection::startupAccount(), error);
}

// Any shift other than 2, 3 or 4, 1 and 0 included, gets the shift-1 list.
Dataset &TDataModule6::shiftList(int shift)
{
    switch (shift) {
    case 2: return Smena2;
    case 3: return Smena3;
    case 4: return Smena4;
    default: return Smena1;
    }
}

bool TDataModule6::CheckDuplicate(const QString &countSql, const QString &message)
{
    // A bare SQL count is wrapped as a statement with no parameters.
    return CheckDuplicate(Statement{countSql, {}}, message);
}

bool TDataModule6::CheckDuplicate(const Statement &count, const QString &message)
{
    // Control is closed before the new statement is set so that the open runs it. The count must
    // come back in a column named cnt, and any value above 0 shows the message and returns true.
    // Closing Control again leaves no result behind.
    Control.close();
    Control.setStatement(count);
    Control.open();
    const bool duplicate = Control.value(QStringLiteral("cnt")).toInt() > 0;
    Control.close();
    if (duplicate)
        Msg::error(message);
    return duplicate;
}

// Only the first comma, or if there is none the first dot, becomes DbDelim: "12,5" becomes 12,
// DbDelim, 5, while in "1.234,5" only the comma is replaced; text with neither comes back
// unchanged.
QString TDataModule6::ReplaceDecimalSeparator(const QString &text) const
{
    qsizetype at = text.indexOf(QLatin1Char(','));
    if (at < 0)
        at = text.indexOf(QLatin1Char('.'));
    if (at < 0)
        return text;
    QString out = text;
    out.replace(at, 1, DbDelim);
    return out;
}
