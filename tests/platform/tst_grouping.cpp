// The grouping grid: group lines, bold "ИТОГО:" lines with exact sums, the
// source rows behind the data lines.
#include "groupingmodel.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// A flat model: group key, name, amount, hours.
QStandardItemModel *flatModel(const QList<QStringList> &rows, QObject *parent)
{
    auto *m = new QStandardItemModel(0, 4, parent);
    m->setHorizontalHeaderLabels({QStringLiteral("Номенкл. гр."), QStringLiteral("Фамилия И.О."),
                                  QStringLiteral("Итого (р.)"), QStringLiteral("Итого (ч.)")});
    for (const QStringList &r : rows) {
        QList<QStandardItem *> items;
        for (const QString &v : r)
            items.append(new QStandardItem(v));
        m->appendRow(items);
    }
    return m;
}

// Reads the display text of one cell; an out-of-range index reads as an empty string.
QString cell(const QAbstractItemModel &m, int row, int column)
{
    return m.data(m.index(row, column)).toString();
}

// The lines as one text each: "G name", "D name", "T ИТОГО: sum".
QStringList lines(const GroupingProxyModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        // Group and data lines show only caption column 1. Total lines also show columns 2 and 3
        // so the sums are visible, and an unsummed column leaves a trailing blank.
        switch (m.lineKind(r)) {
        case GroupingProxyModel::LineKind::Group:
            out << QStringLiteral("G ") + cell(m, r, 1);
            break;
        case GroupingProxyModel::LineKind::Data:
            out << QStringLiteral("D ") + cell(m, r, 1);
            break;
        case GroupingProxyModel::LineKind::Total:
            out << QStringLiteral("T %1 %2 %3").arg(cell(m, r, 1), cell(m, r, 2), cell(m, r, 3));
            break;
        }
    }
    return out;
}

} // namespace

class TestGrouping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesAndSums_data();
    void linesAndSums();
    void sourceRowsAndStyle();
    void followsTheSource();
    void gridSpansGroupLines();
};

void TestGrouping::linesAndSums_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << QList<QStringList>{} << QStringList{};
    // The total adds exactly: 0.10 + 0.20 + 1000000.005 = 1000000.305, which rounds half up to
    // "1000000,31". Hours are 8 + 4 plus an empty cell, which adds nothing, giving "12,00".
    QTest::newRow("one group, exact sum")
        << QList<QStringList>{{"Литьё", "Иванов И.И.", "0.10", "8"},
                              {"Литьё", "Петров П.П.", "0.20", "4"},
                              {"Литьё", "Сидоров С.С.", "1000000.005", ""}}
        << QStringList{"G Литьё", "D Иванов И.И.", "D Петров П.П.", "D Сидоров С.С.",
                       "T ИТОГО: 1000000,31 12,00"};
    // Groups are not sorted: a block lasts while the key repeats, so "Б" after "А" opens a third
    // block. Worked: group А sums 2.25 − 0.25 = 2.00 and 2 + 3 = 5 hours.
    QTest::newRow("groups in query order; a key seen again opens a new block")
        << QList<QStringList>{{"Б", "Один", "1.5", "1"},
                              {"А", "Два", "2.25", "2"},
                              {"А", "Три", "-0.25", "3"},
                              {"Б", "Четыре", "10", "4"}}
        << QStringList{"G Б", "D Один", "T ИТОГО: 1,50 1,00", "G А", "D Два", "D Три", "T ИТОГО: 2,00 5,00",
                       "G Б", "D Четыре", "T ИТОГО: 10,00 4,00"};
}

void TestGrouping::linesAndSums()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, expected);
    auto *source = flatModel(rows, this);
    GroupingProxyModel model;
    // The tester watches the proxy's structure and signals from this point, so the setters below
    // are checked as they are called.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(source);
    model.setGroupColumn(0);
    model.setCaptionColumn(1);
    model.setSumColumns({2, 3});
    QCOMPARE(lines(model), expected);
    // Grouping adds lines, never columns: the proxy keeps the source's four.
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Итого (р.)"));
}

void TestGrouping::sourceRowsAndStyle()
{
    // setGroupColumn is not called here, yet two groups form, so the grouping follows column 0
    // without it.
    auto *source = flatModel({{"А", "Один", "1", "1"}, {"Б", "Два", "2", "2"}}, this);
    GroupingProxyModel model;
    model.setSourceModel(source);
    model.setCaptionColumn(1);
    model.setSumColumns({2});
    // G А, D Один, T, G Б, D Два, T
    QCOMPARE(model.rowCount(), 6);
    // Data lines map back to their source rows; group and total lines map to an invalid index.
    QCOMPARE(model.mapToSource(model.index(1, 2)).row(), 0);
    QCOMPARE(model.mapToSource(model.index(4, 1)).row(), 1);
    QVERIFY(!model.mapToSource(model.index(0, 1)).isValid());
    QVERIFY(!model.mapToSource(model.index(2, 1)).isValid());
    // Source row 1 (Два) is proxy row 4, after G А, D Один, T and G Б.
    QCOMPARE(model.mapFromSource(source->index(1, 0)).row(), 4);
    // Total and group lines are bold. A data line has no font value at all, so the view's default
    // font applies.
    QVERIFY(model.data(model.index(2, 1), Qt::FontRole).value<QFont>().bold());
    QVERIFY(model.data(model.index(0, 1), Qt::FontRole).value<QFont>().bold());
    QVERIFY(!model.data(model.index(1, 1), Qt::FontRole).isValid());
    // Data lines are not editable through the proxy.
    QVERIFY(!(model.flags(model.index(1, 1)) & Qt::ItemIsEditable));
    QCOMPARE(model.groupCount(), 2);
    // groupSum takes the group index and the source column: group 1 is Б and column 2 sums to 2.
    // toFixed writes a point, not the display comma.
    QCOMPARE(model.groupSum(1, 2).toFixed(2), QStringLiteral("2.00"));
}

void TestGrouping::followsTheSource()
{
    auto *source = flatModel({{"А", "Один", "1", "1"}}, this);
    GroupingProxyModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(source);
    model.setCaptionColumn(1);
    model.setSumColumns({2});
    // Appending to the source must regroup at once. The new row joins the open block А, and its
    // empty fourth item leaves hours unsummed, since only column 2 is summed here.
    source->appendRow({new QStandardItem("А"), new QStandardItem("Два"), new QStandardItem("2.5"), new QStandardItem}); // a re-run query
    QCOMPARE(lines(model), (QStringList{"G А", "D Один", "D Два", "T ИТОГО: 3,50 "}));
    // Removing every source row removes the group and total lines with them, leaving no rows.
    source->removeRows(0, 2);
    QCOMPARE(model.rowCount(), 0);
}

void TestGrouping::gridSpansGroupLines()
{
    auto *source = flatModel({{"А", "Один", "1", "1"}, {"Б", "Два", "2", "2"}}, this);
    GroupingProxyModel model;
    model.setSourceModel(source);
    model.setCaptionColumn(1);
    GroupedGrid grid;
    grid.setGroupingModel(&model);
    // A group line's caption cell spans from column 1 to the last of the four columns; a data line
    // spans nothing.
    QCOMPARE(grid.columnSpan(0, 1), 3);
    QCOMPARE(grid.columnSpan(1, 1), 1);
    grid.setCurrentIndex(model.index(4, 1));
    QCOMPARE(grid.currentSourceRow(), 1);
    grid.setCurrentIndex(model.index(3, 1));
    QCOMPARE(grid.currentSourceRow(), -1);
}

QTEST_MAIN(TestGrouping)
#include "tst_grouping.moc"
