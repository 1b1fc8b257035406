/*
 * Builds the day-sheet window: a menu bar, four shift radio buttons, a date picker, a day-off box,
 * a grid of shift positions and the action buttons, all wired to the slots below. The grid shows
 * one of four shift lists held by DataModule6; selectShift chooses it and stores the number in
 * ShiftMode, and the add, change, copy, delete and approve slots all act on that list through
 * listOfShift. openShiftLists re-reads all four lists for one date. It runs on the first show,
 * after every child window opened through showChild, and when the date picker commits a date.
 * FormCreate binds the grid and starts the 30-second timer, whose only job is emitting
 * versionCheckDue, and applyRights disables what the login's role may not use.
 */
#include "Unit1.h"
#include "Unit32.h"
#include "closedmonthsdialog.h"
#include "exportfolder.h"
#include "Unit11.h"
#include "Unit25.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit8.h"
#include "Unit26.h"
#include "Unit6.h"
#include "Unit18.h"
#include "Unit19.h"
#include "Unit27.h"
#include "Unit30.h"
#include "Unit31.h"
#include "clock.h"
#include "dataset.h"
#include "dberror.h"
#include "dbgrid.h"
#include "shiftentry.h"
#include "listkeys.h"
#include "messageboxes.h"
#include "messages.h"
#include "modal.h"
#include "waitcursor.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

// Starts null; Unit11.cpp reads CBox1 and ShiftMode through this pointer when pricing and saving,
// so it must point to the live window before TForm11 is used.
TForm1 *Form1 = nullptr;

namespace {


// Exact, case-sensitive match with no trimming: the Latin "ok" and the Russian word both count as
// approved, while anything else, including an empty value or the "no" that DBGrid2DblClick writes,
// does not.
bool isApproved(const QString &ok)
{
    return ok == QLatin1String("ok") || ok == QStringLiteral("да");
}

bool isWeekend(const QDate &d)
{
    // Qt numbers weekdays 1 (Monday) to 7 (Sunday), so 6 and 7 are Saturday and Sunday; an invalid
    // date gives 0 and counts as a weekday.
    return d.dayOfWeek() >= 6;
}

} // namespace

