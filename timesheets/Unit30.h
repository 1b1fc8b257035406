#pragma once

#include "groupedsheet.h"

// "Общий табель ЗП (30)": every worker's earnings of the month per
// nomenclature group, piecework and maintenance work together, with and
// without the regional coefficient, each group closed by its sums.
class TForm30 : public GroupedSheetWindow
{
    Q_OBJECT
public:
    explicit TForm30(QWidget *parent = nullptr);

    // The day sheet's "Общий табель ЗП": the month of the day (today's
    // from the menu); prepareMonth() is what it does before showing.
    void showMonth(const QDate &day);

    Dataset *H_Tabel;

protected:
    void bind(Dataset &sheet, const MonthRange &month) override;
    QVector<GridColumn> columnsFor(const MonthRange &month) const override;
    bool exportTo(Dataset &sheet, ExcelWriter &writer, const QString &heading,
                  const Timesheets::Caption &caption) override;
};

extern TForm30 *Form30;
