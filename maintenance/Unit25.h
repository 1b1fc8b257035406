#pragma once

#include "dataset.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QPushButton;
class DBGrid;

// The maintenance-work list ("Хоз. работы (25)"): the maintenance-work and
// average-piecework records of one date, with add, change, delete and the
// month's average-piecework recalculation.
class TForm25 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm25(QWidget *parent = nullptr);

    // The records of the chosen date.
    Dataset fatigue;
    // The shift written into new records; 1 on every activation.
    int Shift = 1;

    DBGrid *DBGrid1;
    QPushButton *Button5; // "Добавить"
    QPushButton *Button6; // "Изменить"
    QPushButton *Button7; // "Удалить"
    QPushButton *Button1; // "Расчитать ср.сд."
    QDateEdit *DTPcker1;
    QCheckBox *CBox1;     // "Выходной"
    QPushButton *Button8; // "Выход"

    // The day sheet's opener: the list of that date, "Выходной" ticked on
    // a Saturday or Sunday. The caller then shows the window.
    void openForDate(const QDate &date);

    QDate listDate() const;
    // Reads the list again and goes back to a row number (or the last row).
    void reopenAt(int recNo);

public Q_SLOTS:
    void FormActivate();
    void DTPcker1Change();
    void CBox1Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override; // the list takes the keys at once

private:
    void openList();
    // Shows the opened dialog; reads the list again when it saved.
    void editRecord(int recNo);
};

extern TForm25 *Form25;
