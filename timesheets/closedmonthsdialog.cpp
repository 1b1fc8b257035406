/*
 * Lets the user close or reopen the month chosen in a picker, showing its state and the list of
 * closed months read from the database. A picker change, a pick of another month in the list and
 * every confirmed close or reopen end in refresh. refresh rereads the list and enables just one of
 * the two buttons. The button handlers ask for confirmation first and turn ClosedMonths results
 * and errors into messages.
 */
#include "closedmonthsdialog.h"
#include "closedmonths.h"
#include "dberror.h"
#include "messages.h"
#include "modal.h"
#include "monthpicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ClosedMonthsDialog::ClosedMonthsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Закрытые месяцы"));
    Months = new MonthPicker(MonthPicker::Years::Fixed, this);
    State = new QLabel(this);
    State->setWordWrap(true);
    State->setAccessibleName(QStringLiteral("Состояние месяца"));
    auto *listLabel = new QLabel(QStringLiteral("&Список закрытых месяцев:"), this);
    Closed = new QListWidget(this);
    Closed->setAccessibleName(QStringLiteral("Закрытые месяцы"));
    // The & in the label's text gives the list a keyboard shortcut through this buddy link.
    listLabel->setBuddy(Closed);
    CloseButton = new QPushButton(QStringLiteral("&Закрыть месяц"), this);
    ReopenButton = new QPushButton(QStringLiteral("&Открыть месяц"), this);
    ExitButton = new QPushButton(QStringLiteral("Выход"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CloseButton);
    buttons->addWidget(ReopenButton);
    buttons->addStretch();
    buttons->addWidget(ExitButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Months);
    layout->addWidget(State);
    layout->addWidget(listLabel);
    layout->addWidget(Closed);
    layout->addLayout(buttons);
    resize(420, 360);

    connect(Months, &MonthPicker::changed, this, &ClosedMonthsDialog::refresh);
    connect(CloseButton, &QPushButton::clicked, this, &ClosedMonthsDialog::closeMonthClick);
    connect(ReopenButton, &QPushButton::clicked, this, &ClosedMonthsDialog::reopenMonthClick);
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);
    // A month of the list is chosen by picking it.
    connect(Closed, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 comes when the list has no current item, so there is no month to take.
        if (row < 0)
            return;
        const QDate first = Closed->item(row)->data(Qt::UserRole).toDate();
        // The item holds the month's first day; when that is already the picker's month, nothing
        // is reread.
        if (first.isValid() && !(MonthRange::of(first) == Months->month())) {
            Months->setMonth(MonthRange::of(first));
            refresh();
        }
    });
}

void ClosedMonthsDialog::showFor(const QDate &day)
{
    Months->setMonth(MonthRange::of(day));
    refresh();
    Modal::show(this);
}

void ClosedMonthsDialog::refresh()
{
    try {
        const MonthRange month = Months->month();
        const QVector<MonthRange> closed = ClosedMonths::list();
        // Without the blocker, clear() and setCurrentItem would reach the row handler, which could
        // move the picker and call refresh again.
        const QSignalBlocker block(Closed);
        Closed->clear();
        bool chosenClosed = false;
        for (const MonthRange &m : closed) {
            auto *item = new QListWidgetItem(m.caption(), Closed);
            item->setData(Qt::UserRole, m.first());
            if (m == month) {
                chosenClosed = true;
                Closed->setCurrentItem(item);
            }
        }
        State->setText(chosenClosed
                           ? QStringLiteral("Месяц %1 закрыт: его позиции и записи хоз. работ не меняются.").arg(month.inWords())
                           : QStringLiteral("Месяц %1 открыт.").arg(month.inWords()));
        // A closed month offers only reopening, and an open one only closing.
        CloseButton->setEnabled(!chosenClosed);
        ReopenButton->setEnabled(chosenClosed);
    } catch (const DbError &e) {
        // The list is read before anything changes, so a DbError leaves the list, the text and the
        // buttons as they were.
        Msg::error(e.message());
    }
}

void ClosedMonthsDialog::closeMonthClick()
{
    const MonthRange month = Months->month();
    if (!Msg::ask(QStringLiteral("Закрыть месяц %1?\nПозиции смен, записи хоз. работ и ср. сдельной и табель этого "
                                 "месяца больше нельзя будет добавлять, изменять и удалять, пока месяц не откроют.")
                      .arg(month.inWords()),
                  QStringLiteral("Закрытые месяцы")))
        return;
    try {
        // False means the month was already in the list; this is reported, not treated as an
        // error.
        if (!ClosedMonths::close(month))
            Msg::info(QStringLiteral("Месяц %1 уже закрыт.").arg(month.inWords()));
    } catch (const DbError &e) {
        Msg::error(QStringLiteral("Месяц %1 не закрыт.\n%2").arg(month.inWords(), e.message()));
    } catch (const UserError &e) {
        // UserError comes from an invalid month, before the database is reached.
        Msg::error(e.message());
    }
    // Runs after success and after either error, so the state line and buttons follow the
    // database; a declined question returns earlier and changes nothing.
    refresh();
}

void ClosedMonthsDialog::reopenMonthClick()
{
    const MonthRange month = Months->month();
    if (!Msg::ask(QStringLiteral("Открыть месяц %1?\nЕго позиции и записи снова можно будет изменять.").arg(month.inWords()),
                  QStringLiteral("Закрытые месяцы")))
        return;
    try {
        if (!ClosedMonths::reopen(month))
            Msg::info(QStringLiteral("Месяц %1 не был закрыт.").arg(month.inWords()));
    } catch (const DbError &e) {
        Msg::error(QStringLiteral("Месяц %1 не открыт.\n%2").arg(month.inWords(), e.message()));
    } catch (const UserError &e) {
        Msg::error(e.message());
    }
    refresh();
}
