#pragma once

#include "listwindow.h"
#include "picks.h"

#include <optional>

// The products ("Изделия (3)") over the data module's Izdel: the book of
// products in list mode (tag 0), and the product picker of the operation
// dialog (picking mode 1).
class TForm3 : public ListWindow
{
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    // Menu "Справочники" / "Изделия": tag 0, the products read, the editing
    // buttons shown. The caller shows the window and closes Izdel.
    void openList();
    // Picking mode 1 for the operation dialog: a cleared search box, then the
    // list shown modally. The chosen product, or nothing when the user left
    // with "Выход" or the list was empty.
    std::optional<PickedProduct> showPicking();

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Edit1Change();

private:
    std::optional<PickedProduct> m_picked;
};

extern TForm3 *Form3;
