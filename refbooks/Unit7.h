#pragma once

#include "dataset.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// "Изделие": adds a product (tag 1) or changes the current product of the
// list (tag 2): its mark, the "Расценка" number (kept as massa, shown as
// "Коробки") and its nomenclature group, one of the groups in use.
class TForm7 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm7(QWidget *parent = nullptr);

    int Tag = 1;

    QGroupBox *GroupBox1;
    QLineEdit *Edit1;     // "Марка"
    QLineEdit *Edit2;     // "Расценка"
    QComboBox *cb_item;   // nomenclature group
    QPushButton *Button1; // "Записать"
    QPushButton *Button2; // "Отмена"

    Dataset item; // the groups in use

    // Reads the groups into cb_item. groupId > 0 selects that group, 0
    // selects none, -1 keeps the group chosen before.
    void openGroups(int groupId = -1);
    void closeGroups();

    // digits and Backspace pass, "." and "," become ".", the rest is dropped.
    static QChar Edit2KeyPress(QChar typed, bool *pass);

public Q_SLOTS:
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TForm7 *Form7;
