#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The operation dialog ("Цена операции"): adds an operation (tag 1) or
// changes the product, kind and stage of the current operation of the list
// (tag 2). The product and the kind are chosen in their books' picking
// modes; the combination of kind, stage and product stays unique.
class TForm10 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm10(QWidget *parent = nullptr);

    int Tag = 1;
    int KindId = 0;    // the chosen kind of operation
    int ProductId = 0; // the chosen product
    // The operation the last add created (0 when none).
    int AddedOperationId = 0;

    QGroupBox *GroupBox1;
    QLineEdit *Edit1;     // "Марка изделия", read-only
    QPushButton *Button3; // "..." products
    QLineEdit *Edit2;     // "Операция", read-only
    QPushButton *Button4; // "..." kinds
    QComboBox *ComboBox1; // "Вид": the stage
    QPushButton *Button1; // "Записать"
    QPushButton *Button2; // "Отмена"

public Q_SLOTS:
    void Button1Click();
    void Button3Click();
    void Button4Click();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TForm10 *Form10;
