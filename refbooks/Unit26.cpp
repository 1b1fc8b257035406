/*
 * Keeps the book of nomenclature groups in two modes over one dataset, item. In list mode (Tag 0)
 * the buttons add, change or delete a group, and adding and changing go through Form29, which
 * writes to the database and reopens item. In picking mode 24, showPicking narrows the window,
 * limits the list to groups not marked excluded, runs it modally and returns the chosen group. The
 * search box and the picking restriction are joined into one filter by Edit1Change. Every path
 * that shows Form29 saves the current row first and moves back to it afterwards, because Form29's
 * reopen moves the cursor.
 */
#include "Unit26.h"
#include "Unit29.h"
#include "catalog.h"
#include "messageboxes.h"
#include "messages.h"
#include "modal.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TForm26 *Form26 = nullptr;

namespace {
constexpr int kListWidth = 585;
constexpr int kPickWidth = 460;
constexpr int kHeight = 480;
const QString kGroupInUse = QStringLiteral(
    "Номенклатурная группа используется в других данных предприятия, поэтому её нельзя удалить. "
    "Отметьте её как «Не используется».");
} // namespace

// The public constructor builds the group dataset here and hands it to the private one, so the
// base ListWindow and the item reference are bound to the same object.
TForm26::TForm26(QWidget *parent) : TForm26(new Dataset(Catalog::groupListSql()), parent) {}

TForm26::TForm26(Dataset *list, QWidget *parent)
    : ListWindow({"Form26", QStringLiteral("Номенклатура (26)"), QStringLiteral("Поиск по наименованию"),
                  QStringLiteral("Первые буквы наименования группы; стрелки вверх и вниз выбирают строку"),
                  QStringLiteral("Номенклатурные группы"),
                  {
                      {QStringLiteral("s_caption"), QStringLiteral("Наименование"), 407},
                      {QStringLiteral("s_excl"), QStringLiteral("Не используется"), 125, Qt::AlignCenter},
                  }},
                 *list, parent)
    , item(*list)
    , item_gds(Catalog::groupUsageSql())
{
    // Parenting the dataset to the window makes Qt destroy it along with the window.
    list->setParent(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Named after their places: Button2 adds, Button3 changes, Button1 deletes.
    Button2->setText(QStringLiteral("Доб&авить"));
    Button3->setText(QStringLiteral("&Изменить"));
    Button1->setText(QStringLiteral("&Удалить"));
    // With default and autoDefault off, pressing Enter never triggers the delete button, even when
    // it has focus.
    Button1->setDefault(false);
    Button1->setAutoDefault(false);
    buttonRow->removeWidget(Button1);
    // The delete button is put at index 2 of the button row, which matches the tab order set
    // below.
    buttonRow->insertWidget(2, Button1);
    setKeyButtons(Button2, Button3, Button1);

    setTabOrder(Edit1, DBGrid1);
    setTabOrder(DBGrid1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button1);
    setTabOrder(Button1, Button4);
    setFixedSize(kListWidth, kHeight);

    connect(Button1, &QPushButton::clicked, this, &TForm26::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm26::Button2Click);
    // "Изменить" / "Выбрать" and a double-click share one handler, so both do the same thing in
    // each mode.
    connect(Button3, &QPushButton::clicked, this, &TForm26::DBGrid1DblClick);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TForm26::DBGrid1DblClick);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm26::Edit1Change);
}

void TForm26::Edit1Change()
{
    // In picking mode 24 the search keeps to the groups in use.
    const QString search = Catalog::groupFilter(Edit1->text());
    // The picking restriction comes first. For example, in mode 24 a search S gives "b_excluded =
    // 0 and S". In list mode with an empty box, the filter is empty and every group shows.
    QString filter = m_restriction;
    if (!search.isEmpty())
        filter = filter.isEmpty() ? search : filter + QStringLiteral(" and ") + search;
    applySearch(filter);
}

void TForm26::openList()
{
    // Tag and the restriction are reset before the reopen and the search, so nothing left over
    // from picking filters the list.
    Tag = 0;
    m_restriction.clear();
    item.reopen();
    Edit1Change();
    Button3->setText(QStringLiteral("&Изменить"));
    Button3->setDefault(false);
    Button1->show();
    Button2->show();
}

