/*
 * Fills Excel workbooks through ExcelWriter with the month's timesheets: the plain per-worker
 * variants, the hours by day from the hours sheet, and two grouped layouts. Each export opens the
 * workbook hidden and writes a heading in row 1, column titles in row 2 and data below. It reports
 * progress through the caption and the event loop, then shows the workbook; the result of showing
 * it decides success. The grouped sheets share exportGrouped, which walks the records in the
 * query's order and closes a group with a totals row each time id_nom changes; GroupedLayout
 * supplies the columns and how a record feeds the totals. All writes go to worksheet 1.
 */
#include "timesheetexport.h"
#include "dataset.h"
#include "excelwriter.h"
#include "hourssheet.h"
#include "periodreports.h"
#include "money.h"
#include "spreadsheet.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace Timesheets {

namespace {

// Called once before the rows and once after each row, with done out of total.
void progress(const Caption &caption, int done, int total)
{
    if (caption)
        caption(PeriodReports::progressCaption(done, total));
    // The window repaints during a long export.
    QCoreApplication::processEvents();
}

// What a grouped export writes besides its rows: the headings of row 2,
// the columns of the group totals, and how a record adds to its group's
// totals.
struct GroupedLayout {
    QString heading1;                        // row 2, column 1
    QVector<std::pair<int, QString>> titles; // row 2: column, title (as text)
    int firstDay = 0;                        // row 2: "1".."31" from this column on (0: none)
    // totalColumns[c] shows the c-th entry of the totals vector, so addToGroup must fill exactly
    // as many entries, in the same order.
    QVector<int> totalColumns;               // where the group and grand totals stand
    // Writes one record's row.
    std::function<void(int record, int row)> writeRow;
    // Brings the group's totals up to date with one record.
    std::function<void(int record, QVector<Money> &group)> addToGroup;
};

// A null value becomes an empty string, so an empty field gives an empty cell.
QString fieldText(const Dataset &sheet, int record, const QString &field)
{
    const QVariant v = sheet.valueAt(record, field);
    return v.isNull() ? QString() : v.toString();
}

// Text that Money::parse does not accept counts as a zero amount.
Money numberOf(const Dataset &sheet, int record, const QString &field)
{
    const auto n = Money::parse(fieldText(sheet, record, field));
    return n ? *n : Money();
}

// A money cell: the amount as the server sent it, shown with thousands in
// groups and two decimals.
void writeMoney(ExcelWriter &writer, int column, int row, const QString &amount, bool bold = false)
{
    // The cell keeps the server's text; only a non-empty amount gets the money format, so a blank
    // amount stays blank.
    writer.WriteCell(1, column, row, amount, false, true, bold);
    if (!amount.isEmpty())
        writer.FormatCell(1, column, row, Spreadsheet::kMoneyFormat);
}

// The worker number next to the name, so that two workers of one name stay
// apart on paper.
void writeWorkerNumber(ExcelWriter &writer, int column, int row, const QString &number)
{
    writer.WriteCell(1, column, row, number, false, true, false);
}

// The one loop of the grouped exports: a new group starts wherever id_nom
// changes from one record to the next.
bool exportGrouped(Dataset &sheet, ExcelWriter &writer, const QString &heading, const GroupedLayout &layout,
                   const Caption &caption)
{
    const auto back = keepRowAtExit(sheet);

    // The workbook stays hidden while it is filled and is shown only at the end.
    if (!openExport(writer, WhileFilling::Hidden))
        return false;
    const auto progress = [&caption](int rows) {
        if (caption)
            caption(groupedProgressCaption(rows));
        QCoreApplication::processEvents();
    };
    progress(0);

    writer.WriteCell(1, 1, 1, heading, true, true, true);
    writer.WriteCell(1, 1, 2, layout.heading1, true, true, true);
    for (const auto &[column, title] : layout.titles)
        writer.WriteCell(1, column, 2, title, true, true, true);
    if (layout.firstDay > 0)
        for (int d = 1; d <= 31; ++d)
            writer.WriteCell(1, layout.firstDay + d - 1, 2, QString::number(d), false, true, true);
    writer.SetTableLayout(1, 2, 3);

    const int total = sheet.recordCount();
    const QString nomField = QStringLiteral("id_nom");
    const QString nameField = QStringLiteral("s_nom");
    // The first group's name goes in row 3 before the loop, since the loop starts a group only on
    // a change; with no records, row 3 gets an empty name.
    writer.WriteCell(1, 1, 3, total ? fieldText(sheet, 0, nameField).trimmed() : QString(), true, true, true);
    // group starts as the first record's id_nom, so record 0 never closes a group.
    QString group = total ? fieldText(sheet, 0, nomField) : QString();
    const qsizetype columns = layout.totalColumns.size();
    QVector<Money> sums(columns), grand(columns);
    // Writes the group's totals row and folds its sums into the grand totals. It is called at each
    // change of id_nom and once more after the loop.
    const auto closeGroup = [&](int row) {
        writer.WriteCell(1, 2, row, QStringLiteral("ИТОГО:"), true, true, true);
        for (qsizetype c = 0; c < columns; ++c) {
            writeMoney(writer, layout.totalColumns[c], row, sums[c].toGeneral(), true);
            grand[c] += sums[c];
        }
    };

    // Example: records with id_nom A, A, B. A's name goes in row 3, its rows in 4 and 5, its
    // totals in 6. B's name goes in 7, its row in 8, its totals in 9, and the grand totals in 10.
    int r = 4;
    for (int i = 0; i < total; ++i) {
        const QString nom = fieldText(sheet, i, nomField);
        if (nom != group) {
            closeGroup(r);
            ++r;
            writer.WriteCell(1, 1, r, fieldText(sheet, i, nameField).trimmed(), true, true, true);
            group = nom;
            // Cleared only after closeGroup has folded the previous group's sums into grand.
            sums.fill(Money());
            ++r;
        }
        layout.writeRow(i, r);
        layout.addToGroup(i, sums);
        ++r;
        // Counts the rows used from row 3 on, group names and totals rows included, so the figure
        // runs ahead of the record count.
        progress(r - 3);
    }
    // With no records, this still writes a totals row in row 4 and the grand totals in row 5.
    closeGroup(r);
    writer.WriteCell(1, 1, r + 1, QStringLiteral("ИТОГО:"), true, true, true);
    for (qsizetype c = 0; c < columns; ++c)
        writeMoney(writer, layout.totalColumns[c], r + 1, grand[c].toGeneral(), true);
    // SetVisible returning -1 counts as a failed export.
    return writer.SetVisible(true) != -1;
}

} // namespace

