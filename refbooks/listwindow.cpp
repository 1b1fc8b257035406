/*
 * Builds the dialog the reference-book lists share: a search line, a sortable grid bound to the
 * caller's Dataset, and the four buttons, stacked top to bottom. Keys typed in the search line
 * pass first through SearchBox::handleKey, which moves the list's current row on Up and Down and
 * consumes keys without a printable character. ListKeys maps Insert, Enter and Delete in the
 * search line and the grid to the buttons given to setKeyButtons. A subclass turns the typed text
 * into a filter and hands it to applySearch.
 */
#include "listwindow.h"
#include "dataset.h"
#include "listkeys.h"
#include "searchbox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ListWindow::ListWindow(const Look &look, Dataset &list, QWidget *parent) : QDialog(parent), m_list(list)
{
    setObjectName(QString::fromLatin1(look.objectName));
    setWindowTitle(look.caption);

    Label1 = new QLabel(QStringLiteral("&Поиск:"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setAccessibleName(look.searchName);
    Edit1->setAccessibleDescription(look.searchHint);
    Label1->setBuddy(Edit1);
    // Lets eventFilter see the search line's keys before the line edit handles them.
    Edit1->installEventFilter(this);

    DBGrid1 = new DBGrid(this);
    DBGrid1->setAccessibleName(look.gridName);
    DBGrid1->setColumns(look.columns);
    DBGrid1->setDataset(&list);
    DBGrid1->setSortable(true);

    Button1 = new QPushButton(QStringLiteral("Доб&авить"), this);
    Button2 = new QPushButton(QStringLiteral("&Изменить"), this);
    Button3 = new QPushButton(QStringLiteral("&Удалить"), this);
    Button4 = new QPushButton(QStringLiteral("Выход"), this);
    // Only the starting default; FormActivate moves the default to the change button once the
    // window is shown.
    Button1->setDefault(true);

    auto *search = new QHBoxLayout;
    search->addWidget(Label1);
    search->addWidget(Edit1, 1);

    extraButtons = new QHBoxLayout;
    auto *buttons = buttonRow = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addLayout(extraButtons);
    buttons->addStretch();
    buttons->addWidget(Button4);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);

    // The keyboard road: search, list, the buttons in their row, "Выход".
    // A window with controls of its own puts them between "Удалить" and
    // "Выход".
    setTabOrder(Edit1, DBGrid1);
    setTabOrder(DBGrid1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);

    connect(Button4, &QPushButton::clicked, this, &ListWindow::Button4Click);

    // ListKeys starts with no buttons; setKeyButtons gives it the three defaults, and a subclass
    // may call it again with others.
    m_keys = new ListKeys({}, this);
    m_keys->watch(Edit1);
    m_keys->watch(DBGrid1);
    setKeyButtons(Button1, Button2, Button3);
}

void ListWindow::setKeyButtons(QPushButton *add, QPushButton *change, QPushButton *remove)
{
    m_keys->setButtons({add, change, remove});
    m_changeButton = change;
}

void ListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void ListWindow::FormActivate()
{
    // Enter changes the row (or picks it): the button it presses is the
    // one drawn as the default.
    if (!m_changeButton->isHidden())
        m_changeButton->setDefault(true);
    // Edit1 is not visible before the dialog itself is shown, so this only works because showEvent
    // calls it after QDialog::showEvent.
    if (Edit1->isVisible())
        Edit1->setFocus();
}

bool ListWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key: Up, Down and unprintable keys never reach the line edit,
    // while printable text and the editing keys handleKey passes on do.
    if (watched == Edit1 && event->type() == QEvent::KeyPress)
        return SearchBox::handleKey(static_cast<QKeyEvent *>(event), m_list);
    return QDialog::eventFilter(watched, event);
}

void ListWindow::reject()
{
    // Esc and the close box end the dialog the same way "Выход" does, with Rejected.
    Button4Click();
}

void ListWindow::Button4Click()
{
    done(QDialog::Rejected);
}

void ListWindow::applySearch(const QString &filter)
{
    // An empty filter turns filtering off and leaves the old filter text in place.
    if (filter.isEmpty()) {
        m_list.setFiltered(false);
        return;
    }
    m_list.setFilter(filter);
    m_list.setFiltered(true);
}
