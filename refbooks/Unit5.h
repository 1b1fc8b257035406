#pragma once

#include "listwindow.h"
#include "picks.h"

#include <optional>

// The worker list ("Список рабочих") over the data module's Workers: the
// workers reference book in list mode (tag 0), and the worker picker of the
// dialogs that book a worker's hours (picking mode, tag 1).
class TForm5 : public ListWindow
{
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);

    // The mode lives in Tag: 0 list, 1 picking.

    // Prepares the list mode (menu "Справочники" / "Рабочие"): tag 0, the
    // workers read, the editing buttons back. The caller shows the window and
    // closes Workers afterwards.
    void openList();
    // The picking mode: a cleared search box, then the list shown modally.
    // The chosen worker, or nothing when the user left with "Выход" or the
    // list was empty.
    std::optional<PickedWorker> showPicking();

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Edit1Change();

private:
    void pick();
    std::optional<PickedWorker> m_picked;
};

extern TForm5 *Form5;
