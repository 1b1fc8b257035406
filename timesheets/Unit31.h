#pragma once

#include "groupedsheet.h"

// "Табель по ном. гр. хоз. работы (31)" and "... ср. сдельная (31)": the
// month's maintenance work or average piecework by nomenclature group, one
// row per worker and day or night hours in each group, with the days, the
// month's hours, money and money per hour, and the group's money on its
// "ИТОГО:" line. The kind (7777, 7778) is the window's tag.
class TForm31 : public GroupedSheetWindow
{
    Q_OBJECT
public:
    explicit TForm31(QWidget *parent = nullptr);

    // The day sheet's two "По номенклатуре" commands: the kind on a month
    // (today's from the menu).
    void showKind(int kind, const QDate &day);
    void prepareKind(int kind, const QDate &day);

    int kind() const { return m_kind; }
    Dataset *H_Tabel_7777, *H_Tabel_7778;

protected:
    void bind(Dataset &sheet, const MonthRange &month) override;
    QVector<GridColumn> columnsFor(const MonthRange &month) const override;
    bool exportTo(Dataset &sheet, ExcelWriter &writer, const QString &heading,
                  const Timesheets::Caption &caption) override;

private:
    int m_kind = 7777;
};

extern TForm31 *Form31;
