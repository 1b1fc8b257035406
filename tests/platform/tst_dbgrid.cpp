#include "dataset.h"
#include "dbgrid.h"
#include "testdb.h"

#include <QTest>

// What a grid shows of a dataset's values.
class TestDbGrid : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("dbgrid")};

private Q_SLOTS:
    void numbersWithTheDecimalComma()
    {
        Dataset rows(QStringLiteral("select 'СТ-1.5' as mark, 12.5::numeric as price, 4291.56::float8 as amount, "
                                    "-0.25::numeric as correction, 7 as pieces, 3.14159::numeric as masked, "
                                    "null::numeric as nothing, date '2026-12-07' as day"));
        rows.open();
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
        for (int c = 0; c < model.columnCount(); ++c)
            shown << model.data(model.index(0, c), Qt::DisplayRole).toString();
        QCOMPARE(shown, (QStringList{"СТ-1.5", "12,5", "4291,56", "-0,25", "7", "3,14", "", "07.12.2026"}));
        QCOMPARE(model.data(model.index(0, 1), Qt::AccessibleTextRole).toString(), QStringLiteral("12,5"));
    }
};

QTEST_MAIN(TestDbGrid)
#include "tst_dbgrid.moc"
