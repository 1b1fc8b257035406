#pragma once

#include "monthrange.h"
#include "timesheetqueries.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class Dataset;
class DBGrid;
class MonthPicker;

// The monthly timesheet with money, in four variants (piecework, general,
// maintenance work, average piecework): a worker's hours of each day, the
// month's hours, earnings and earnings per hour, and the four money totals
// of the month under the grid. Rebuilds the month's maintenance rows of the
// hours sheet and exports the sheet in the variant's columns.
class TForm27 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm27(QWidget *parent = nullptr);

    // The four openers of the day sheet's menu: the variant on a month
    // (today's from the menu).
    void showVariant(Timesheets::Variant variant, const QDate &day);
    // What an opener does before showing the window.
    void prepareVariant(Timesheets::Variant variant, const QDate &day);
    void closeQueries();

    ::DBGrid *DBGrid;
    MonthPicker *Picker;
    QComboBox *ComboBox1, *cb_year;
    Dataset *q_year;
    QLabel *LabelPrice8, *LabelPrice7, *LabelPrice, *LabelAll; // the totals' values
    QPushButton *Button2; // Excel
    QPushButton *Button5; // Обновить
    QPushButton *Button3; // Перестроить
    QProgressBar *PB;
    QPushButton *Button1; // Выход

    Dataset *H_Tabel0, *H_Tabel_all, *H_Tabel7777, *H_Tabel7778;
    Dataset *price, *price7, *price8, *all_price;
    Dataset *current() const { return m_current; }
    Timesheets::Variant variant() const { return m_variant; }
    MonthRange month() const;
    int baseNameWidth() const { return m_baseWidth; }
    int nameColumnWidth() const;

public Q_SLOTS:
    void ComboBox1Change();
    void Button2Click();
    void Button3Click();
    void Button5Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    Dataset *sheetOf(Timesheets::Variant variant) const;
    void setColumnsFor(const MonthRange &month);
    void showTotals();

    Timesheets::Variant m_variant = Timesheets::Variant::Piecework;
    Dataset *m_current = nullptr;
    int m_baseWidth = 208;
    MonthRange m_shown;
};

extern TForm27 *Form27;
