/*
 * The list window of one date's maintenance and average-piecework records. The constructor binds
 * the grid to fatigue, whose statement is listSql(); openList() reopens it with the date from
 * DTPcker1 as d_date. Add and change hand the list's date and the "Выходной" box to one of
 * Form24's openers, and editRecord() then shows Form24 modally and reads the list again only when
 * it was accepted. Delete and the month's recalculation call MaintenanceWork directly and then
 * always reread. Each action takes the current row number first, so reopenAt() can bring the
 * cursor back to the same row.
 */
#include "Unit25.h"
#include "Unit24.h"
#include "dberror.h"
#include "dbgrid.h"
#include "errordisplay.h"
#include "listkeys.h"
#include "maintenancework.h"
#include "messageboxes.h"
#include "messages.h"
#include "modal.h"
#include "money.h"
#include "waitcursor.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm25 *Form25 = nullptr;


TForm25::TForm25(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form25"));
    setWindowTitle(QStringLiteral("Хоз. работы (25)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    // Only the statement is set here; its d_date parameter is bound on each openList().
    fatigue.setSql(MaintenanceWork::listSql());

    DBGrid1 = new DBGrid(this);
    DBGrid1->setAccessibleName(QStringLiteral("Хоз. работы"));
    const auto centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    DBGrid1->setColumns({
        {QStringLiteral("fio"), QStringLiteral("ФИО"), 300},
        {QStringLiteral("s_caption"), QStringLiteral("Номенклатура"), 267},
        {QStringLiteral("vid"), QStringLiteral("Работа"), 156},
        {QStringLiteral("price"), QStringLiteral("Цена"), 80, right},
        {QStringLiteral("cnt"), QStringLiteral("Кол-во"), 64, right},
        {QStringLiteral("summ"), QStringLiteral("Итого"), 80, right, true, QStringLiteral("#0.00")},
        {QStringLiteral("s_holiday"), QStringLiteral("Вых."), 33, centred},
        {QStringLiteral("s_night"), QStringLiteral("Ноч."), 33, centred},
    });
    // An hour's price keeps its kopeck fractions (a day off at night is 2.4
    // times the base): shown as stored, without trailing zeros.
    DBGrid1->setCellStyle([](const Dataset &d, int row, const QString &field, int role) -> QVariant {
        if (field != QLatin1String("price") || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        const auto price = Money::parse(d.valueAt(row, field).toString());
        // The stored value is written back in general form with ',' instead of a fixed two
        // decimals, so fractions such as those from the 1.2 night factor stay visible.
        return price ? QVariant(price->toGeneral(QLatin1Char(','))) : QVariant();
    });
    DBGrid1->setDataset(&fatigue);

    Button5 = new QPushButton(QStringLiteral("Доб&авить"), this);
    Button6 = new QPushButton(QStringLiteral("&Изменить"), this);
    Button7 = new QPushButton(QStringLiteral("&Удалить"), this);
    Button1 = new QPushButton(QStringLiteral("&Расчитать ср.сд."), this);
    Button5->setToolTip(QStringLiteral("Новая запись (Insert)"));
    Button6->setToolTip(QStringLiteral("Изменить выбранную запись (Enter)"));
    Button7->setToolTip(QStringLiteral("Удалить выбранную запись (Delete)"));
    auto *dateLabel = new QLabel(QStringLiteral("&Дата:"), this);
    DTPcker1 = new QDateEdit(this);
    DTPcker1->setCalendarPopup(true);
    DTPcker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DTPcker1->setAccessibleName(QStringLiteral("Дата"));
    dateLabel->setBuddy(DTPcker1);
    CBox1 = new QCheckBox(QStringLiteral("&Выходной"), this);
    Button8 = new QPushButton(QStringLiteral("Выход"), this);

    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{Button5, Button6, Button7, Button1, dateLabel, DTPcker1, CBox1})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(Button8);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(bar);
    resize(1080, 560);

    connect(Button5, &QPushButton::clicked, this, &TForm25::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm25::Button6Click);
    // A double-click on a row does the same as "Изменить".
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TForm25::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm25::Button7Click);
    connect(Button1, &QPushButton::clicked, this, &TForm25::Button1Click);
    connect(Button8, &QPushButton::clicked, this, &QDialog::reject);
    connect(DTPcker1, &QDateEdit::dateChanged, this, &TForm25::DTPcker1Change);
    connect(CBox1, &QCheckBox::toggled, this, &TForm25::CBox1Click);

    // The list's keys: Insert, Enter, Delete.
    (new ListKeys({Button5, Button6, Button7}, this))->watch(DBGrid1);
    // Tab goes from the grid straight to the buttons.
    setTabOrder(DBGrid1, Button5);
}

void TForm25::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DBGrid1->setFocus();
}

