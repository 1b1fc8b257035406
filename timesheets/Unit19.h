#pragma once

#include "monthrange.h"

#include <QDialog>

class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;
class Dataset;
class DBGrid;
class MonthPicker;
class QComboBox;

// "Табель по времени": the hours sheet of one month by shift, one tab per
// shift with a worker's hours of each day and the month's total. Rebuilds
// the month's shift rows, prints the hours-by-day sheet and exports the
// month's hours of all shifts.
class TForm19 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm19(QWidget *parent = nullptr);

    // The opener of the day sheet's menu: the month of the given day.
    void showForMonth(const QDate &day);

    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;
    DBGrid *DBGrid1, *DBGrid2, *DBGrid3;
    QPushButton *Button1; // Перестроить
    QProgressBar *PB;
    QPushButton *Button2; // Excel
    QPushButton *Button6; // Печать
    QPushButton *Button5; // Обновить
    QPushButton *Button4; // Выход
    MonthPicker *Picker;
    QComboBox *ComboBox1, *ComboBox2;
    // The data module's monthly lists of shifts 1, 2 and 3.
    Dataset *H_Tabel_1, *H_Tabel_2, *H_Tabel_3;

    MonthRange month() const;
    void closeQueries();

public Q_SLOTS:
    void ComboBox1Change();
    void Button1Click();
    void Button2Click();
    void Button5Click();
    void Button6Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void colourGrids();
    MonthRange m_shown; // the month the grids are coloured for
};

extern TForm19 *Form19;
