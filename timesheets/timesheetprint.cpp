#include "timesheetprint.h"
#include "Unit15.h"
#include "dataset.h"

namespace Timesheets {

void prepareHoursReport(TForm15 &form, const MonthRange &month)
{
    form.H_Tabel->close();
    form.H_Tabel->setParam(QStringLiteral("mnth"), month.month);
    form.H_Tabel->setParam(QStringLiteral("yea"), month.year);
    form.H_Tabel->open();
    form.QRLabel33->setCaption(month.title());
    form.prepare();
}

} // namespace Timesheets