std::optional<NomGroup> TForm26::showPicking()
{
    Tag = 24;
    // Cleared so that leaving with "Выход" returns nothing instead of the previous pick.
    m_picked.reset();
    m_restriction = QStringLiteral("b_excluded = 0");
    Button3->setText(QStringLiteral("&Выбрать"));
    Button3->setDefault(true);
    Button1->hide();
    Button2->hide();
    // Column 1 is "Не используется". It is hidden because only groups in use are offered, and 585
    // − 125 gives the narrow width of 460.
    DBGrid1->setColumnHidden(1, true);
    setFixedSize(kPickWidth, kHeight);
    item.reopen();
    Edit1Change();
    // Blocks until the window closes. Everything after it puts the list-mode layout, data and Tag
    // back.
    Modal::show(this);
    Button1->show();
    Button2->show();
    DBGrid1->setColumnHidden(1, false);
    Button3->setDefault(false);
    item.close();
    setFixedSize(kListWidth, kHeight);
    m_restriction.clear();
    item.setFiltered(false);
    Tag = 0;
    return m_picked;
}

void TForm26::DBGrid1DblClick()
{
    if (Tag == 24) {
        // An empty list leaves m_picked unset, but the window still closes as accepted.
        if (!item.isEmpty())
            m_picked = NomGroup{item.intValue(QStringLiteral("id")), item.text(QStringLiteral("s_caption"))};
        done(QDialog::Accepted);
        return;
    }
    if (item.isEmpty())
        return; // no group to change
    // Form29's save reopens item, which moves the cursor. The row is saved here and restored after
    // the dialog.
    const int row = item.recNo();
    // Tag 2 makes Form29 update the group whose id is current in item when the user saves. Because
    // of this, the current row must be the edited group while Form29 is open.
    Form29->Tag = 2;
    Form29->Edit1->setText(item.text(QStringLiteral("s_caption")).trimmed());
    Form29->CheckBox1->setChecked(item.intValue(QStringLiteral("b_excluded")) != 0);
    Modal::show(Form29);
    item.setRecNo(row);
}

void TForm26::Button2Click()
{
    if (Tag != 0)
        return;
    const int row = item.recNo();
    // Only the name is cleared. CheckBox1 keeps whatever state it was last left in.
    Form29->Edit1->clear();
    Form29->Tag = 1;
    Modal::show(Form29);
    item.setRecNo(row);
}

void TForm26::Button1Click()
{
    if (Tag != 0 || item.isEmpty())
        return;
    const int id = item.intValue(QStringLiteral("id"));
    // The dataset is closed before its parameters are set, and then opened to count the group's
    // uses. The same id is bound to all three parameters.
    item_gds.close();
    for (const char *p : {"id_nom1", "id_nom2", "id_nom3"})
        item_gds.setParam(QString::fromLatin1(p), id);
    item_gds.open();
    const int products = item_gds.intValue(QStringLiteral("cnt_gds"));
    const int records = item_gds.intValue(QStringLiteral("cnt_f"));
    const int positions = item_gds.intValue(QStringLiteral("cnt_s"));
    item_gds.close();
    // Products block the delete first. Records and positions are reported together under one
    // message about operations.
    if (products > 0) {
        Msg::error(QStringLiteral("В номенклатурной группе есть изделия."), QStringLiteral("Удаление"));
        return;
    }
    if (records > 0 || positions > 0) {
        Msg::error(QStringLiteral("В номенклатурной группе есть операции."), QStringLiteral("Удаление"));
        return;
    }
    if (Msg::askDelete(QStringLiteral("Удалить позицию из списка?"), item.text(QStringLiteral("s_caption"))))
        Catalog::runDelete(Catalog::deleteGroupSql(id), kGroupInUse);
    const int row = item.recNo();
    item.reopen();
    // The row is restored only when the list is not empty and the saved row is above 0.
    if (!item.isEmpty() && row > 0)
        item.setRecNo(row);
}
