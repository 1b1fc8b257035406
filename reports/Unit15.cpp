/*
 * Lays out a landscape report of worked hours per worker and day, read through H_Tabel with
 * HoursSheet::hoursByDaySql. A page header carries the days 1 to 31; each detail row shows name,
 * worker number, the 31 day fields and a total, and the page footer closes each page. The fields
 * sd1 to sd31 are declared numeric so they can be added up.
 */
#include "Unit15.h"
#include "dataset.h"
#include "hourssheet.h"

using namespace Report;
using namespace ReportLook;

TForm15 *Form15 = nullptr;

TForm15::TForm15(QObject *parent) : ReportForm(parent)
{
    H_Tabel = new Dataset(this);
    H_Tabel->setObjectName(QStringLiteral("H_Tabel"));
    H_Tabel->setSql(HoursSheet::hoursByDaySql());
    m_query = H_Tabel;
    m_wholePageZoom = true;

    m_layout.setOrientation(QPageLayout::Landscape);
    QStringList days, total;
    // Both lists hold sd1 to sd31: days names the day fields, and total is joined with '+' into
    // the single sum expression of the total column.
    for (int d = 1; d <= 31; ++d) {
        days << QStringLiteral("sd%1").arg(d);
        total << QStringLiteral("sd%1").arg(d);
    }
    m_layout.setNumericFields(days);

    // Columns: name, worker number, days 1..31, total; 277 mm across.
    const double xNumber = 52, xDays = 65, wDay = 6.3, xTotal = xDays + 31 * wDay, end = m_layout.contentSize().width();

    Band *header = m_layout.addBand(BandKind::PageHeader, 7);
    header->name = QStringLiteral("header");
    header->lineAbove = header->lineBelow = true;
    QRLabel33 = header->addLabel(at(1, 0, xNumber - 2, 7), QStringLiteral("Данные за:"), style(10, true));
    header->addLabel(at(xNumber, 0, xDays - xNumber, 7), QStringLiteral("Таб. №"), centred(9, true).framed());
    // Each day is 6.3 mm wide from x 65: day 31 starts at 254, and the total column at 260.3 runs
    // to the content edge.
    for (int d = 1; d <= 31; ++d)
        header->addLabel(at(xDays + (d - 1) * wDay, 0, wDay, 7), QString::number(d), centred(9).framed());
    header->addLabel(at(xTotal, 0, end - xTotal, 7), QStringLiteral("Итого"), centred(9, true).framed());

    Band *detail = m_layout.addBand(BandKind::Detail, 5.5);
    detail->lineAbove = detail->lineBelow = true;
    detail->addField(at(1, 0, xNumber - 2, 5.5), QStringLiteral("fio"), {}, style(10));
    detail->addField(at(xNumber, 0, xDays - xNumber, 5.5), QStringLiteral("tab_no"), {}, centred(9).framed());
    for (int d = 1; d <= 31; ++d)
        detail->addField(at(xDays + (d - 1) * wDay, 0, wDay, 5.5), days[d - 1], {}, centred(9).framed());
    // A day without hours prints empty and counts as 0.
    detail->addField(at(xTotal, 0, end - xTotal, 5.5), total.join(QLatin1Char('+')), {}, centred(9, true).framed());

    addPageFooter(m_layout);
    m_title = QRLabel33;
}
