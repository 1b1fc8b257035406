// The products and operations books on a factory's volumes: opening each
// list through the program's data layer next to the same statement through
// libpq, a keystroke in the operations search box (filter and grid), a
// click on a column title (the rows ordered again), and the export of
// every operation to an .xlsx file. Then the same for a
// factory with 20,000 operations: the extra products and operations are
// added for the run and removed afterwards.
#include "Unit6.h"
#include "benchsupport.h"
#include "catalog.h"
#include "dataset.h"
#include "dbgrid.h"
#include "excelwriter.h"
#include "refbookstext.h"
#include "spreadsheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>

namespace {

const QString kProducts = QStringLiteral("select *  from accounts_dep.IZDEL order by marka");

void listRow(const char *what, pg_conn *raw, const QString &sql, int runs)
{
    Dataset list(sql);
    int rows = 0;
    const auto [program, libpq] = Bench::medianPairMs(
        runs,
        [&] {
            list.close();
            list.open();
            rows = list.recordCount();
        },
        [&] { Bench::rawQuery(raw, sql); });
    std::printf("  %-28s %7d rows  program %7.2f ms  libpq %7.2f ms  %.2f x\n", what, rows, program, libpq,
                program / libpq);
}

void keystrokes(int runs)
{
    Dataset oper(Catalog::allOperationsSql());
    oper.open();
    DBGrid grid; // the window's grid follows every filter
    grid.setColumns({{QStringLiteral("MARKA"), QStringLiteral("Марка"), 300},
                     {QStringLiteral("s_caption"), QStringLiteral("Ном. гр. "), 300},
                     {QStringLiteral("VID"), QStringLiteral("Опреция"), 243},
                     {QStringLiteral("cena"), QStringLiteral("Цена (min)"), 74},
                     {QStringLiteral("nmn"), QStringLiteral("Вид"), 139},
                     {QStringLiteral("norma"), QStringLiteral("Нормы (шт.)"), 76}});
    grid.setDataset(&oper);
    grid.resize(1190, 480);
    // A foreman types a mark letter by letter and takes it back.
    const QStringList typed{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("1"), QString()};
    int i = 0;
    const double ms = Bench::medianMs(runs * 4, [&] {
        const QString filter = Refbooks::operationFilter(typed[i++ % typed.size()]);
        if (filter.isEmpty()) {
            oper.setFiltered(false);
        } else {
            oper.setFilter(filter);
            oper.setFiltered(true);
        }
        grid.viewport()->grab(); // the visible rows painted
    });
    const double filterMs = Bench::medianMs(runs * 4, [&] {
        const QString filter = Refbooks::operationFilter(typed[i++ % typed.size()]);
        if (filter.isEmpty()) {
            oper.setFiltered(false);
        } else {
            oper.setFilter(filter);
            oper.setFiltered(true);
        }
    });
    std::printf("  %-28s %7d rows  %7.2f ms a keystroke (filter, grid painted), filter alone %.2f ms\n",
                "search box, operations", oper.recordCount(), ms, filterMs);
    // A click on a column title: the rows read ordered by that column (marks
    // as words, prices by value) and the grid painted again.
    oper.setFiltered(false);
    for (const auto &[field, what] : {std::pair{QStringLiteral("MARKA"), "title click, marks"},
                                      std::pair{QStringLiteral("cena"), "title click, prices"}}) {
        int click = 0;
        const double sortMs = Bench::medianMs(runs, [&] {
            oper.setSort(field, ++click % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
            grid.viewport()->grab();
        });
        std::printf("  %-28s %7d rows  %7.2f ms (order and grid painted)\n", what, oper.recordCount(), sortMs);
    }
    oper.setSort(QString());
}

void exportAll(const QTemporaryDir &dir, int runs)
{
    Spreadsheet::XlsxApplication xlsx;
    xlsx.setOpenAfterSaving(false);
    Spreadsheet::ProviderScope scope([&xlsx](QString *) { return &xlsx; });
    Dataset XLS_Rep;
    int n = 0;
    const double ms = Bench::medianMs(runs, [&] {
        xlsx.setFixedFile(dir.filePath(QStringLiteral("operations%1.xlsx").arg(++n)));
        ExcelWriter writer;
        Catalog::exportOperations(XLS_Rep, writer, [](const QString &) {});
    });
    const int rows = selectValue(QStringLiteral("select count(*) from accounts_dep.oper o join accounts_dep.izdel i on "
                                                "i.id=o.i_id join accounts_dep.vid_oper v on v.id=o.vid"))
                         .toInt();
    std::printf("  %-28s %7d rows  %7.0f ms (query, cells and file)\n", "export of every operation", rows, ms);
}

void measure(pg_conn *raw, const QTemporaryDir &dir)
{
    const int runs = 21;
    listRow("products list", raw, kProducts, runs);
    listRow("operations list (book)", raw, Catalog::allOperationsSql(), runs);
    TDataModule6 module; // the picker's own statement
    listRow("operations list (picker)", raw, module.Oper.sql(), runs);
    keystrokes(runs);
    exportAll(dir, 5);
}

} // namespace

int main(int argc, char **argv)
{
    Bench::useDisplayOrOffscreen();
    QApplication app(argc, argv);
    const Bench::Target target = Bench::targetFromArguments(QCoreApplication::arguments().mid(1));
    Bench::openProgramConnection(target);
    pg_conn *raw = Bench::rawConnection(target);
    QTemporaryDir dir;

    // "delete": deletes the product with the most positions, with its
    // operations and positions, and recomputes its hours-sheet cells (run it
    // on a copy of the database).
    if (QCoreApplication::arguments().value(3) == QLatin1String("delete")) {
        const int product = selectValue(QStringLiteral("select i_id from accounts_dep.smena group by i_id order by "
                                                       "count(*) desc limit 1"))
                                .toInt();
        const int positions = selectValue(QStringLiteral("select count(*) from accounts_dep.smena where i_id=%1").arg(product))
                                  .toInt();
        QElapsedTimer t;
        t.start();
        Catalog::deleteProduct(product, {true, true, true});
        std::printf("product delete: %d positions, %lld ms\n", positions, t.elapsed());
        return 0;
    }

    std::printf("the factory's books\n");
    measure(raw, dir);

    // A larger factory: products and operations added up to 20,000
    // operations, each with two price records; removed at the end.
    const int now = selectValue(QStringLiteral("select count(*) from accounts_dep.oper")).toInt();
    const int extra = std::max(0, 20000 - now);
    Command(QStringLiteral(
                "insert into cmn_gds_and_srv.gds_and_srv(s_caption, s_description, id_msm_bs, massa, id_class_item) "
                "select 'BENCH-' || lpad(p::text, 5, '0'), '', 6, 1, (select min(id) from cmn_classifier.item where id_level=2) "
                "from generate_series(1, %1) p")
                .arg((extra + 9) / 10))
        .execute();
    Command(QStringLiteral(
                "insert into accounts_dep.oper(i_id, vid, naimen, cena_new) "
                "select g.id, k.id, (k.n % 2)::smallint, 0 from cmn_gds_and_srv.gds_and_srv g "
                "cross join (select id, row_number() over (order by id) n from accounts_dep.vid_oper where id < 7777 "
                "order by id limit 10) k where g.s_caption like 'BENCH-%' limit %1")
                .arg(extra))
        .execute();
    Command(QStringLiteral("insert into accounts_dep.norm(o_id, price, norma, prize) select o.id, 10 + s, 100 * s, 0 "
                           "from accounts_dep.oper o join cmn_gds_and_srv.gds_and_srv g on g.id=o.i_id "
                           "cross join generate_series(1, 2) s where g.s_caption like 'BENCH-%'"))
        .execute();
    Command(QStringLiteral("analyze accounts_dep.oper; analyze accounts_dep.norm; analyze cmn_gds_and_srv.gds_and_srv"))
        .execute();
    std::printf("\nwith %d operations\n", selectValue(QStringLiteral("select count(*) from accounts_dep.oper")).toInt());
    measure(raw, dir);

    Command(QStringLiteral("delete from accounts_dep.norm where o_id in (select o.id from accounts_dep.oper o join "
                           "cmn_gds_and_srv.gds_and_srv g on g.id=o.i_id where g.s_caption like 'BENCH-%')"))
        .execute();
    Command(QStringLiteral("delete from accounts_dep.oper where i_id in (select id from cmn_gds_and_srv.gds_and_srv "
                           "where s_caption like 'BENCH-%')"))
        .execute();
    Command(QStringLiteral("delete from cmn_gds_and_srv.gds_and_srv where s_caption like 'BENCH-%'")).execute();
    std::printf("\npeak memory %.0f MiB\n", Bench::peakMemoryMiB());
    PQfinish(raw);
    return 0;
}
