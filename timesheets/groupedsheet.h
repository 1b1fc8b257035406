#pragma once

#include "dbgrid.h"
#include "monthrange.h"
#include "timesheetexport.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class Dataset;
class DatasetModel;
class ExcelWriter;
class GroupedGrid;
class GroupingProxyModel;
class MonthPicker;

// The frame of the timesheets grouped by nomenclature group ("Табель по
// ном. гр.", "Общий табель ЗП"): a read-only grid of the month's sheet query
// split into groups with their "ИТОГО:" lines, the month and year pickers of
// the recorded years, "Excel", "Обновить" and "Выход". A window says which
// query it shows, how a month binds it, its columns and its export.
class GroupedSheetWindow : public QDialog
{
    Q_OBJECT
public:
    explicit GroupedSheetWindow(QWidget *parent = nullptr);

    // The opener's part: the month (today's from the menu), the query run.
    void prepareMonth(const QDate &day);
    void closeQueries();

    GroupedGrid *DBGridEh1;
    GroupingProxyModel *Grouping;
    DatasetModel *SheetModel;
    MonthPicker *Picker;
    QComboBox *ComboBox1, *cb_year;
    Dataset *q_year;
    QPushButton *Button2; // Excel
    QPushButton *Button5; // Обновить
    QPushButton *Button1; // Выход

    Dataset *current() const { return m_current; }
    MonthRange month() const;
    // "Декабрь 2026": the month picker's text and the year, the export's heading.
    QString heading() const;

public Q_SLOTS:
    void ComboBox1Change();
    void Button2Click();
    void Button5Click();

protected:
    void setCurrent(Dataset *sheet);
    // Called after the grid's columns are set for a month; the group,
    // caption and sum columns are set up by the window's constructor.
    virtual void bind(Dataset &sheet, const MonthRange &month) = 0;
    virtual QVector<GridColumn> columnsFor(const MonthRange &month) const = 0;
    virtual bool exportTo(Dataset &sheet, ExcelWriter &writer, const QString &heading,
                          const Timesheets::Caption &caption) = 0;
    void setColumnsFor(const MonthRange &month);

    void done(int result) override;

    MonthRange m_shown;

private:
    Dataset *m_current = nullptr;
};
