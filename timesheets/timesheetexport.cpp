#include "timesheetexport.h"
#include "dataset.h"
#include "excelwriter.h"
#include "periodreports.h"
#include "reportnumber.h"

#include <QCoreApplication>

namespace Timesheets {

namespace {

struct Closer {
    Dataset &query;
    ~Closer() { query.close(); }
};

void progress(const Caption &caption, int done, int total)
{
    if (caption)
        caption(PeriodReports::progressCaption(done, total));
    // The window repaints during a long export.
    QCoreApplication::processEvents();
}

} // namespace

bool exportHours(Dataset &H_Tabel, ExcelWriter &writer, const MonthRange &month, const Caption &caption)
{
    H_Tabel.close();
    H_Tabel.setParam(QStringLiteral("mnth"), month.month);
    H_Tabel.setParam(QStringLiteral("yea"), month.year);
    Closer closer{H_Tabel};
    H_Tabel.open();

    if (writer.OpenWorkbook(QString()) == -1)
        return false;
    writer.SetVisible(false);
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
    const int remembered = sheet.recNo();
    struct Back {
        Dataset &sheet;
        int recNo;
        ~Back() { sheet.setRecNo(recNo); }
    } back{sheet, remembered};

    if (writer.OpenWorkbook(QString()) == -1)
        return false;
    writer.SetVisible(false);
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
