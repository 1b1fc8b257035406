/*
 * Lists the kinds of operation from the data module's Vid_oper in two modes, kept in Tag. In list
 * mode (openList) the buttons add and rename kinds through Form9, and delete a kind after checks
 * on its use. In picking mode (showPicking) the search box filters by the first letters. "Выбрать"
 * or a double click stores the current kind in m_picked and ends the modal window. After the modal
 * loop, showPicking restores the list-mode look and closes Vid_oper.
 */
#include "Unit8.h"
#include "Unit6.h"
#include "Unit9.h"
#include "catalog.h"
#include "messageboxes.h"
#include "messages.h"
#include "modal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm8 *Form8 = nullptr;

TForm8::TForm8(QWidget *parent)
    : ListWindow({"Form8", QStringLiteral("Виды операций (8)"), QStringLiteral("Поиск по названию"),
                  QStringLiteral("Первые буквы вида операции; стрелки вверх и вниз выбирают строку"),
                  QStringLiteral("Виды операций"),
                  {
                      {QStringLiteral("VID"), QStringLiteral("Операции"), 309},
                  }},
                 DataModule6->Vid_oper, parent)
{
    // The search box belongs to picking mode, so it starts hidden.
    showSearch(false);
    resize(420, 480);

    connect(Button1, &QPushButton::clicked, this, &TForm8::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm8::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm8::Button3Click);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TForm8::Button2Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm8::Edit1Change);
}

void TForm8::showSearch(bool shown)
{
    Label1->setVisible(shown);
    Edit1->setVisible(shown);
}

void TForm8::Edit1Change()
{
    applySearch(Catalog::kindFilter(Edit1->text()));
}

void TForm8::openList()
{
    Tag = 0;
    Dataset &kinds = DataModule6->Vid_oper;
    // A filter left over from picking is dropped before the reopen, so every kind is listed.
    kinds.setFiltered(false);
    kinds.reopen();
    Button2->setDefault(false);
    Button2->setText(QStringLiteral("&Изменить"));
    Button1->setDefault(true);
    Button1->show();
    Button3->show();
    showSearch(false);
}

std::optional<PickedKind> TForm8::showPicking()
{
    Tag = 1;
    // m_picked is cleared first, so leaving without a choice returns nothing rather than the
    // previous pick.
    m_picked.reset();
    Dataset &kinds = DataModule6->Vid_oper;
    kinds.reopen();
    Button2->setText(QStringLiteral("&Выбрать"));
    Button2->setDefault(true);
    Button1->hide();
    Button3->hide();
    showSearch(true);
    Edit1->clear();
    // Edit1Change is called directly because clear() on an already empty box emits no textChanged.
    // An empty text gives an empty filter.
    Edit1Change();
    Modal::show(this);
    Button2->setDefault(false);
    showSearch(false);
    // This runs after the modal loop returns, so neither the filter nor the open dataset outlives
    // the picking.
    kinds.setFiltered(false);
    kinds.close();
    return m_picked;
}

void TForm8::Button1Click()
{
    if (Tag != 0)
        return;
    Form9->Edit1->clear();
    Form9->setWindowTitle(QStringLiteral("Заведение нового вида операций"));
    Form9->Tag = 1;
    Modal::show(Form9);
}

void TForm8::Button2Click()
{
    Dataset &kinds = DataModule6->Vid_oper;
    if (Tag != 0) {
        // An empty list still closes the window as accepted, but m_picked stays empty.
        if (!kinds.isEmpty())
            m_picked = PickedKind{kinds.intValue(QStringLiteral("id")), kinds.text(QStringLiteral("vid")).trimmed()};
        done(QDialog::Accepted);
        return;
    }
    if (kinds.isEmpty())
        return; // no kind to change
    Form9->setWindowTitle(QStringLiteral("Изменение данных вида операции"));
    Form9->Tag = 2;
    Form9->Edit1->setText(kinds.text(QStringLiteral("vid")).trimmed());
    Modal::show(Form9);
}

void TForm8::Button3Click()
{
    Dataset &kinds = DataModule6->Vid_oper;
    if (Tag != 0 || kinds.isEmpty())
        return;
    const int id = kinds.intValue(QStringLiteral("id"));
    const QString name = kinds.text(QStringLiteral("vid")).trimmed();
    // The hourly kinds are refused before any query, even when no operation uses them.
    if (Catalog::isHourlyKind(id)) {
        Msg::error(QStringLiteral("Вид операции «%1» нужен для учёта хоз. работ и средней сдельной, его нельзя удалить. "
                                  "Переименовать его можно.")
                       .arg(name),
                   QStringLiteral("Удаление"));
        return;
    }
    // Any operation of this kind stops the delete, and the message shows how many there are.
    const int operations = selectValue(Catalog::kindUsageSql(id)).toInt();
    if (operations > 0) {
        Msg::error(QStringLiteral("Вид операции «%1» есть в операциях изделий (%2), его нельзя удалить. "
                                  "Сначала удалите эти операции в справочнике «Цены».")
                       .arg(name)
                       .arg(operations),
                   QStringLiteral("Удаление"));
        return;
    }
    if (!Msg::askDelete(QStringLiteral("Удалить вид операции?"), name))
        return;
    // A reference these checks did not see makes the database refuse the delete. runDelete turns
    // that refusal into this message naming the kind.
    Catalog::runDelete(Catalog::deleteKindSql(id),
                       QStringLiteral("Вид операции «%1» используется в других данных предприятия, его нельзя удалить.").arg(name));
    kinds.reopen();
}
