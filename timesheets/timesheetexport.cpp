#include "timesheetexport.h"
#include "dataset.h"
#include "excelwriter.h"
#include "hourssheet.h"
#include "periodreports.h"
#include "money.h"

#include <QCoreApplication>

namespace Timesheets {

namespace {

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
    bool dayNumbers = false;                 // row 2, columns 4..34: "1".."31"
    QVector<int> totalColumns;               // where the group and grand totals stand
    // Writes one record's row.
    std::function<void(int record, int row)> writeRow;
    // Brings the group's totals up to date with one record.
    std::function<void(int record, QVector<Money> &group)> addToGroup;
};

QString fieldText(const Dataset &sheet, int record, const QString &field)
{
    const QVariant v = sheet.valueAt(record, field);
    return v.isNull() ? QString() : v.toString();
}

Money numberOf(const Dataset &sheet, int record, const QString &field)
{
    const auto n = Money::parse(fieldText(sheet, record, field));
    return n ? *n : Money();
}

// The one loop of the grouped exports: a new group starts wherever id_nom
// changes from one record to the next.
bool exportGrouped(Dataset &sheet, ExcelWriter &writer, const QString &heading, const GroupedLayout &layout,
                   const Caption &caption)
{
    const auto back = keepRowAtExit(sheet);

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
    if (layout.dayNumbers)
        for (int d = 1; d <= 31; ++d)
            writer.WriteCell(1, d + 3, 2, QString::number(d), false, true, true);

    const int total = sheet.recordCount();
    const QString nomField = QStringLiteral("id_nom");
    const QString nameField = QStringLiteral("s_nom");
    writer.WriteCell(1, 1, 3, total ? fieldText(sheet, 0, nameField).trimmed() : QString(), true, true, true);
    QString group = total ? fieldText(sheet, 0, nomField) : QString();
    const qsizetype columns = layout.totalColumns.size();
    QVector<Money> sums(columns), grand(columns);
    const auto closeGroup = [&](int row) {
        writer.WriteCell(1, 2, row, QStringLiteral("ИТОГО:"), true, true, true);
        for (qsizetype c = 0; c < columns; ++c) {
            writer.WriteCell(1, layout.totalColumns[c], row, sums[c].toGeneral(), false, true, true);
            grand[c] += sums[c];
        }
    };

    int r = 4;
    for (int i = 0; i < total; ++i) {
        const QString nom = fieldText(sheet, i, nomField);
        if (nom != group) {
            closeGroup(r);
            ++r;
            writer.WriteCell(1, 1, r, fieldText(sheet, i, nameField).trimmed(), true, true, true);
            group = nom;
            sums.fill(Money());
            ++r;
        }
        layout.writeRow(i, r);
        layout.addToGroup(i, sums);
        ++r;
        progress(r - 3);
    }
    closeGroup(r);
    writer.WriteCell(1, 1, r + 1, QStringLiteral("ИТОГО:"), true, true, true);
    for (qsizetype c = 0; c < columns; ++c)
        writer.WriteCell(1, layout.totalColumns[c], r + 1, grand[c].toGeneral(), false, true, true);
    return writer.SetVisible(true) != -1;
}

} // namespace

QString groupedProgressCaption(int rows)
{
    return QStringLiteral("Excel (%1 из ...)").arg(rows);
}

bool exportGroupSheet(Dataset &sheet, int kind, ExcelWriter &writer, const QString &heading, const Caption &caption)
{
    GroupedLayout layout;
    layout.heading1 = groupSheetInfo(kind).heading;
    layout.titles = {{2, QStringLiteral("Фамилия И.О.")},
                     {35, QStringLiteral("Итого (ч.)")},
                     {36, QStringLiteral("Итого (р.)")},
                     {37, QStringLiteral("Час (р.)")}};
    layout.dayNumbers = true;
    layout.totalColumns = {36};
    layout.writeRow = [&sheet, &writer](int i, int row) {
        const auto cell = [&](int column, const QString &field, bool asText) {
            writer.WriteCell(1, column, row, fieldText(sheet, i, field), asText, true, false);
        };
        writer.WriteCell(1, 2, row, fieldText(sheet, i, QStringLiteral("fio")).trimmed(), true, true, false);
        cell(3, QStringLiteral("s_night"), true);
        for (int d = 1; d <= 31; ++d)
            cell(d + 3, QStringLiteral("d%1").arg(d), false);
        cell(35, QStringLiteral("i_time"), false);
        cell(36, QStringLiteral("f_price"), false);
        cell(37, QStringLiteral("average_price"), false);
    };
    // The group's amount comes whole from the server, on every row of the
    // group: it also counts records of workers without an hours sheet row.
    layout.addToGroup = [&sheet](int i, QVector<Money> &group) {
        group[0] = numberOf(sheet, i, QStringLiteral("f_price_nom"));
    };
    return exportGrouped(sheet, writer, heading, layout, caption);
}

