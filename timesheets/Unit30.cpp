/*
 * Shows the payroll timesheet in the grouped-sheet frame. The constructor makes the window's one
 * query dataset current and tells the grouping model which column groups rows, which captions
 * groups and which two columns are summed. showMonth binds and opens the query through
 * prepareMonth, shows the window modally and closes the queries when it returns. bind and exportTo
 * pass the month and the export on to the Timesheets payroll functions.
 */
#include "Unit30.h"
#include "screenfit.h"
#include "dataset.h"
#include "groupingmodel.h"
#include "modal.h"
#include "timesheetqueries.h"

TForm30 *Form30 = nullptr;

namespace {
// Source columns of the grid (see columnsFor).
enum Column { Name = 0, TabNo = 1, Sum = 2, GroupName = 3, SumWithout = 4 };
} // namespace

TForm30::TForm30(QWidget *parent) : GroupedSheetWindow(parent)
{
    setObjectName(QStringLiteral("Form30"));
    setWindowTitle(QStringLiteral("Общий табель ЗП (30)"));
    fitToScreen(this, QSize(800, 600));
    H_Tabel = new Dataset(Timesheets::payrollSql(), this);
    H_Tabel->setObjectName(QStringLiteral("H_Tabel"));
    DBGridEh1->setAccessibleName(QStringLiteral("Общий табель ЗП"));
    // The enum values are positions in the list columnsFor returns, so they must move with it:
    // s_nom (3) groups the rows, fio (0) captions them, and sum_all (2) and sum_all_12 (4) are
    // totalled.
    Grouping->setGroupColumn(GroupName);
    Grouping->setCaptionColumn(Name);
    Grouping->setSumColumns({Sum, SumWithout});
    setCurrent(H_Tabel);
    setColumnsFor(m_shown);
}

QVector<GridColumn> TForm30::columnsFor(const MonthRange &) const
{
    const Qt::Alignment number = Qt::AlignRight | Qt::AlignVCenter;
    return {
        {QStringLiteral("fio"), QStringLiteral("Фамилия И.О."), 390},
        {QStringLiteral("tab_no"), QStringLiteral("Таб. №"), 48, number},
        {QStringLiteral("sum_all"), QStringLiteral("Сумма"), 150, number, true, QStringLiteral("#0.00")},
        {QStringLiteral("s_nom"), QStringLiteral("Номенкл. гр."), 100, Qt::AlignLeft | Qt::AlignVCenter, false},
        {QStringLiteral("sum_all_12"), QStringLiteral("Сумма без РК"), 150, number, true, QStringLiteral("#0.00")},
    };
}

void TForm30::showMonth(const QDate &day)
{
    prepareMonth(day);
    Modal::show(this);
    closeQueries();
}

void TForm30::bind(Dataset &sheet, const MonthRange &month)
{
    Timesheets::bindPayroll(sheet, month);
}

bool TForm30::exportTo(Dataset &sheet, ExcelWriter &writer, const QString &heading,
                       const Timesheets::Caption &caption)
{
    return Timesheets::exportPayroll(sheet, writer, heading, caption);
}