// The total is unknown ahead, so only the rows written so far are shown.
QString groupedProgressCaption(int rows)
{
    return QStringLiteral("Excel (%1 из ...)").arg(rows);
}

bool exportGroupSheet(Dataset &sheet, int kind, ExcelWriter &writer, const QString &heading, const Caption &caption)
{
    GroupedLayout layout;
    layout.heading1 = groupSheetInfo(kind).heading;
    layout.titles = {{2, QStringLiteral("Фамилия И.О.")},
                     {3, QStringLiteral("Таб. №")},
                     {36, QStringLiteral("Итого (ч.)")},
                     {37, QStringLiteral("Итого (р.)")},
                     {38, QStringLiteral("Час (р.)")}};
    // Day d goes in column d + 4, so days 1..31 take columns 5..35, just before the hour total in
    // 36.
    layout.firstDay = 5;
    layout.totalColumns = {37};
    layout.writeRow = [&sheet, &writer](int i, int row) {
        // asText is true only for the night flag; the day and hour cells go in as numbers.
        const auto cell = [&](int column, const QString &field, bool asText) {
            writer.WriteCell(1, column, row, fieldText(sheet, i, field), asText, true, false);
        };
        writer.WriteCell(1, 2, row, fieldText(sheet, i, QStringLiteral("fio")).trimmed(), true, true, false);
        writeWorkerNumber(writer, 3, row, fieldText(sheet, i, QStringLiteral("id")));
        cell(4, QStringLiteral("s_night"), true);
        for (int d = 1; d <= 31; ++d)
            cell(d + 4, QStringLiteral("d%1").arg(d), false);
        cell(36, QStringLiteral("i_time"), false);
        writeMoney(writer, 37, row, fieldText(sheet, i, QStringLiteral("f_price")));
        writeMoney(writer, 38, row, fieldText(sheet, i, QStringLiteral("average_price")));
    };
    // The group's amount comes whole from the server, on every row of the
    // group: it also counts records of workers without an hours sheet row.
    layout.addToGroup = [&sheet](int i, QVector<Money> &group) {
        // This assigns rather than adds: after the group's last record, the total is that record's
        // f_price_nom.
        group[0] = numberOf(sheet, i, QStringLiteral("f_price_nom"));
    };
    return exportGrouped(sheet, writer, heading, layout, caption);
}

