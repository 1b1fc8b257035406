/*
 * Builds the detailed report by workers: each worker's shift records summed per mark, operation
 * kind, operation and colour, printed under a worker header. A footer of totals follows, then a
 * framed table of the worker's maintenance and piecework sums, and finally grand totals. The two
 * statements here return the same columns in the same order from the same parameters data1 to
 * data22. perRowSql runs correlated sub-selects for each grouped row, while perWorkerSql, which
 * the constructor uses, walks the worker numbers and computes each worker's sums once. workerSum
 * builds one of perWorkerSql's filtered sums.
 */
#include "Unit20.h"
#include "dataset.h"

using namespace Report;
using namespace ReportLook;

TForm20 *Form20 = nullptr;

TForm20::TForm20(QObject *parent) : ReportForm(parent)
{
    w_Report = new Dataset(this);
    w_Report->setObjectName(QStringLiteral("w_Report"));
    // Only the text is set; no parameter is bound here.
    w_Report->setSql(perWorkerSql());
    m_query = w_Report;

    QStringList numeric = {QStringLiteral("naimen"), QStringLiteral("summa"), QStringLiteral("color"),
                           QStringLiteral("brk"), QStringLiteral("s_prize"), QStringLiteral("kolvo"),
                           QStringLiteral("sum_time")};
    // The fatigue sums join the list through this loop as Latin-1 names.
    for (const char *f : {"f_sum7", "f_sum7_n", "f_sum8", "f_sum8_n", "f_sum7h", "f_sum7h_n", "f_sum8h",
                          "f_sum8h_n", "f_sum7_all", "f_sum8_all"})
        numeric << QLatin1String(f);
    m_layout.setNumericFields(numeric);
    // A worker's group is his number: two workers of one name stay apart.
    const int worker = m_layout.addGroup(QStringLiteral("tab_no"));

    // Columns: mark, kind of operation, colour, stage, hours, defects,
    // quantity, amount.
    const double xMarka = 1, xVid = 41, xColor = 75, xStage = 87, xTime = 115, xBrk = 130, xKolvo = 143,
                 xSumma = 164, end = 190;

    Band *header = m_layout.addBand(BandKind::ReportHeader, 9);
    header->background = kHeaderGrey;
    // The text is left empty; the label becomes m_title at the end of the constructor.
    QRLabel1 = header->addLabel(at(1, 0, 188, 9), QString(), style(11, true));
    m_layout.addBand(BandKind::ReportHeader, 2)->name = QStringLiteral("spacer");

    Band *workerHeader = m_layout.addBand(BandKind::GroupHeader, 7, worker);
    workerHeader->name = QStringLiteral("workerHeader");
    workerHeader->background = kGroupGrey;
    // "Таб. №" takes a little of the name's room: the colour column alone
    // is too narrow for it.
    workerHeader->addField(at(1, 0, xColor - 8, 7), QStringLiteral("fio"), {}, style(10, true));
    workerHeader->addLabel(at(xColor - 6, 0, xStage - xColor + 6, 7), QStringLiteral("Таб. №"), centred(9, true));
    workerHeader->addField(at(xStage, 0, xTime - xStage, 7), QStringLiteral("tab_no"), {}, style(10, true));
    workerHeader->addLabel(at(xTime, 0, xBrk - xTime, 7), QStringLiteral("Часы"), centred(9, true));
    workerHeader->addLabel(at(xBrk, 0, xKolvo - xBrk, 7), QStringLiteral("Брак"), centred(9, true));
    workerHeader->addLabel(at(xKolvo, 0, xSumma - xKolvo, 7), QStringLiteral("Количество"), centred(9, true));
    workerHeader->addLabel(at(xSumma, 0, end - xSumma, 7), QStringLiteral("Сумма"), centred(9, true));

    // Detail rows are 4.5 high in 8-point text, smaller than the headers.
    Band *detail = m_layout.addBand(BandKind::Detail, 4.5);
    detail->addField(at(xMarka, 0, xVid - xMarka, 4.5), QStringLiteral("marka"), {}, style(8));
    detail->addField(at(xVid, 0, xColor - xVid, 4.5), QStringLiteral("vid"), {}, centred(8));
    detail->addField(at(xColor, 0, xStage - xColor, 4.5), QStringLiteral("color"), {}, centred(8));
    detail->addField(at(xStage, 0, xTime - xStage, 4.5), kStageText, {}, style(8));
    detail->addField(at(xTime, 0, xBrk - xTime, 4.5), QStringLiteral("sum_time"), {}, centred(8));
    detail->addField(at(xBrk, 0, xKolvo - xBrk, 4.5), QStringLiteral("brk"), {}, centred(8));
    detail->addField(at(xKolvo, 0, xSumma - xKolvo, 4.5), QStringLiteral("kolvo"), {}, centred(8));
    // Only the amount has a mask, two decimals; the other columns print as the query returns them.
    detail->addField(at(xSumma, 0, end - xSumma, 4.5), QStringLiteral("summa"), QStringLiteral("#0.00"), centred(8));

    Band *workerFooter = m_layout.addBand(BandKind::GroupFooter, 5.5, worker);
    workerFooter->name = QStringLiteral("workerFooter");
    workerFooter->keepWithNext = true; // the table below never starts a page alone
    // Hours have no total here; their sum appears in the table's "Сдел." line.
    workerFooter->addField(at(xBrk, 0.5, xKolvo - xBrk, 4.5), QStringLiteral("sum(brk)"), {}, total(9));
    workerFooter->addField(at(xKolvo, 0.5, xSumma - xKolvo, 4.5), QStringLiteral("sum(kolvo)"), {}, total(9));
    workerFooter->addField(at(xSumma, 0.5, end - xSumma, 4.5), QStringLiteral("sum(summa)"), QStringLiteral("#0.00"), total(9));

    // The worker's table: hours and amounts with and without the regional
    // coefficient for each kind of work, the whole, and the piecework
    // earnings per hour.
    const double row = 4.5, xLabel = 60, xHours = 104, xGross = 130, xNet = 160;
    // The columns run from 60 to 104 for labels, 104 to 130 for hours, 130 to 160 gross and 160 to
    // 190 net. A caption row and seven lines make 8 rows, plus 2, so the band is 38 high.
    Band *table = m_layout.addBand(BandKind::GroupFooter, 8 * row + 2, worker);
    table->name = QStringLiteral("workerTable");
    table->addLabel(at(xHours, 0, xGross - xHours, row), QStringLiteral("Часы"), centred(8, true).framed());
    table->addLabel(at(xGross, 0, xNet - xGross, row), QStringLiteral("Сумма с р/к (р.)"), centred(8, true).framed());
    table->addLabel(at(xNet, 0, end - xNet, row), QStringLiteral("Сумма без р/к (р.)"), centred(8, true).framed());
    // Each line holds a label, three expressions, a mask, and a flag that chooses the totals
    // style.
    struct Line { const char16_t *label, *hours, *gross, *net, *mask; bool totals; };
    // The first four lines print the worker's maintenance sums unsummed and without a mask, since
    // every row of one worker carries the same values. The last line divides pay by hours: 1800
    // over 150 hours prints 12.00 gross and 10.00 net.
    const Line lines[] = {
        {u"Хоз. раб. (дн.)", u"f_sum7h", u"f_sum7", u"f_sum7/1.2", u"", false},
        {u"Хоз. раб. (нч.)", u"f_sum7h_n", u"f_sum7_n", u"f_sum7_n/1.2", u"", false},
        {u"Ср. сд. (дн.)", u"f_sum8h", u"f_sum8", u"f_sum8/1.2", u"", false},
        {u"Ср. сд. (нч.)", u"f_sum8h_n", u"f_sum8_n", u"f_sum8_n/1.2", u"", false},
        {u"Сдел.", u"sum(sum_time)", u"sum(summa)", u"sum(summa)/1.2", u"#0.00", true},
        {u"Итого:", u"sum(sum_time)+f_sum7h+f_sum7h_n+f_sum8h+f_sum8h_n",
         u"sum(summa)+f_sum7+f_sum7_n+f_sum8+f_sum8_n", u"(sum(summa)+f_sum7+f_sum7_n+f_sum8+f_sum8_n)/1.2", u"#0.00", true},
        {u"Цена ср. сд. за 1 ч.:", u"", u"sum(summa)/sum(sum_time)", u"sum(summa)/sum(sum_time)/1.2", u"#0.00", true},
    };
    for (int i = 0; i < 7; ++i) {
        const Line &l = lines[i];
        const double y = (i + 1) * row;
        const QString mask = QString::fromUtf16(l.mask);
        Report::TextStyle cell = l.totals ? total(8) : centred(8);
        // The frame is forced on for both styles, so every cell of the grid is boxed.
        cell.frame = true;
        table->addLabel(at(xLabel, y, xHours - xLabel, row), QString::fromUtf16(l.label), style(8, i == 5).framed());
        // The last line has no hours expression, so an empty framed label keeps the grid closed
        // there.
        if (l.hours[0])
            table->addField(at(xHours, y, xGross - xHours, row), QString::fromUtf16(l.hours), mask, cell);
        else
            table->addLabel(at(xHours, y, xGross - xHours, row), QString(), centred(8).framed());
        table->addField(at(xGross, y, xNet - xGross, row), QString::fromUtf16(l.gross), mask, cell);
        table->addField(at(xNet, y, end - xNet, row), QString::fromUtf16(l.net), mask, cell);
    }

    // Grand totals over all workers, with the maintenance work and average
    // piecework of the whole period: every line's amount with the regional
    // coefficient in one column, without it in the next, as in the report by
    // workers.
    const double line = 6, xAmount = 114, wAmount = 38;
    // A count row at the top left comes first, then four amount rows at 0.5, 6.5, 12.5 and 18.5.
    Band *summary = m_layout.addBand(BandKind::ReportFooter, 4 * line + 1);
    summary->background = kFooterGrey;
    summary->lineAbove = summary->lineBelow = true;
    summary->addLabel(at(1, 1, 30, line - 1), QStringLiteral("Количество:"), style(11, true));
    summary->addField(at(31, 1, 40, line - 1), QStringLiteral("sum(kolvo)"), {}, total(11));
    const struct { const char16_t *label, *gross, *net; } rows[] = {
        {u"Сдел.:", u"sum(summa)", u"sum(summa)/1.2"},
        {u"Хоз.р.:", u"f_sum7_all", u"f_sum7_all/1.2"},
        {u"Ср.сд.:", u"f_sum8_all", u"f_sum8_all/1.2"},
        {u"Итого:", u"sum(summa)+f_sum7_all+f_sum8_all", u"(sum(summa)+f_sum7_all+f_sum8_all)/1.2"},
    };
    // Labels sit right-aligned from 74 to 112. Gross runs from 114 to 152 and net from 152 to 190,
    // so the two amount columns touch.
    for (int i = 0; i < 4; ++i) {
        const double y = 0.5 + i * line;
        summary->addLabel(at(74, y + 0.5, xAmount - 76, line - 1), QString::fromUtf16(rows[i].label),
                          style(11, true).right());
        summary->addField(at(xAmount, y + 0.5, wAmount, line - 1), QString::fromUtf16(rows[i].gross),
                          QStringLiteral("#0.00"), total(11));
        summary->addField(at(end - wAmount, y + 0.5, wAmount, line - 1), QString::fromUtf16(rows[i].net),
                          QStringLiteral("#0.00"), total(11));
    }

    addPageFooter(m_layout);
    m_title = QRLabel1;
}

