#pragma once

#include "dataset.h"
#include "listwindow.h"
#include "picks.h"

#include <optional>

class QCheckBox;

// The operation list ("Операции") over the data module's Oper, with each
// operation's base price (the smallest of its price records). In picking
// mode 1 it is the operation picker of the shift-entry dialog.
class TForm4 : public ListWindow
{
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);

    // Tag: 0 list, 1 picking.
    QPushButton *Button5;   // "Excel"
    QCheckBox *CheckBox1;   // "Цены"

    // Reads every operation with its price records' smallest price and
    // count, also those without any. The caller shows the window and calls
    // closeList afterwards.
    void openList();
    // After the list mode: Oper closed and back to the picker's statement,
    // the data module's own.
    void closeList();
    // The picking mode, shown modally: starts on the first operation, or on
    // the operation with the given id when there is one. The chosen
    // operation, or nothing when the user left with "Выход" or the list was
    // empty.
    std::optional<PickedOperation> showPicking(int operationId);

    Dataset XLS_Rep; // every operation with its cena_new, for the export

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void DBGrid1DblClick();
    void Edit1Change();

private:
    void setListButtons(bool listMode);
    void pick();
    void openPrices();
    QString m_pickingSql; // the picker offers priced operations only
    std::optional<PickedOperation> m_picked;
};

extern TForm4 *Form4;
