#include "timesheetprint.h"
#include "Unit15.h"
#include "dataset.h"
#include "timesheetqueries.h"

namespace Timesheets {

void prepareHoursReport(TForm15 &form, const MonthRange &month)
{
    form.H_Tabel->close();
    bindHoursByDay(*form.H_Tabel, month);
    form.H_Tabel->open();
    form.QRLabel33->setCaption(month.title());
    form.prepare();
}

bool saveHoursReport(const MonthRange &month, const QString &pdfFile, QString *error)
{
    TForm15 form; // its query goes with it
    form.H_Tabel->close();
    bindHoursByDay(*form.H_Tabel, month);
    form.H_Tabel->open();
    form.QRLabel33->setCaption(month.title());
    // Each page goes into the file as soon as it is laid out.
    return form.writePdf(pdfFile, error);
}

} // namespace Timesheets