// Produces one row per worker, mark, operation kind, operation and colour, with the tables joined
// through the where clause. data9 and data10 bound the shifts. The worker's eight fatigue sums
// take the pairs data1 to data8 and data11 to data18, lower bound first, and re-run for every
// output row. kolvo counts every piece made, while summa pays only kol_vo-brak. With 10 made, 2
// defective, price 5 and prize 10, that gives kolvo 10, brk 2, summa 40 and s_prize 4.
QString TForm20::perRowSql()
{
    return QStringLiteral(
        "select s_caption fio, w_id tab_no, izdel.marka, vid_oper.vid, oper.naimen, sum(time) as sum_time, "
        "sum(smena.kol_vo)::numeric(20,2) as kolvo, sum(smena.brak) as brk, "
        "sum((kol_vo-brak)* smena.cena)::numeric(20,2) as summa, color, "
        "sum(prize*(kol_vo-brak)*cena/100)::numeric(20,2) as s_prize, "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum7 from accounts_dep.fatigue f where "
        "f.d_date<:data2 and f.d_date>=:data1 and f.id_p=smena.w_id and f.id_o=7777 and f.i_night=0), "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum7_n from accounts_dep.fatigue f where "
        "f.d_date<:data4 and f.d_date>=:data3 and f.id_p=smena.w_id and f.id_o=7777 and f.i_night=1), "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum8 from accounts_dep.fatigue f where "
        "f.d_date<:data6 and f.d_date>=:data5 and f.id_p=smena.w_id and f.id_o=7778 and f.i_night=0), "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum8_n from accounts_dep.fatigue f where "
        "f.d_date<:data8 and f.d_date>=:data7 and f.id_p=smena.w_id and f.id_o=7778 and f.i_night=1), "
        "(select coalesce(sum(f.cnt),0)::numeric(20,2) f_sum7h from accounts_dep.fatigue f where "
        "f.d_date<:data12 and f.d_date>=:data11 and f.id_p=smena.w_id and f.id_o=7777 and f.i_night=0), "
        "(select coalesce(sum(f.cnt),0)::numeric(20,2) f_sum7h_n from accounts_dep.fatigue f where "
        "f.d_date<:data14 and f.d_date>=:data13 and f.id_p=smena.w_id and f.id_o=7777 and f.i_night=1), "
        "(select coalesce(sum(f.cnt),0)::numeric(20,2) f_sum8h from accounts_dep.fatigue f where "
        "f.d_date<:data16 and f.d_date>=:data15 and f.id_p=smena.w_id and f.id_o=7778 and f.i_night=0), "
        "(select coalesce(sum(f.cnt),0)::numeric(20,2) f_sum8h_n from accounts_dep.fatigue f where "
        "f.d_date<:data18 and f.d_date>=:data17 and f.id_p=smena.w_id and f.id_o=7778 and f.i_night=1), "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum7_all from accounts_dep.fatigue f where "
        "f.d_date<:data20 and f.d_date>=:data19 and f.id_o=7777), "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum8_all from accounts_dep.fatigue f where "
        "f.d_date<:data22 and f.d_date>=:data21 and f.id_o=7778) from cmn_contractor.person person,"
        "accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper  where smena.o_id=oper.id "
        "and smena.w_id=s_code::integer and smena.i_id=izdel.id  and smena.o_id=oper.id and w_id=s_code::integer "
        "and oper.vid=vid_oper.id  and smena.data<:data10 and smena.data>=:data9  group by fio, marka,vid_oper.vid, "
        "oper.naimen, color, w_id  order by fio, w_id, marka, vid_oper.vid, oper.naimen");
}

