#pragma once

#include "listwindow.h"
#include "picks.h"

#include <optional>

// The kinds of operation ("Виды операций (8)") over the data module's
// Vid_oper: the book of kinds in list mode (tag 0, no search box), and the
// kind picker of the operation dialog (picking mode 1).
class TForm8 : public ListWindow
{
    Q_OBJECT
public:
    explicit TForm8(QWidget *parent = nullptr);

    // Menu "Справочники" / "Операции": tag 0, every kind read, the editing
    // buttons shown, the search box hidden. The caller shows the window and
    // closes Vid_oper.
    void openList();
    // Picking mode 1 for the operation dialog: a cleared search box, then the
    // list shown modally. The chosen kind, or nothing when the user left with
    // "Выход" or the list was empty.
    std::optional<PickedKind> showPicking();

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Edit1Change();

private:
    void showSearch(bool shown);
    std::optional<PickedKind> m_picked;
};

extern TForm8 *Form8;
