/*
 * Builds one printed period report: a query that sums each worker's shift records by product,
 * operation kind, operation and colour, and a band layout that prints them grouped by worker
 * number and then by nomenclature. The statement also carries sub-selects over
 * accounts_dep.fatigue whose values the footers add to the piecework totals. The constructor only
 * declares things: it hands the query to the base class through m_query and the empty title label
 * through m_title. It sets neither the parameters data1 to data12 nor the title text.
 */
#include "Unit16.h"
#include "dataset.h"

using namespace Report;
using namespace ReportLook;

TForm16 *Form16 = nullptr;

TForm16::TForm16(QObject *parent) : ReportForm(parent)
{
    t_Report = new Dataset(this);
    t_Report->setObjectName(QStringLiteral("t_Report"));
    // Every period is half-open, lower bound included and upper excluded. data1 and data2 bound
    // the shift records, and each sub-select has its own pair from data3 to data12. f_sum7 and
    // f_sum8 depend only on the worker and izdel.id_nom. f_sum78 depends on the worker alone, over
    // every id_o. The two _all sums depend on nothing but their period, so each row of one worker
    // and id_nom repeats the same values. Paid quantity is kol_vo-brak: 10 made with 2 defective
    // at price 5 gives kolvo 8 and summa 40.
    t_Report->setSql(QStringLiteral(
        "select person.s_caption fio, smena.w_id tab_no, sum(smena.kol_vo-smena.brak)::numeric(20,2) as kolvo,vid_oper.vid,  "
        "sum((kol_vo-brak)*smena.cena)::numeric(20,2) as summa,izdel.nom, oper.naimen, color, "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum7 from accounts_dep.fatigue f where "
        "f.d_date<:data4 and f.d_date>=:data3 and f.id_p=smena.w_id and f.id_nom=izdel.id_nom and f.id_o=7777), "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum8 from accounts_dep.fatigue f where "
        "f.d_date<:data6 and f.d_date>=:data5 and f.id_p=smena.w_id and f.id_nom=izdel.id_nom and f.id_o=7778), "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum78 from accounts_dep.fatigue f where "
        "f.d_date<:data8 and f.d_date>=:data7 and f.id_p=smena.w_id), "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum7_all from accounts_dep.fatigue f where "
        "f.d_date<:data10 and f.d_date>=:data9 and f.id_o=7777), "
        "(select coalesce(sum(f.cnt*f.price),0)::numeric(20,2) f_sum8_all from accounts_dep.fatigue f where "
        "f.d_date<:data12 and f.d_date>=:data11 and f.id_o=7778) from cmn_contractor.person person,"
        "accounts_dep.smena,accounts_dep.izdel,accounts_dep.vid_oper, accounts_dep.oper where w_id=s_code::integer "
        "and izdel.id=smena.i_id and vid_oper.id=oper.vid and oper.id=smena.o_id and smena.data<:data2 and "
        "smena.data>=:data1 group by fio, izdel.nom, vid_oper.vid, smena.w_id, izdel.id_nom, oper.naimen, color "
        "order by fio, smena.w_id, izdel.nom"));
    m_query = t_Report;

    m_layout.setNumericFields({QStringLiteral("kolvo"), QStringLiteral("summa"), QStringLiteral("naimen"),
                               QStringLiteral("color"), QStringLiteral("f_sum7"), QStringLiteral("f_sum8"),
                               QStringLiteral("f_sum78"), QStringLiteral("f_sum7_all"), QStringLiteral("f_sum8_all")});
    // A worker's group is his number: two workers of one name stay apart.
    const int worker = m_layout.addGroup(QStringLiteral("tab_no"));
    // The statement sorts by fio, w_id, izdel.nom, so the rows of one worker come in one run, and
    // within it the rows of each nom do too.
    const int nom = m_layout.addGroup(QStringLiteral("nom"));

    // Columns: stage, kind of operation, colour, quantity, amount, amount
    // without the regional coefficient.
    const double xStage = 1, xVid = 34, xColour = 84, xKolvo = 112, xSumma = 134, xNet = 162, end = 190;
    // wKolvo is 134-112 = 22 and wMoney is 162-134 = 28. The footers reuse these widths so their
    // totals sit exactly under the detail columns.
    const double wKolvo = xSumma - xKolvo, wMoney = xNet - xSumma;

    Band *header = m_layout.addBand(BandKind::ReportHeader, 9);
    header->background = kHeaderGrey;
    // The text is left empty here; the label is handed to the base as m_title at the end of the
    // constructor.
    QRLabel1 = header->addLabel(at(1, 0, 188, 9), QString(), style(11, true));
    // A blank band 2 high keeps the title off the first worker header.
    m_layout.addBand(BandKind::ReportHeader, 2)->name = QStringLiteral("spacer");

    Band *workerHeader = m_layout.addBand(BandKind::GroupHeader, 7, worker);
    workerHeader->name = QStringLiteral("workerHeader");
    workerHeader->background = kGroupGrey;
    // The name field ends at xKolvo - 2 = 110, leaving a gap before the "Таб. №" caption at 112.
    workerHeader->addField(at(1, 0, xKolvo - 2, 7), QStringLiteral("fio"), {}, style(10, true));
    workerHeader->addLabel(at(xKolvo, 0, xSumma - xKolvo, 7), QStringLiteral("Таб. №"), centred(9, true));
    workerHeader->addField(at(xSumma, 0, xNet - xSumma, 7), QStringLiteral("tab_no"), {}, style(10, true));
    // This caption heads the column from 162 to 190, which only the footers fill; detail rows
    // print no net amount.
    workerHeader->addLabel(at(xNet, 0, end - xNet, 7), QStringLiteral("Сумма без Р/К"), centred(8, true));

    Band *nomHeader = m_layout.addBand(BandKind::GroupHeader, 6, nom);
    nomHeader->name = QStringLiteral("nomHeader");
    nomHeader->addField(at(3, 0, 186, 6), QStringLiteral("nom"), {}, style(10, true));

    Band *detail = m_layout.addBand(BandKind::Detail, 5);
    detail->addField(at(xStage, 0, xVid - xStage, 5), kStageText, {}, style(9));
    detail->addField(at(xVid, 0, xColour - xVid, 5), QStringLiteral("vid"), {}, centred(9));
    detail->addField(at(xColour, 0, xKolvo - xColour, 5), kColourText, {}, style(9));
    detail->addField(at(xKolvo, 0, wKolvo, 5), QStringLiteral("kolvo"), {}, centred(9));
    // Row amounts and nomenclature totals show three decimals, while worker and grand totals show
    // two.
    detail->addField(at(xSumma, 0, wMoney, 5), QStringLiteral("summa"), QStringLiteral("#0.000"), centred(9));

    // Totals of a nomenclature group: the worker's maintenance work and
    // average piecework in that group, then the group's whole amount.
    Band *nomFooter = m_layout.addBand(BandKind::GroupFooter, 5, nom);
    nomFooter->name = QStringLiteral("nomFooter");
    nomFooter->addLabel(at(1, 0, 14, 5), QStringLiteral("Хоз.р.:"), style(9));
    // f_sum7 is printed as it stands, not summed, because every row of the worker and nomenclature
    // repeats it. Summing it would multiply it by the number of rows.
    nomFooter->addField(at(15, 0, 24, 5), QStringLiteral("f_sum7"), {}, style(9));
    nomFooter->addLabel(at(42, 0, 14, 5), QStringLiteral("Ср. сд.:"), style(9));
    nomFooter->addField(at(56, 0, 26, 5), QStringLiteral("f_sum8"), {}, style(9));
    nomFooter->addField(at(xKolvo, 0.25, wKolvo, 4.5), QStringLiteral("sum(kolvo)"), {}, total(9));
    nomFooter->addField(at(xSumma, 0.25, wMoney, 4.5), QStringLiteral("sum(summa)"), QStringLiteral("#0.000"), total(9));
    // The net column is the gross divided by 1.2. Rows of 120 and 240 print 360 gross and 300 net.
    nomFooter->addField(at(xNet, 0.25, end - xNet, 4.5), QStringLiteral("sum(summa/1.2)"), QStringLiteral("#0.000"), total(9));
    Band *nomFooter2 = m_layout.addBand(BandKind::GroupFooter, 5.5, nom);
    nomFooter2->name = QStringLiteral("nomFooter2");
    nomFooter2->addLabel(at(xColour, 0, xSumma - xColour - 2, 5), QStringLiteral("Итого:"), style(9, true).right());
    // With sum(summa) 360, f_sum7 40 and f_sum8 20, this prints 420 and then 350 net.
    nomFooter2->addField(at(xSumma, 0.25, wMoney, 4.5), QStringLiteral("sum(summa)+f_sum7+f_sum8"), QStringLiteral("#0.000"), total(9));
    nomFooter2->addField(at(xNet, 0.25, end - xNet, 4.5), QStringLiteral("(sum(summa)+f_sum7+f_sum8)/1.2"), QStringLiteral("#0.000"), total(9));

    // Totals of a worker: the piecework, then with all maintenance work.
    Band *workerFooter = m_layout.addBand(BandKind::GroupFooter, 5.5, worker);
    workerFooter->name = QStringLiteral("workerFooter");
    workerFooter->lineBelow = true;
    workerFooter->addField(at(xSumma, 0.5, wMoney, 4.5), QStringLiteral("sum(summa)"), QStringLiteral("#0.00"), total(9));
    workerFooter->addField(at(xNet, 0.5, end - xNet, 4.5), QStringLiteral("sum(summa/1.2)"), QStringLiteral("#0.00"), total(9));
    Band *workerFooter2 = m_layout.addBand(BandKind::GroupFooter, 6.5, worker);
    workerFooter2->name = QStringLiteral("workerFooter2");
    // f_sum78 takes the worker's fatigue records of every id_o in its own period, data7 to data8,
    // and is added once rather than summed.
    workerFooter2->addField(at(xSumma, 0.5, wMoney, 4.5), QStringLiteral("sum(summa)+f_sum78"), QStringLiteral("#0.000"), total(9));
    workerFooter2->addField(at(xNet, 0.5, end - xNet, 4.5), QStringLiteral("(sum(summa)+f_sum78)/1.2"), QStringLiteral("#0.000"), total(9));

    // Grand totals: the piecework, the maintenance work and average
    // piecework of all workers of the period, and the whole.
    const double line = 6;
    // Four rows of 6 plus 1 make the band 25 high.
    Band *summary = m_layout.addBand(BandKind::ReportFooter, 4 * line + 1);
    summary->background = kFooterGrey;
    summary->lineAbove = summary->lineBelow = true;
    const struct { const char16_t *label; const char16_t *gross; } rows[] = {
        {u"", u"sum(summa)"},
        {u"Хоз.р.:", u"f_sum7_all"},
        {u"Ср.сд.:", u"f_sum8_all"},
        {u"Итого:", u"sum(summa)+f_sum7_all+f_sum8_all"},
    };
    for (int i = 0; i < 4; ++i) {
        // Rows start at 0.5, 6.5, 12.5 and 18.5. Each field sits 0.5 lower than its row and is 1
        // shorter than it.
        const double y = 0.5 + i * line;
        const QString gross = QString::fromUtf16(rows[i].gross);
        // The first row divides each amount, which comes to the same as dividing the sum. Later
        // rows wrap the whole gross in parentheses, so "(sum(summa)+f_sum7_all+f_sum8_all)/1.2"
        // divides all three terms.
        const QString net = i == 0 ? QStringLiteral("sum(summa/1.2)") : QLatin1Char('(') + gross + QStringLiteral(")/1.2");
        // The first row's label is an empty literal, whose first character is the terminating
        // zero, so that row gets no label.
        if (rows[i].label[0])
            summary->addLabel(at(xColour, y, xSumma - xColour - 2, line), QString::fromUtf16(rows[i].label), style(11, true).right());
        summary->addField(at(xSumma, y + 0.5, wMoney, line - 1), gross, QStringLiteral("#0.00"), total(11));
        summary->addField(at(xNet, y + 0.5, end - xNet, line - 1), net, QStringLiteral("#0.00"), total(11));
    }

    addPageFooter(m_layout);
    m_title = QRLabel1;
}