// Builds and wires every widget; DataModule6 may not exist yet, which is why selectShift checks it
// and FormCreate binds the grid later.
TForm1::TForm1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Табель"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1280, 720);

    MainMenu1 = new QMenuBar(this);
    N2 = MainMenu1->addMenu(QStringLiteral("&Справочники"));
    N1 = N2->addAction(QStringLiteral("&Рабочие"));
    N3 = N2->addAction(QStringLiteral("&Изделия"));
    N4 = N2->addAction(QStringLiteral("&Цены"));
    N6 = N2->addAction(QStringLiteral("&Операции"));
    N8 = N2->addAction(QStringLiteral("&Ном. группы"));
    N11 = MainMenu1->addMenu(QStringLiteral("&Табель"));
    N9 = N11->addAction(QStringLiteral("Табель &сделка"));
    N13 = N11->addAction(QStringLiteral("Табель по с&менам"));
    N14 = N11->addMenu(QStringLiteral("Табель &хоз. работ"));
    N20 = N14->addAction(QStringLiteral("По &людям"));
    N22 = N14->addAction(QStringLiteral("По &номенклатуре"));
    N15 = N11->addMenu(QStringLiteral("Табель ср. с&дельная"));
    N18 = N15->addAction(QStringLiteral("По &людям"));
    N19 = N15->addAction(QStringLiteral("По &номенклатуре"));
    N17 = N11->addAction(QStringLiteral("&Общий табель"));
    N23 = N11->addAction(QStringLiteral("Общий табель &ЗП"));
    N11->addSeparator();
    NClosedMonths = N11->addAction(QStringLiteral("За&крытые месяцы…"));
    NExportFolder = N11->addAction(QStringLiteral("&Папка для книг Excel…"));
    N7 = MainMenu1->addMenu(QStringLiteral("&Отчеты"));
    N10 = N7->addAction(QStringLiteral("&Сводные отчеты"));
    // The history menu is added here, so it sits between Reports and the Exit item on the menu
    // bar.
    addHistoryMenu();
    // An action placed directly on the bar, not a menu: one click runs N5Click and closes the
    // window.
    N5 = MainMenu1->addAction(QStringLiteral("В&ыход"));

    RadioButton1 = new QRadioButton(QStringLiteral("Смена №&1"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("Смена №&2"), this);
    RadioButton3 = new QRadioButton(QStringLiteral("Смена №&3"), this);
    RadioButton4 = new QRadioButton(QStringLiteral("&Переработка"), this);
    // Matches the ShiftMode default of 1 and the selectShift(1) call at the end of the
    // constructor.
    RadioButton1->setChecked(true);

    auto *dateLabel = new QLabel(QStringLiteral("&Дата:"), this);
    DateT = new QDateEdit(this);
    DateT->setCalendarPopup(true);
    DateT->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // Only a starting value; FormActivate sets today's date again on the first show.
    DateT->setDate(Clock::today());
    dateLabel->setBuddy(DateT);
    DateT->setAccessibleName(QStringLiteral("Дата"));
    // Lets eventFilter catch Enter and Return typed in the date field.
    DateT->installEventFilter(this);

    CBox1 = new QCheckBox(QStringLiteral("&Выходной"), this);

    auto *top = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        top->addWidget(w);
    top->addSpacing(24);
    top->addWidget(dateLabel);
    top->addWidget(DateT);
    top->addSpacing(12);
    top->addWidget(CBox1);
    top->addStretch();

    DBGrid2 = new DBGrid(this);
    DBGrid2->setAccessibleName(QStringLiteral("Позиции смены"));
    DBGrid2->setColumns({
        {QStringLiteral("fio"), QStringLiteral("Фамилия И.О."), 250},
        {QStringLiteral("marka"), QStringLiteral("Марка изделия"), 260},
        {QStringLiteral("vid"), QStringLiteral("Операция"), 155},
        {QStringLiteral("nmn"), QStringLiteral("Вид"), 157},
        {QStringLiteral("color"), QStringLiteral("Цвет"), 64, Qt::AlignCenter},
        {QStringLiteral("time"), QStringLiteral("Часы"), 64, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("kol_vo"), QStringLiteral("Кол-во"), 57, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("brak"), QStringLiteral("Брак"), 49, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("summa"), QStringLiteral("Итого (р.)"), 78, Qt::AlignRight | Qt::AlignVCenter, true,
         QStringLiteral("#0.00")},
        {QStringLiteral("prize"), QStringLiteral("Премия (%)"), 64, Qt::AlignLeft | Qt::AlignVCenter, false},
        {QStringLiteral("ok"), QStringLiteral("OK"), 37, Qt::AlignCenter},
        {QStringLiteral("vvod"), QStringLiteral("Заведен"), 84, Qt::AlignCenter}, // a whole date
    });
    // The approval column: approved in green, the rest in red, both bold.
    DBGrid2->setCellStyle([](const Dataset &ds, int row, const QString &field, int role) -> QVariant {
        // Every other column, and every other role in this column, gets an empty QVariant, which
        // leaves the grid's default look.
        if (field != QLatin1String("ok"))
            return {};
        if (role == Qt::ForegroundRole)
            return QColor(isApproved(ds.valueAt(row, field).toString()) ? Qt::darkGreen : Qt::red);
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    });

    Button1 = new QPushButton(QStringLiteral("Доб&авить"), this);
    Button2 = new QPushButton(QStringLiteral("&Изменить"), this);
    Button3 = new QPushButton(QStringLiteral("&Удалить"), this);
    Button8 = new QPushButton(QStringLiteral("Об&новить"), this);
    Button5 = new QPushButton(QStringLiteral("Ср.сд./&хоз. работы"), this);
    Button4 = new QPushButton(QStringLiteral("Выход"), this);
    // Without auto-default, a focused button does not become the dialog's default, so Enter does
    // not press one of these buttons by accident.
    for (QPushButton *b : {Button1, Button2, Button3, Button8, Button5, Button4})
        b->setAutoDefault(false);

    // Keys for the foreman who works from the keyboard.
    const auto key = [this](const QKeySequence &sequence, const std::function<void()> &action, QWidget *guard) {
        // The guard widget is tested when the key is pressed, not when the shortcut is made, so
        // the keys follow whatever applyRights disabled after construction.
        auto *shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, [action, guard] {
            if (guard->isEnabled())
                action();
        });
    };
    key(Qt::Key_Insert, [this] { Button1->click(); }, Button1);
    // Guarded by Button1, so copying is blocked whenever adding is; N21 is created further down
    // but read only when the key is pressed.
    key(QKeySequence(Qt::SHIFT | Qt::Key_Insert), [this] { N21->trigger(); }, Button1);
    key(Qt::Key_F2, [this] { Button2->click(); }, Button2);
    key(Qt::Key_Delete, [this] { Button3->click(); }, Button3);
    key(Qt::Key_F5, [this] { Button8->click(); }, Button8);
    // F10 opens the menu, as in every desktop program; Alt with a menu's
    // underlined letter opens that menu.
    key(Qt::Key_F10, [this] {
        // Opens the first enabled menu that has a submenu, skipping plain actions such as Exit;
        // for the payroll office, with Справочники and Табель disabled, that is Отчеты.
        for (QAction *menu : MainMenu1->actions())
            if (menu->isEnabled() && menu->menu()) {
                MainMenu1->setActiveAction(menu);
                return;
            }
    }, MainMenu1);
    // Enter in the list changes the selected position, as in every list.
    (new ListKeys({nullptr, Button2, nullptr}, this))->watch(DBGrid2);
    Button1->setToolTip(QStringLiteral("Новая позиция (Insert). Правая кнопка мыши или Shift+Insert — копия выбранной"));
    Button2->setToolTip(QStringLiteral("Изменить выбранную позицию (F2 или Enter)"));
    Button3->setToolTip(QStringLiteral("Удалить выбранную позицию (Delete)"));
    Button8->setToolTip(QStringLiteral("Перечитать списки (F5)"));

    PopupMenu1 = new QMenu(this);
    N21 = PopupMenu1->addAction(QStringLiteral("Копия"));
    // A right click on the add button shows PopupMenu1, whose only item is the copy action, at the
    // cursor.
    Button1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Button1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(Button1->mapToGlobal(pos)); });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {Button1, Button2, Button3, Button8, Button5})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Button4);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu1);
    layout->addLayout(top);
    layout->addWidget(DBGrid2, 1);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    // 30 000 ms, that is 30 seconds; the timer is started only in FormCreate.
    Timer1->setInterval(30000);
    // Used only by DBGrid2DblClick; it has no QObject parent, so this form owns it and the
    // destructor deletes it.
    updtOK = new Command(QStringLiteral("update accounts_dep.smena set ok=:ok where id=:id"));

    // clicked also fires when an already checked button is clicked again; the slots test isChecked
    // before switching.
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
    connect(RadioButton3, &QRadioButton::clicked, this, &TForm1::RadioButton3Click);
    connect(RadioButton4, &QRadioButton::clicked, this, &TForm1::RadioButton4Click);
    connect(CBox1, &QCheckBox::clicked, this, &TForm1::CBox1Click);
    // toggled fires on programmatic setChecked too, so the red style follows the changes made by
    // FormActivate and DateTChange, not only the user's clicks.
    connect(CBox1, &QCheckBox::toggled, this, &TForm1::styleCheckBox);
    // The lists follow the date picker only when its calendar closes on a
    // date or Enter is pressed in it, not on every typed digit.
    connect(DateT->calendarWidget(), &QCalendarWidget::clicked, this, &TForm1::DateTChange, Qt::QueuedConnection);
    connect(DateT->calendarWidget(), &QCalendarWidget::activated, this, &TForm1::DateTChange, Qt::QueuedConnection);
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, &TForm1::DBGrid2DblClick);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(N21, &QAction::triggered, this, &TForm1::N21Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(N5, &QAction::triggered, this, &TForm1::N5Click);
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
    connect(N10, &QAction::triggered, this, &TForm1::N10Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(N6, &QAction::triggered, this, &TForm1::N6Click);
    connect(N8, &QAction::triggered, this, &TForm1::N8Click);
    connect(N13, &QAction::triggered, this, &TForm1::N13Click);
    // These timesheet items, and the two below, open on today's date, not on the date in the
    // picker.
    connect(N9, &QAction::triggered, this, [] { Form27->showVariant(Timesheets::Variant::Piecework, Clock::today()); });
    connect(N17, &QAction::triggered, this, [] { Form27->showVariant(Timesheets::Variant::General, Clock::today()); });
    connect(N18, &QAction::triggered, this, [] { Form27->showVariant(Timesheets::Variant::Average, Clock::today()); });
    connect(N20, &QAction::triggered, this, [] { Form27->showVariant(Timesheets::Variant::Maintenance, Clock::today()); });
    connect(N19, &QAction::triggered, this, [] { Form31->showKind(7778, Clock::today()); });
    connect(N22, &QAction::triggered, this, [] { Form31->showKind(7777, Clock::today()); });
    connect(N23, &QAction::triggered, this, [] { Form30->showMonth(Clock::today()); });
    connect(NClosedMonths, &QAction::triggered, this, [this] {
        ClosedMonthsDialog dialog(this);
        // The previous month from today, e.g. 15 March gives 15 February; the dialog lives only
        // for this call.
        dialog.showFor(Clock::today().addMonths(-1));
    });
    connect(NExportFolder, &QAction::triggered, this, [this] { ExportFolder::choose(this); });
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    // At construction DataModule6 is normally not ready, so this only styles the first radio
    // button and sets ShiftMode.
    selectShift(1);
    styleCheckBox();
}

TForm1::~TForm1()
{
    // Widgets are children of this dialog and Qt deletes them; updtOK is the only member released
    // by hand.
    delete updtOK;
}

void TForm1::FormCreate()
{
    // Binds the grid to Smena1 whatever ShiftMode is; needs DataModule6 to exist, so it runs once
    // the data module is connected.
    DBGrid2->setDataset(&DataModule6->Smena1);
    Timer1->start();
}

void TForm1::applyRights(Role role)
{
    // Stored for DBGrid2DblClick, which refuses approval toggling to the master role.
    this->role = role;
    // The method only ever disables, never re-enables, so a second call keeps everything a first
    // call turned off.
    N11->menuAction()->setEnabled(role == Role::FullAccess);
    N40->menuAction()->setEnabled(role == Role::FullAccess || role == Role::PayrollOffice);
    const auto disable = [](std::initializer_list<QWidget *> widgets) {
        for (QWidget *w : widgets)
            w->setEnabled(false);
    };
    switch (role) {
    case Role::PayrollOffice:
        // The payroll office can only read: shift choice, date, grid, refresh and editing are all
        // disabled, leaving reports, history and exit.
        disable({Button1, Button2, Button3, RadioButton1, RadioButton2, RadioButton3, RadioButton4, CBox1, Button8,
                 DBGrid2, DateT});
        N2->menuAction()->setEnabled(false);
        break;
    case Role::Master:
        // A master can still add and copy positions (Insert, Shift+Insert) but not change or
        // delete them.
        disable({Button2, Button3});
        N2->menuAction()->setEnabled(false);
        break;
    case Role::Storekeeper:
        disable({Button1, Button2, Button3});
        N2->menuAction()->setEnabled(false);
        break;
    case Role::FullAccess:
    case Role::None:
        break;
    }
}

void TForm1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later activations come from showChild and N10Click, so FormActivate runs here only on the
    // first show.
    if (m_firstShow) {
        m_firstShow = false;
        FormActivate();
    }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Only Enter and Return in the date field are consumed; every other key and widget goes to the
    // normal handling.
    if (watched == DateT && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DateTKeyPress();
            return true; // Enter here re-reads the lists, it does not press a button
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TForm1::showChild(QDialog *window)
{
    // After any child closes, FormActivate resets the picker to today and re-reads all four lists,
    // so a date chosen earlier in the picker is not kept.
    const int result = Modal::show(window);
    FormActivate();
    return result;
}

Dataset &TForm1::listOfShift() const
{
    // The list for the shown shift, 1 to 3 or 4 for overtime, as last set by selectShift.
    return DataModule6->shiftList(ShiftMode);
}

void TForm1::closeShiftLists()
{
    // Closes all four shift lists and drops their filters.
    for (int shift = 1; shift <= 4; ++shift) {
        Dataset &list = DataModule6->shiftList(shift);
        list.close();
        list.setFiltered(false);
    }
}

void TForm1::openShiftLists(const QDate &date)
{
    // Each list keeps its rows until its new ones have been read, so a lost
    // server leaves the day sheet as it was, not empty.
    for (int shift = 1; shift <= 4; ++shift) {
        Dataset &list = DataModule6->shiftList(shift);
        // The filter is cleared first, so after the refresh every row of the new date is shown.
        list.setFiltered(false);
        list.setParam(QStringLiteral("data"), date);
        list.refresh();
    }
}

void TForm1::FormActivate()
{
    const QDate d = Clock::today();
    DateT->setDate(d);
    // Only sets the box on Saturday or Sunday and never clears it here: on a Monday a tick the
    // user set earlier stays.
    if (isWeekend(d))
        CBox1->setChecked(true);
    openShiftLists(d);
}

void TForm1::DateTChange()
{
    WaitCursor wait;
    const QDate d = DateT->date();
    // The date the lists hold now, read from Smena1's parameter before any list is touched, so a
    // failure can restore it.
    const QVariant shown = DataModule6->Smena1.param(QStringLiteral("data"));
    try {
        openShiftLists(d);
    } catch (const DbError &) {
        // The lists still show the day they had: so does the date picker.
        for (int shift = 1; shift <= 4; ++shift)
            DataModule6->shiftList(shift).setParam(QStringLiteral("data"), shown);
        // Blocks DateT's signals while the old date is put back, so restoring the picker does not
        // start another change.
        const QSignalBlocker block(DateT);
        DateT->setDate(shown.toDate());
        // The error still reaches the caller after the lists and the picker agree again.
        throw;
    }
    // Reached only on success; unlike FormActivate this also clears the box for a weekday.
    CBox1->setChecked(isWeekend(d));
    DBGrid2->setFocus();
}

void TForm1::DateTKeyPress()
{
    // Enter in the date field behaves exactly like choosing a date in the calendar.
    DateTChange();
}

void TForm1::CBox1Click()
{
    styleCheckBox();
}

void TForm1::styleCheckBox()
{
    CBox1->setStyleSheet(CBox1->isChecked() ? QStringLiteral("QCheckBox { background-color: red; font-weight: bold; }")
                                            : QString());
}

void TForm1::selectShift(int shift)
{
    // Index i is shift i + 1, e.g. shift 4 makes RadioButton4 (overtime) green and bold and clears
    // the other three styles.
    QRadioButton *buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    // Skipped while DataModule6 is null at construction; the grid stays unbound until FormCreate.
    if (DataModule6)
        DBGrid2->setDataset(&DataModule6->shiftList(shift));
    for (int i = 0; i < 4; ++i)
        buttons[i]->setStyleSheet(i + 1 == shift
                                      ? QStringLiteral("QRadioButton { background-color: green; font-weight: bold; }")
                                      : QString());
    // Set last, after the grid has been bound to the new list.
    ShiftMode = shift;
}

void TForm1::RadioButton1Click()
{
    if (RadioButton1->isChecked())
        selectShift(1);
}

void TForm1::RadioButton2Click()
{
    if (RadioButton2->isChecked())
        selectShift(2);
}

void TForm1::RadioButton3Click()
{
    if (RadioButton3->isChecked())
        selectShift(3);
}

void TForm1::RadioButton4Click()
{
    if (RadioButton4->isChecked())
        selectShift(4);
}

void TForm1::Button8Click()
{
    WaitCursor wait;
    // Re-reads every list with the date and filter it already has; unlike openShiftLists, nothing
    // else changes.
    for (int shift = 1; shift <= 4; ++shift)
        DataModule6->shiftList(shift).refresh();
}

void TForm1::DBGrid2DblClick()
{
    // The master role cannot approve or unapprove positions.
    if (role == Role::Master)
        return;
    CurrentShiftQuery = &listOfShift();
    Dataset &list = *CurrentShiftQuery;
    if (list.isEmpty())
        return;
    const bool approved = isApproved(list.text(QStringLiteral("ok")));
    // Toggles: an approved row ("ok" or the Russian word) gets "no", anything else gets "ok".
    updtOK->setParam(QStringLiteral("ok"), approved ? QStringLiteral("no") : QStringLiteral("ok"));
    updtOK->setParam(QStringLiteral("id"), list.intValue(QStringLiteral("id")));
    updtOK->execute();
    // The row number is taken before the reopen and restored after it, so the cursor stays on the
    // same line.
    const int row = list.recNo();
    list.reopen();
    list.setRecNo(row);
}

void TForm1::Button1Click()
{
    // The new position gets the picker's date; Form11 takes the shift from ShiftMode when it
    // saves.
    CurrentShiftQuery = &listOfShift();
    Form11->openNew(DateT->date());
    showChild(Form11);
}

void TForm1::Button2Click()
{
    CurrentShiftQuery = &listOfShift();
    Dataset &list = *CurrentShiftQuery;
    // Taken before the child opens, because showChild's FormActivate re-reads the lists and moves
    // the cursor; restored at the end.
    const int row = list.recNo();
    if (list.isEmpty())
        return;
    Form11->openChange(list);
    showChild(Form11);
    list.setRecNo(row);
}

void TForm1::N21Click()
{
    CurrentShiftQuery = &listOfShift();
    Dataset &list = *CurrentShiftQuery;
    if (list.isEmpty())
        return; // nothing to copy
    // The copy is saved as a new row; after the dialog closes DialogMode is set to 0.
    Form11->openCopy(list);
    showChild(Form11);
    Form11->DialogMode = 0;
}

void TForm1::Button3Click()
{
    Dataset &list = listOfShift();
    if (list.isEmpty())
        return;
    const int id = list.intValue(QStringLiteral("id"));
    // A text such as "fio — marka, vid, 12 шт." built from the row's fields, with only the first
    // three trimmed.
    const QString what = QStringLiteral("%1 — %2, %3, %4 шт.")
                             .arg(list.text(QStringLiteral("fio")).trimmed(), list.text(QStringLiteral("marka")).trimmed(),
                                  list.text(QStringLiteral("vid")).trimmed(), list.text(QStringLiteral("kol_vo")));
    if (!Msg::askDelete(QStringLiteral("Удалить позицию из списка?"), what)) {
        // The list is re-read even when the user declines the deletion.
        list.reopen();
        return;
    }
    // The upkeep follows the row where it stands now, whatever this list or
    // the date picker shows.
    const bool deleted = ShiftEntry::remove(id).has_value();
    list.reopen();
    if (!deleted)
        Msg::error(ShiftEntry::kVanishedMessage);
}

void TForm1::Button4Click()
{
    // Rejected ends the modal run of this window, the same as the Exit menu item.
    done(QDialog::Rejected);
}

void TForm1::N5Click()
{
    done(QDialog::Rejected);
}

void TForm1::Timer1Timer()
{
    // The timer only announces the check; whatever is connected to versionCheckDue performs it.
    Q_EMIT versionCheckDue();
}

void TForm1::N1Click()
{
    Form5->openList();
    showChild(Form5);
    // The workers dataset is closed after the reference window, so it is read afresh the next time
    // it is opened; the next four items follow the same pattern.
    DataModule6->Workers.close();
}

void TForm1::N3Click()
{
    Form3->openList();
    showChild(Form3);
    DataModule6->Izdel.close();
}

void TForm1::N4Click()
{
    Form4->openList();
    showChild(Form4);
    Form4->closeList();
}

void TForm1::N6Click()
{
    Form8->openList();
    showChild(Form8);
    DataModule6->Vid_oper.close();
}

void TForm1::N8Click()
{
    Form26->openList();
    showChild(Form26);
    Form26->item.close();
}

void TForm1::N13Click()
{
    // Shown for the picker's date and not through showChild, so the day sheet is not re-read
    // afterwards.
    Form19->showForMonth(DateT->date());
}

// The change history, for the full-access role and the payroll office:
// the selected position's, and the history of a period.
void TForm1::addHistoryMenu()
{
    N40 = MainMenu1->addMenu(QStringLiteral("&История"));
    N41 = N40->addAction(QStringLiteral("История &позиции"));
    // Ctrl+H opens the history of the selected position.
    N41->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    N42 = N40->addAction(QStringLiteral("История &изменений…"));
    connect(N41, &QAction::triggered, this, &TForm1::N41Click);
    connect(N42, &QAction::triggered, this, &TForm1::N42Click);
}

void TForm1::N41Click()
{
    const Dataset &list = listOfShift();
    // Without a row there is no id to look up, so the user is asked to select one.
    if (list.isEmpty()) {
        Msg::error(QStringLiteral("Выберите позицию в списке смены."));
        return;
    }
    Form32->openForPosition(list.intValue(QStringLiteral("id")));
    showChild(Form32);
}

void TForm1::N42Click()
{
    // The period history opens starting from today.
    Form32->openFiltered(Clock::today());
    showChild(Form32);
}

void TForm1::N10Click()
{
    Form18->showForDate(Clock::today(), this);
    // Not opened through showChild, so the day sheet is re-read here explicitly.
    FormActivate();
}

void TForm1::Button5Click()
{
    // Opened for the picker's date; its fatigue dataset is closed afterwards so it is re-read next
    // time.
    Form25->openForDate(DateT->date());
    showChild(Form25);
    Form25->fatigue.close();
}