namespace {

// One of the worker's sums of maintenance records, with its own period,
// rounded as each sub-select of the per-row statement rounds its own.
QString workerSum(const char *name, const char *what, int kind, int night, int fromParam)
{
    // Each chained arg() fills the lowest marker still left: what goes to %1, the upper parameter
    // to %2, the lower to %3, kind to %4, night to %5 and the name to %6. {"f_sum7",
    // "f.cnt*f.price", 7777, 0, 1} yields the sum filtered on d_date<:data2, d_date>=:data1, id_o
    // 7777 and i_night 0. coalesce turns the null of an empty filter into 0.
    return QStringLiteral("coalesce(sum(%1) filter (where f.d_date<:data%2 and f.d_date>=:data%3 and f.id_o=%4 "
                          "and f.i_night=%5),0)::numeric(20,2) as %6")
        .arg(QLatin1String(what))
        .arg(fromParam + 1)
        .arg(fromParam)
        .arg(kind)
        .arg(night)
        .arg(QLatin1String(name));
}

} // namespace

// The recursive walk ends with a null row: the last step finds no larger w_id. Joining person on
// ids.w drops that null row, and if accounts_dep.smena is empty only the null row exists, so the
// result is empty. The exists test keeps only workers with shifts between data9 and data10.
// sum_time and brk come out as bigint, and the other amounts as numeric(20,2), like the per-row
// statement.
QString TForm20::perWorkerSql()
{
    struct Sum { const char *name, *what; int kind, night, fromParam; };
    // fromParam is each sum's lower parameter, and the upper one is the next number. The numbers
    // match perRowSql and skip 9 and 10, which bound the shifts, so both statements take the same
    // bindings.
    const Sum sums[] = {
        {"f_sum7", "f.cnt*f.price", 7777, 0, 1},  {"f_sum7_n", "f.cnt*f.price", 7777, 1, 3},
        {"f_sum8", "f.cnt*f.price", 7778, 0, 5},  {"f_sum8_n", "f.cnt*f.price", 7778, 1, 7},
        {"f_sum7h", "f.cnt", 7777, 0, 11},        {"f_sum7h_n", "f.cnt", 7777, 1, 13},
        {"f_sum8h", "f.cnt", 7778, 0, 15},        {"f_sum8h_n", "f.cnt", 7778, 1, 17},
    };
    // These four lists are filled in step for each sum: the filtered aggregate, the outer column
    // that reads it, its lower bound and its upper bound.
    QStringList sumColumns, outColumns, starts, ends;
    for (const Sum &sum : sums) {
        sumColumns << workerSum(sum.name, sum.what, sum.kind, sum.night, sum.fromParam);
        outColumns << QStringLiteral("w.") + QLatin1String(sum.name);
        // The bounds are cast to dates so least() and greatest() compare them as dates.
        starts << QStringLiteral(":data%1::date").arg(sum.fromParam);
        // The worker's single scan of fatigue covers the span from the earliest start to the
        // latest end. If every window is the same month, that month is all it reads, and each
        // filter then trims the span back to its own window.
        ends << QStringLiteral(":data%1::date").arg(sum.fromParam + 1);
    }
    // Worker by worker, in the order the report prints them: the numbers of
    // the workers with positions come from the index of positions by
    // worker (one step per number, whatever the years of history), each
    // worker's maintenance sums are computed once, and his positions of the
    // period are summed per mark, kind, stage and colour. Marks and kinds
    // are sorted by their rank among their own kind (two products of one mark
    // share it, and so their rows), so that only the small dictionaries
    // compare texts. The first rows leave the server while later workers are
    // still being summed, so the pages are laid out meanwhile.
    return QStringLiteral(
               "with recursive ids(w) as (select min(w_id) from accounts_dep.smena union all "
               "select (select min(n.w_id) from accounts_dep.smena n where n.w_id>ids.w) from ids where ids.w is not null) "
               "select w.fio, w.w as tab_no, s.marka, s.vid, s.naimen, s.t::bigint as sum_time, "
               "s.k::numeric(20,2) as kolvo, s.b::bigint as brk, s.m::numeric(20,2) as summa, s.color, "
               "s.p::numeric(20,2) as s_prize, ")
        + outColumns.join(QStringLiteral(", "))
        + QStringLiteral(
              ", (select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum7_all from accounts_dep.fatigue f where "
              "f.d_date<:data20 and f.d_date>=:data19 and f.id_o=7777), "
              "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum8_all from accounts_dep.fatigue f where "
              "f.d_date<:data22 and f.d_date>=:data21 and f.id_o=7778) "
              "from (select person.s_caption fio, ids.w, f.* from ids "
              "join cmn_contractor.person person on person.s_code::integer=ids.w "
              "cross join lateral (select ")
        + sumColumns.join(QStringLiteral(", "))
        + QStringLiteral(" from accounts_dep.fatigue f where f.id_p=ids.w and f.id_o in (7777, 7778) and f.d_date>=least(")
        + starts.join(QStringLiteral(", ")) + QStringLiteral(") and f.d_date<greatest(") + ends.join(QStringLiteral(", "))
        + QStringLiteral(
              ")) f where exists (select 1 from accounts_dep.smena n where n.w_id=ids.w and n.data<:data10 and n.data>=:data9) "
              "order by 1, 2) w "
              "cross join lateral (select i.r as ir, o.r as vr, i.marka, o.vid, o.naimen, smena.color, "
              "sum(smena.time) as t, sum(smena.kol_vo) as k, sum(smena.brak) as b, "
              "sum((smena.kol_vo-smena.brak)*smena.cena) as m, sum(smena.prize*(smena.kol_vo-smena.brak)*smena.cena/100) as p "
              "from accounts_dep.smena "
              "join (select izdel.id, izdel.marka, dense_rank() over (order by izdel.marka) r from accounts_dep.izdel) i "
              "on i.id=smena.i_id "
              "join (select oper.id, oper.naimen, v.vid, v.r from accounts_dep.oper join (select vid_oper.id, vid_oper.vid, "
              "dense_rank() over (order by vid_oper.vid) r from accounts_dep.vid_oper) v on v.id=oper.vid) o on o.id=smena.o_id "
              "where smena.w_id=w.w and smena.data<:data10 and smena.data>=:data9 "
              "group by i.r, o.r, o.naimen, smena.color, i.marka, o.vid order by i.r, o.r, o.naimen, smena.color) s "
              "order by w.fio, w.w, s.ir, s.vr, s.naimen, s.color");
}