QDate TForm25::listDate() const
{
    return DTPcker1->date();
}

void TForm25::openForDate(const QDate &date)
{
    // With the date editor's signals blocked, setting the date does not run DTPcker1Change() on
    // its own; it is called once, explicitly, and FormActivate() then opens the list for the new
    // date.
    const QSignalBlocker quiet(DTPcker1);
    DTPcker1->setDate(date);
    DTPcker1Change();
    FormActivate();
}

void TForm25::openList()
{
    WaitCursor wait;
    fatigue.close();
    fatigue.setParam(QStringLiteral("d_date"), listDate());
    fatigue.open();
}

void TForm25::FormActivate()
{
    openList();
    // Every activation sets Shift back to 1.
    Shift = 1;
}

void TForm25::DTPcker1Change()
{
    const int weekday = listDate().dayOfWeek();
    // A weekend date ticks "Выходной" and any other date clears it, so a date change overrides a
    // box ticked or cleared by hand.
    CBox1->setChecked(weekday == Qt::Saturday || weekday == Qt::Sunday);
    // Before the first FormActivate() the list is closed and stays so; afterwards a date change
    // rereads it, and a failing read goes to ErrorDisplay::guard instead of out of the slot.
    if (fatigue.isOpen())
        ErrorDisplay::guard([this] { openList(); });
}

void TForm25::CBox1Click()
{
    // A ticked "Выходной" is shown in bold on red; unticking clears the style sheet.
    CBox1->setStyleSheet(CBox1->isChecked() ? QStringLiteral("QCheckBox { color: black; background-color: red; font-weight: bold; }")
                                            : QString());
}

void TForm25::reopenAt(int recNo)
{
    fatigue.reopen();
    // An empty list or a row number below 1 leaves the cursor wherever the reopen put it.
    if (!fatigue.isEmpty() && recNo >= 1)
        fatigue.setRecNo(recNo);
}

void TForm25::Button5Click()
{
    // Taken before the dialog opens, so that after a save the list returns to the row the user was
    // on.
    const int recNo = fatigue.recNo();
    Form24->openAdd(listDate(), CBox1->isChecked());
    editRecord(recNo);
}

void TForm25::Button6Click()
{
    // With no rows there is nothing to change, so Enter or a double-click on an empty list does
    // nothing.
    if (fatigue.isEmpty())
        return;
    const int recNo = fatigue.recNo();
    Form24->openChange(fatigue, listDate(), CBox1->isChecked());
    editRecord(recNo);
}

void TForm25::editRecord(int recNo)
{
    // type_work is closed after every showing, saved or not; the list is read again only on
    // Accepted, so a cancelled dialog leaves the list and its cursor untouched.
    const bool saved = Modal::show(Form24) == QDialog::Accepted;
    Form24->type_work.close();
    // The saved record in the list, on the row that was current.
    if (saved)
        reopenAt(recNo);
}

void TForm25::Button7Click()
{
    if (fatigue.isEmpty())
        return;
    // The confirmation names the record, e.g. "fio — group, kind, 8 ч.", with the text fields
    // trimmed.
    const QString what = QStringLiteral("%1 — %2, %3, %4 ч.")
                             .arg(fatigue.text(QStringLiteral("fio")).trimmed(),
                                  fatigue.text(QStringLiteral("s_caption")).trimmed(),
                                  fatigue.text(QStringLiteral("vid")).trimmed(), fatigue.text(QStringLiteral("cnt")));
    if (!Msg::askDelete(QStringLiteral("Удалить позицию из списка?"), what))
        return;
    const int recNo = fatigue.recNo();
    try {
        // A UserError, such as the record already deleted on another workstation, is shown to the
        // user; any other exception leaves this slot.
        MaintenanceWork::remove(fatigue.intValue(QStringLiteral("id")));
    } catch (const UserError &e) {
        Msg::error(e.message());
    }
    // Runs after a failed delete too, so a record removed elsewhere drops out of the list.
    reopenAt(recNo);
}

void TForm25::Button1Click()
{
    const int recNo = fatigue.recNo();
    {
        WaitCursor wait;
        // Recalculates the prices of the list date's whole month, not only the shown date; the
        // wait cursor's block ends before the list is read again, and the count of priced records
        // is not used.
        MaintenanceWork::recalculateAveragePiecework(listDate().month(), listDate().year());
    }
    reopenAt(recNo);
}
