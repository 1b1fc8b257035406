// Laying out the grouping grid: 10,000 rows of a timesheet-shaped result in
// some 200 nomenclature groups, grouped with their "ИТОГО:" sums of two money
// columns, as the timesheets by nomenclature group and the payroll timesheet
// do after every month change or refresh.
#include "benchsupport.h"
#include "dataset.h"
#include "dbgrid.h"
#include "groupingmodel.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    Bench::useDisplayOrOffscreen();
    QApplication app(argc, argv);
    const Bench::Target target = Bench::targetFromArguments(QCoreApplication::arguments().mid(1));
    Bench::openProgramConnection(target);

    Dataset rows(QStringLiteral(
        "select 'Группа ' || lpad((i / 50)::text, 4, '0') as s_nom, 'Работник ' || i as fio, "
        "(i * 37 % 100000 / 100.0)::numeric(15,2) as sum_all, (i * 37 % 100000 / 120.0)::numeric(15,2) as sum_all_12 "
        "from generate_series(1, 10000) i order by 1, 2"));
    rows.open();
    DatasetModel flat(&rows, {{QStringLiteral("fio"), QStringLiteral("Фамилия И.О."), 438},
                              {QStringLiteral("sum_all"), QStringLiteral("Сумма"), 150},
                              {QStringLiteral("s_nom"), QStringLiteral("Номенкл. гр."), 64},
                              {QStringLiteral("sum_all_12"), QStringLiteral("Сумма без РК"), 150}});
    GroupingProxyModel grouped;
    grouped.setGroupColumn(2);
    grouped.setCaptionColumn(0);
    grouped.setSumColumns({1, 3});
    grouped.setSourceModel(&flat);

    const double build = Bench::medianMs(21, [&] {
        grouped.setSourceModel(nullptr);
        grouped.setSourceModel(&flat);
    });
    GroupedGrid grid;
    const double withGrid = Bench::medianMs(21, [&] {
        grid.setGroupingModel(nullptr);
        grid.setGroupingModel(&grouped);
    });
    std::printf("rows %d, lines %d, groups %d\n", rows.recordCount(), grouped.rowCount(), grouped.groupCount());
    std::printf("grouping (lines and exact sums): %.2f ms (median of 21)\n", build);
    std::printf("grid spans of the group lines:   %.2f ms (median of 21)\n", withGrid);
    return 0;
}