bool exportPayroll(Dataset &sheet, ExcelWriter &writer, const QString &heading, const Caption &caption)
{
    GroupedLayout layout;
    layout.heading1 = QStringLiteral("Общая ЗП");
    layout.titles = {{2, QStringLiteral("Фамилия И.О.")},
                     {3, QStringLiteral("Таб. №")},
                     {4, QStringLiteral("Сумма (р.)")},
                     {5, QStringLiteral("Сумма без РК (р.)")}};
    // Two totals: the group's running sum of sum_all under column 4 and of sum_all_12 under column
    // 5.
    layout.totalColumns = {4, 5};
    layout.writeRow = [&sheet, &writer](int i, int row) {
        writer.WriteCell(1, 2, row, fieldText(sheet, i, QStringLiteral("fio")).trimmed(), true, true, false);
        writeWorkerNumber(writer, 3, row, fieldText(sheet, i, QStringLiteral("tab_no")));
        writeMoney(writer, 4, row, fieldText(sheet, i, QStringLiteral("sum_all")));
        writeMoney(writer, 5, row, fieldText(sheet, i, QStringLiteral("sum_all_12")));
    };
    layout.addToGroup = [&sheet](int i, QVector<Money> &group) {
        group[0] += numberOf(sheet, i, QStringLiteral("sum_all"));
        group[1] += numberOf(sheet, i, QStringLiteral("sum_all_12"));
    };
    return exportGrouped(sheet, writer, heading, layout, caption);
}

bool exportHours(ExcelWriter &writer, const MonthRange &month, const Caption &caption)
{
    // The query is opened before the workbook, so a failing read leaves no workbook open.
    Dataset H_Tabel(HoursSheet::hoursByDaySql());
    bindHoursByDay(H_Tabel, month);
    H_Tabel.open();

    if (!openExport(writer, WhileFilling::Hidden))
        return false;
    const int total = H_Tabel.recordCount();
    progress(caption, 0, total);

    writer.WriteCell(1, 1, 1, month.caption(), true, true, true);
    writer.WriteCell(1, 1, 2, QStringLiteral("Фамилия И.О."), true, true, true);
    writer.WriteCell(1, 2, 2, QStringLiteral("Таб. №"), true, true, true);
    for (int d = 1; d <= 31; ++d)
        writer.WriteCell(1, d + 2, 2, QString::number(d), false, true, true);
    writer.WriteCell(1, 34, 2, QStringLiteral("Итого"), true, true, true);
    writer.SetTableLayout(1, 2, 2);

    // Index 0 holds the grand total and 1..31 the days, so a day number indexes its own slot.
    qint64 dayTotals[32] = {};
    for (int i = 0; i < total; ++i) {
        const int row = i + 3;
        writer.WriteCell(1, 1, row, H_Tabel.valueAt(i, QStringLiteral("fio")).toString(), true, true, false);
        writeWorkerNumber(writer, 2, row, H_Tabel.valueAt(i, QStringLiteral("tab_no")).toString());
        qint64 sum = 0;
        for (int d = 1; d <= 31; ++d) {
            const QVariant v = H_Tabel.valueAt(i, QStringLiteral("sd%1").arg(d));
            // Hours are taken as whole numbers, so a fractional value would be cut to its integer
            // part in the sums.
            sum += v.toLongLong(); // an empty day counts 0
            dayTotals[d] += v.toLongLong();
            writer.WriteCell(1, d + 2, row, v.isNull() ? QString() : v.toString(), false, true, false);
        }
        dayTotals[0] += sum;
        writer.WriteCell(1, 34, row, QString::number(sum), false, true, false);
        progress(caption, i + 1, total);
    }
    // The month's hours of everybody, day by day.
    const int last = total + 3;
    // The totals row follows the last worker row directly: two workers fill rows 3 and 4, and the
    // totals go in row 5. Days whose total is zero stay blank, but the grand total is written even
    // when it is zero.
    writer.WriteCell(1, 1, last, QStringLiteral("ИТОГО:"), true, true, true);
    for (int d = 1; d <= 31; ++d)
        if (dayTotals[d] != 0)
            writer.WriteCell(1, d + 2, last, QString::number(dayTotals[d]), false, true, true);
    writer.WriteCell(1, 34, last, QString::number(dayTotals[0]), false, true, true);
    return writer.SetVisible(true) != -1;
}

