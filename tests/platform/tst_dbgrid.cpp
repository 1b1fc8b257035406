/*
 * Checks how a dataset's values are shown in grid cells and how clicks on the grid's column titles
 * reorder the dataset. The first test builds a DatasetModel over a one-row query and reads every
 * display cell, one for each kind of value: text, numbers, a masked number, a null and a date. The
 * second test clicks a real header of a shown DBGrid, then reads the dataset, not the grid, row by
 * row. It checks that the sort reached the dataset, that the current record stayed put and that a
 * filter set afterwards kept the order.
 */
#include "dataset.h"
#include "dbgrid.h"
#include "testdb.h"

#include <QHeaderView>
#include <QTest>

// What a grid shows of a dataset's values.
class TestDbGrid : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("dbgrid")};

private Q_SLOTS:
    void numbersWithTheDecimalComma()
    {
        // One row in which each column tests one display case. The mark holds a point inside text,
        // which must stay a point, while the numeric, float, negative, integer, masked, null and
        // date columns each get their own check.
        Dataset rows(QStringLiteral("select 'СТ-1.5' as mark, 12.5::numeric as price, 4291.56::float8 as amount, "
                                    "-0.25::numeric as correction, 7 as pieces, 3.14159::numeric as masked, "
                                    "null::numeric as nothing, date '2026-12-07' as day"));
        rows.open();
        // Only the numeric columns get this alignment; the text and date columns are listed
        // without one.
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        DatasetModel model(&rows, {
                                      {QStringLiteral("mark"), QStringLiteral("Марка"), 100},
                                      {QStringLiteral("price"), QStringLiteral("Цена"), 60, right},
                                      {QStringLiteral("amount"), QStringLiteral("Сумма"), 60, right},
                                      {QStringLiteral("correction"), QStringLiteral("Поправка"), 60, right},
                                      {QStringLiteral("pieces"), QStringLiteral("Кол-во"), 60, right},
                                      {QStringLiteral("masked"), QStringLiteral("Маска"), 60, right, true,
                                       QStringLiteral("#0.00")},
                                      {QStringLiteral("nothing"), QStringLiteral("Пусто"), 60, right},
                                      {QStringLiteral("day"), QStringLiteral("Дата"), 80},
                                  });
        QStringList shown;
        // Reads the first row across every model column with the display role, which is the text a
        // grid cell would show.
        for (int c = 0; c < model.columnCount(); ++c)
            shown << model.data(model.index(0, c), Qt::DisplayRole).toString();
        // Worked values: 3.14159 under mask "#0.00" shows "3,14"; 12.5 shows "12,5" with no zeros
        // added; the null numeric shows an empty string; the date shows day.month.year. The text
        // "СТ-1.5" keeps its point because only numbers get the comma.
        QCOMPARE(shown, (QStringList{"СТ-1.5", "12,5", "4291,56", "-0,25", "7", "3,14", "", "07.12.2026"}));
        // The accessible text of a cell must equal what is displayed.
        QCOMPARE(model.data(model.index(0, 1), Qt::AccessibleTextRole).toString(), QStringLiteral("12,5"));
    }

    // A click on a title orders the rows by that column (numbers by value,
    // words as a dictionary orders them, "ё" beside "е", empty values
    // first), a second click the other way, a third the list's own order.
    // The selected worker stays selected; the search keeps the order.
    void titlesSort_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QList<int>>("ids");
        // Row 5 has a null name, so it comes first. Then Егоров (3), ёлкин (2), because "ё" ranks
        // as "е" and "г" comes before "л". Then Жуков (4), Петров (1) and Яковлев (6).
        QTest::newRow("names") << "fio" << 1 << QList<int>{5, 3, 2, 4, 1, 6};
        QTest::newRow("names back") << "fio" << 2 << QList<int>{6, 1, 4, 2, 3, 5};
        // The third click drops the sort and brings back the query's own order 1 to 6.
        QTest::newRow("own order again") << "fio" << 3 << QList<int>{1, 2, 3, 4, 5, 6};
        // Nulls first, then 9.5, 9.75, 12.5, 12.75 and 100.25: by value, so 100.25 does not land
        // before 12.5 as text would.
        QTest::newRow("numbers by value") << "rate" << 1 << QList<int>{5, 4, 3, 1, 6, 2};
        // Null first, then hire dates 2010, 2019, 2020, 2021, 2024.
        QTest::newRow("dates") << "hired" << 1 << QList<int>{5, 6, 2, 1, 3, 4};
    }
    void titlesSort()
    {
        QFETCH(QString, field);
        QFETCH(int, clicks);
        QFETCH(QList<int>, ids);
        // Row 5 is all null to test that empty values go first; "ёлкин" starts with a lower-case
        // "ё" to test the dictionary order.
        Dataset rows(QStringLiteral(
            "select * from (values (1, 'Петров П.П.', 12.5::numeric, date '2020-03-01'), "
            "(2, 'ёлкин Ё.Ё.', 100.25, date '2019-05-01'), (3, 'Егоров Е.Е.', 9.75, date '2021-01-01'), "
            "(4, 'Жуков Ж.Ж.', 9.5, date '2024-07-01'), (5, null, null, null), "
            "(6, 'Яковлев Я.Я.', 12.75, date '2010-01-01')) as t(id, fio, rate, hired)"));
        rows.open();
        DBGrid grid;
        grid.setColumns({{QStringLiteral("fio"), QStringLiteral("ФИО"), 100},
                         {QStringLiteral("rate"), QStringLiteral("Расценка"), 60},
                         {QStringLiteral("hired"), QStringLiteral("Принят"), 80}});
        grid.setDataset(&rows);
        grid.setSortable(true);
        // recNo counts from 1; setting the dataset and allowing sorting must not reorder it or
        // move the record.
        QCOMPARE(rows.recNo(), 1); // nothing sorted before a click
        // Makes id 4 current so the test can check that it is still current after the clicks.
        QVERIFY(rows.locate(QStringLiteral("id"), 4));
        // Maps the field to its grid column in setColumns order.
        const int column = field == QLatin1String("fio") ? 0 : field == QLatin1String("rate") ? 1 : 2;
        // The header has section geometry only once the grid is shown, and the clicks below need
        // it.
        grid.show();
        // Each click lands 5 pixels inside the section's left edge, in the header viewport's
        // coordinates. Repeated clicks on the same title step through ascending, descending and
        // unsorted.
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(grid.horizontalHeader()->sectionViewportPosition(column) + 5, 5));
        QList<int> got;
        // The order is read from the dataset itself, which proves the sort was applied there and
        // not only in the view.
        for (int row = 0; row < rows.recordCount(); ++row)
            got << rows.valueAt(row, QStringLiteral("id")).toInt();
        QCOMPARE(got, ids);
        QCOMPARE(rows.intValue(QStringLiteral("id")), 4);
        // The grid's current row counts from 0, so it must equal recNo minus 1.
        QCOMPARE(grid.currentIndex().row(), rows.recNo() - 1);
        // Filtering out id 3 must leave the sorted order of the rest, so the expected list is
        // simply the same list without 3.
        rows.setFilter(QStringLiteral("id <> 3"));
        rows.setFiltered(true);
        ids.removeOne(3);
        got.clear();
        for (int row = 0; row < rows.recordCount(); ++row)
            got << rows.valueAt(row, QStringLiteral("id")).toInt();
        QCOMPARE(got, ids);
    }
};

QTEST_MAIN(TestDbGrid)
#include "tst_dbgrid.moc"
