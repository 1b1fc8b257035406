#pragma once

#include "dataset.h"
#include "listwindow.h"
#include "picks.h"

#include <optional>

// The nomenclature groups ("Номенклатура (26)"): the book of groups in list
// mode (tag 0), and the group picker of the maintenance-work dialog
// (picking mode 24), which offers the groups in use only.
class TForm26 : public ListWindow
{
    Q_OBJECT
public:
    explicit TForm26(QWidget *parent = nullptr);

    // Here "Удалить" is Button1, "Добавить" Button2 and "Изменить" /
    // "Выбрать" Button3 (the list window's buttons under these names).

    Dataset &item;    // the groups, level 2 of the classifier (owned by the window)
    Dataset item_gds; // what still uses a group

    // Menu "Справочники" / "Ном. группы": tag 0, the groups read, the
    // editing buttons shown. The caller shows the window and closes item.
    void openList();

    // Picking mode 24: the groups in use, "Выбрать", the narrow window
    // without the "Не используется" column; the window is shown modally and
    // put back as it was afterwards. The chosen group, or nothing when the
    // user left with "Выход" or there was no group to choose.
    std::optional<NomGroup> showPicking();

public Q_SLOTS:
    void Button1Click(); // delete
    void Button2Click(); // add
    void DBGrid1DblClick(); // change, or the pick in picking mode 24
    void Edit1Change();

private:
    TForm26(Dataset *list, QWidget *parent);
    QString m_restriction; // the picking mode's filter, kept by the search
    std::optional<NomGroup> m_picked;
};

extern TForm26 *Form26;