bool exportSheet(Dataset &sheet, Variant variant, ExcelWriter &writer, const QString &heading, const MonthRange &month,
                 const Caption &caption)
{
    const auto back = keepRowAtExit(sheet);

    // The window's money totals of the month, read before the workbook is
    // opened: a failed statement leaves no half-written workbook behind.
    const std::pair<Total, QString> totals[] = {{Total::Piecework, QStringLiteral("Сделка:")},
                                                {Total::Maintenance, QStringLiteral("Хоз. работы:")},
                                                {Total::Average, QStringLiteral("Ср. сдельная:")},
                                                {Total::All, QStringLiteral("Итого:")}};
    QStringList totalTexts;
    // One query per total, in the order of totals, so totalTexts[t] pairs with totals[t]; a query
    // with no record leaves that total blank.
    for (const auto &[kind, title] : totals) {
        Dataset query(totalSql(kind));
        bindTotal(query, kind, month);
        query.open();
        totalTexts << (query.isEmpty() ? QString() : fieldText(query, 0, QStringLiteral("price")));
    }

    if (!openExport(writer, WhileFilling::Hidden))
        return false;
    const int total = sheet.recordCount();
    progress(caption, 0, total);

    const VariantInfo &info = variantInfo(variant);
    const bool night = info.showNight;       // the two maintenance variants
    const bool hourPrice = info.tag != 17;   // all but the general timesheet

    writer.WriteCell(1, 1, 1, heading, true, true, true);
    writer.WriteCell(1, 1, 2, QStringLiteral("Фамилия И.О."), true, true, true);
    writer.WriteCell(1, 2, 2, QStringLiteral("Таб. №"), true, true, true);
    for (int d = 1; d <= 31; ++d)
        writer.WriteCell(1, d + 3, 2, QString::number(d), false, true, true);
    writer.WriteCell(1, 35, 2, QStringLiteral("Итого (ч.)"), true, true, true);
    writer.WriteCell(1, 36, 2, QStringLiteral("Итого (р.)"), true, true, true);
    if (hourPrice)
        writer.WriteCell(1, 37, 2, QStringLiteral("Час (р.)"), true, true, true);
    writer.SetTableLayout(1, 2, 2);

    const auto text = [&sheet](int i, const QString &field) { return fieldText(sheet, i, field); };
    for (int i = 0; i < total; ++i) {
        const int row = i + 3;
        writer.WriteCell(1, 1, row, text(i, QStringLiteral("fio")), true, true, false);
        writeWorkerNumber(writer, 2, row, text(i, QStringLiteral("id")));
        // Column 3 stays empty for variants without the night flag; the day columns start at 4
        // either way, so all variants share one layout.
        if (night)
            writer.WriteCell(1, 3, row, text(i, QStringLiteral("s_night")), true, true, false);
        for (int d = 1; d <= 31; ++d)
            writer.WriteCell(1, d + 3, row, text(i, QStringLiteral("d%1").arg(d)), false, true, false);
        writer.WriteCell(1, 35, row, text(i, QStringLiteral("i_time")), false, true, false);
        writeMoney(writer, 36, row, text(i, QStringLiteral("f_price")));
        if (hourPrice)
            writeMoney(writer, 37, row, text(i, QStringLiteral("average_price")));
        progress(caption, i + 1, total);
    }
    // Under the rows, the month's totals as the window shows them.
    int row = total + 4;
    // One blank row separates the workers from the four totals rows: ten workers fill rows 3..12,
    // and the totals take rows 14..17.
    for (qsizetype t = 0; t < totalTexts.size(); ++t, ++row) {
        writer.WriteCell(1, 1, row, totals[t].second, true, true, true);
        writeMoney(writer, 36, row, totalTexts[t], true);
    }
    return writer.SetVisible(true) != -1;
}

} // namespace Timesheets

namespace Timesheets {

// Removes only a trailing parenthesised number and the spaces around it. The month is zero-padded,
// so month 3 of year Y puts "Y-03 " before the name and the titles sort by month.
QString workbookTitle(const QString &windowCaption, const MonthRange &month)
{
    // "Табель сделка (27)": the window's number is no part of the name.
    static const QRegularExpression number(QStringLiteral("\\s*\\(\\d+\\)\\s*$"));
    QString name = windowCaption;
    name.remove(number);
    return QStringLiteral("%1-%2 %3").arg(month.year).arg(month.month, 2, 10, QLatin1Char('0')).arg(name.trimmed());
}

} // namespace Timesheets
