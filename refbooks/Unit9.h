#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

// Adds a kind of operation (tag 1) or renames the current kind of the list
// (tag 2); the caption is set by the list.
class TForm9 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm9(QWidget *parent = nullptr);

    int Tag = 1;

    QGroupBox *GroupBox1;
    QLineEdit *Edit1;     // "Операция"
    QPushButton *Button1; // "Записать"
    QPushButton *Button2; // "Отмена"

public Q_SLOTS:
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TForm9 *Form9;