bool exportPayroll(Dataset &sheet, ExcelWriter &writer, const QString &heading, const Caption &caption)
{
    GroupedLayout layout;
    layout.heading1 = QStringLiteral("Общая ЗП");
    layout.titles = {{2, QStringLiteral("Фамилия И.О.")},
                     {3, QStringLiteral("Сумма (р.)")},
                     {4, QStringLiteral("Сумма без РК (р.)")}};
    layout.totalColumns = {3, 4};
    layout.writeRow = [&sheet, &writer](int i, int row) {
        writer.WriteCell(1, 2, row, fieldText(sheet, i, QStringLiteral("fio")).trimmed(), true, true, false);
        writer.WriteCell(1, 3, row, fieldText(sheet, i, QStringLiteral("sum_all")), false, true, false);
        writer.WriteCell(1, 4, row, fieldText(sheet, i, QStringLiteral("sum_all_12")), false, true, false);
    };
    layout.addToGroup = [&sheet](int i, QVector<Money> &group) {
        group[0] += numberOf(sheet, i, QStringLiteral("sum_all"));
        group[1] += numberOf(sheet, i, QStringLiteral("sum_all_12"));
    };
    return exportGrouped(sheet, writer, heading, layout, caption);
}

bool exportHours(ExcelWriter &writer, const MonthRange &month, const Caption &caption)
{
    Dataset H_Tabel(HoursSheet::hoursByDaySql());
    bindHoursByDay(H_Tabel, month);
    H_Tabel.open();

    if (!openExport(writer, WhileFilling::Hidden))
        return false;
    const int total = H_Tabel.recordCount();
    progress(caption, 0, total);

    writer.WriteCell(1, 1, 1, month.caption(), true, true, true);
    writer.WriteCell(1, 1, 2, QStringLiteral("Фамилия И.О."), true, true, true);
    for (int d = 1; d <= 31; ++d)
        writer.WriteCell(1, d + 1, 2, QString::number(d), false, true, true);
    writer.WriteCell(1, 33, 2, QStringLiteral("Итого"), true, true, true);

    for (int i = 0; i < total; ++i) {
        const int row = i + 3;
        writer.WriteCell(1, 1, row, H_Tabel.valueAt(i, QStringLiteral("fio")).toString(), true, true, false);
        qint64 sum = 0;
        for (int d = 1; d <= 31; ++d) {
            const QVariant v = H_Tabel.valueAt(i, QStringLiteral("sd%1").arg(d));
            sum += v.toLongLong(); // an empty day counts 0
            writer.WriteCell(1, d + 1, row, v.isNull() ? QString() : v.toString(), false, true, false);
        }
        writer.WriteCell(1, 33, row, QString::number(sum), false, true, false);
        progress(caption, i + 1, total);
    }
    return writer.SetVisible(true) != -1;
}

bool exportSheet(Dataset &sheet, Variant variant, ExcelWriter &writer, const QString &heading, const Caption &caption)
{
    const auto back = keepRowAtExit(sheet);

    if (!openExport(writer, WhileFilling::Hidden))
        return false;
    const int total = sheet.recordCount();
    progress(caption, 0, total);

    const VariantInfo &info = variantInfo(variant);
    const bool night = info.showNight;       // the two maintenance variants
    const bool hourPrice = info.tag != 17;   // all but the general timesheet

    writer.WriteCell(1, 1, 1, heading, true, true, true);
    writer.WriteCell(1, 1, 2, QStringLiteral("Фамилия И.О."), true, true, true);
    for (int d = 1; d <= 31; ++d)
        writer.WriteCell(1, d + 2, 2, QString::number(d), false, true, true);
    writer.WriteCell(1, 34, 2, QStringLiteral("Итого (ч.)"), true, true, true);
    writer.WriteCell(1, 35, 2, QStringLiteral("Итого (р.)"), true, true, true);
    if (hourPrice)
        writer.WriteCell(1, 36, 2, QStringLiteral("Час (р.)"), true, true, true);

    const auto text = [&sheet](int i, const QString &field) {
        const QVariant v = sheet.valueAt(i, field);
        return v.isNull() ? QString() : v.toString();
    };
    for (int i = 0; i < total; ++i) {
        const int row = i + 3;
        writer.WriteCell(1, 1, row, text(i, QStringLiteral("fio")), true, true, false);
        if (night)
            writer.WriteCell(1, 2, row, text(i, QStringLiteral("s_night")), true, true, false);
        for (int d = 1; d <= 31; ++d)
            writer.WriteCell(1, d + 2, row, text(i, QStringLiteral("d%1").arg(d)), false, true, false);
        writer.WriteCell(1, 34, row, text(i, QStringLiteral("i_time")), false, true, false);
        writer.WriteCell(1, 35, row, text(i, QStringLiteral("f_price")), false, true, false);
        if (hourPrice)
            writer.WriteCell(1, 36, row, text(i, QStringLiteral("average_price")), false, true, false);
        progress(caption, i + 1, total);
    }
    return writer.SetVisible(true) != -1;
}

} // namespace Timesheets
