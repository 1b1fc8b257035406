/*
 * Shows one of two group timesheets, kind 7777 or 7778, in the grouped-sheet frame, with a query
 * dataset of its own for each kind. prepareKind makes the chosen kind's dataset current and sets
 * the title before prepareMonth binds and opens it. showKind then shows the window modally and
 * closes the queries afterwards. Day cells are styled from the month last shown, and the kind goes
 * along to the export.
 */
#include "Unit31.h"
#include "screenfit.h"
#include "dataset.h"
#include "groupingmodel.h"
#include "modal.h"
#include "monthpicker.h"
#include "timesheetqueries.h"

TForm31 *Form31 = nullptr;

namespace {
// Source columns of the grid (see columnsFor).
enum Column { GroupName = 0, Name = 1, TabNo = 2, Amount = 35 };
} // namespace

TForm31::TForm31(QWidget *parent) : GroupedSheetWindow(parent)
{
    setObjectName(QStringLiteral("Form31"));
    fitToScreen(this, QSize(1330, 600));
    // Each dataset takes its SQL and its object name from the kind's Timesheets group-sheet info.
    const auto dataset = [this](int kind) {
        const Timesheets::GroupSheetInfo &info = Timesheets::groupSheetInfo(kind);
        auto *d = new Dataset(Timesheets::groupSheetSql(kind), this);
        d->setObjectName(info.queryName);
        return d;
    };
    H_Tabel_7777 = dataset(7777);
    H_Tabel_7778 = dataset(7778);

    DBGridEh1->setAccessibleName(QStringLiteral("Табель по номенклатурным группам"));
    // Day fields get the style of that day in m_shown, the month the columns were last set for;
    // every other field returns an empty value and keeps the default.
    SheetModel->setCellStyle([this](const Dataset &, int, const QString &field, int role) -> QVariant {
        if (const int day = DayColumns::dayOf(field))
            return DayColumns::plainCellStyle(m_shown, day, role);
        return {};
    });
    Grouping->setGroupColumn(GroupName);
    Grouping->setCaptionColumn(Name);
    // Amount must be f_price's position: the four leading columns take 0 to 3, so this holds only
    // while the day columns fill 4 to 34.
    Grouping->setSumColumns({Amount});
    setColumnsFor(m_shown);
}

QVector<GridColumn> TForm31::columnsFor(const MonthRange &m) const
{
    QVector<GridColumn> c;
    c.append({QStringLiteral("s_nom"), QStringLiteral("Номенкл. гр."), 100, Qt::AlignLeft | Qt::AlignVCenter, false});
    c.append({QStringLiteral("fio"), QStringLiteral("Фамилия И.О."), 152});
    // The worker number tells two workers of one name apart.
    c.append({QStringLiteral("id"), QStringLiteral("Таб. №"), 48, Qt::AlignRight | Qt::AlignVCenter});
    c.append({QStringLiteral("s_night"), QStringLiteral("!"), 50, Qt::AlignCenter});
    c += DayColumns::columns();
    c.append({QStringLiteral("f_price"), QStringLiteral("Итого (р.)"), 66, Qt::AlignRight | Qt::AlignVCenter, true,
              QStringLiteral("#0.00")});
    c.append({QStringLiteral("i_time"), QStringLiteral("Итого (ч.)"), 66, Qt::AlignCenter});
    c.append({QStringLiteral("average_price"), QStringLiteral("Час (р.)"), 66, Qt::AlignRight | Qt::AlignVCenter,
              true, QStringLiteral("#0.00")});
    // Every day column stays: the days after the month's end are blank.
    DayColumns::colour(c, m, false);
    return c;
}

void TForm31::prepareKind(int kind, const QDate &day)
{
    const Timesheets::GroupSheetInfo &info = Timesheets::groupSheetInfo(kind);
    m_kind = info.kind;
    setProperty("tag", info.kind);
    setWindowTitle(info.caption);
    // Any kind other than 7777 shows the 7778 dataset; setCurrent closes whichever one was current
    // before.
    setCurrent(m_kind == 7777 ? H_Tabel_7777 : H_Tabel_7778);
    prepareMonth(day);
}

void TForm31::showKind(int kind, const QDate &day)
{
    prepareKind(kind, day);
    Modal::show(this);
    closeQueries();
}

void TForm31::bind(Dataset &sheet, const MonthRange &month)
{
    Timesheets::bindGroupSheet(sheet, month);
}

bool TForm31::exportTo(Dataset &sheet, ExcelWriter &writer, const QString &heading,
                       const Timesheets::Caption &caption)
{
    return Timesheets::exportGroupSheet(sheet, m_kind, writer, heading, caption);
}
