#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// "Ведение групп (29)": adds a nomenclature group (tag 1) or changes the
// current group of the list (tag 2). The check box keeps its state between
// uses.
class TForm29 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm29(QWidget *parent = nullptr);

    int Tag = 1;

    QGroupBox *GroupBox1;
    QLineEdit *Edit1;
    QCheckBox *CheckBox1; // "Не используется"
    QPushButton *Button1; // "Записать"
    QPushButton *Button6; // "Выход"

public Q_SLOTS:
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TForm29 *Form29;
