/*
 * Dialog for adding or changing one maintenance-work record: a worker, a nomenclature group, a
 * kind of work, whole hours and a night flag, for the day it was opened on. openAdd or openChange
 * must run before it is shown. Each one sets the day and the mode, and refills the kinds from
 * kKindsSql into both type_work and the combo box. The price and amount boxes only display values
 * computed through MaintenanceWork from the selected kind's record. Button1Click gathers a
 * MaintenanceWork::Record and calls MaintenanceWork::save, passing the change's id and m_seen in
 * change mode.
 */
#include "Unit24.h"
#include "editdialog.h"
#include "dberror.h"
#include "errordisplay.h"
#include "maintenancework.h"
#include "messages.h"
#include "money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

// This pointer starts null, and nothing in this file assigns it.
TForm24 *Form24 = nullptr;

namespace {

// This query joins the norm records, so a kind with several norm rows appears once per row.
// fillKinds binds :cnt to 0, so summ always comes back as zero.
const QString kKindsSql = QStringLiteral(
    "select vo.id, vo.vid, n.price, (n.price*:cnt) as summ from accounts_dep.vid_oper vo,accounts_dep.norm n, "
    "accounts_dep.oper o where n.o_id =o.id and o.vid=vo.id and (vo.id = 7777 or vo.id = 7778)");

// A price or amount as the user reads it: exact, no trailing zeros, comma.
QString shown(const QString &decimal)
{
    // Text that does not parse as a decimal is shown as an empty box.
    const auto n = Money::parse(decimal);
    return n ? n->toGeneral(QLatin1Char(',')) : QString();
}

} // namespace

TForm24::TForm24(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form24"));
    setWindowTitle(QStringLiteral("Хоз. работы/среднесдельная (24)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    // Only the statement is set here. The query runs each time fillKinds reopens it.
    type_work.setSql(kKindsSql);

    GroupBox1 = new QGroupBox(QStringLiteral("Закрыто мастером"), this);
    const auto label = [this](const QString &text) { return new QLabel(text, GroupBox1); };
    const auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(GroupBox1);
        e->setAccessibleName(name);
        return e;
    };
    Label1 = label(QStringLiteral("ФИО"));
    Edit1 = edit(QStringLiteral("ФИО"));
    Button3 = new QPushButton(QStringLiteral("..."), GroupBox1);
    Button3->setAccessibleName(QStringLiteral("Выбрать работника"));
    Label2 = label(QStringLiteral("Номенклатура"));
    Edit2 = edit(QStringLiteral("Номенклатура"));
    Button4 = new QPushButton(QStringLiteral("..."), GroupBox1);
    Button4->setAccessibleName(QStringLiteral("Выбрать номенклатурную группу"));
    for (QPushButton *b : {Button3, Button4})
        b->setFixedWidth(32);
    for (QLineEdit *e : {Edit1, Edit2}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    Label3 = label(QStringLiteral("&Вид работ"));
    cb_type_work = new QComboBox(GroupBox1);
    cb_type_work->setAccessibleName(QStringLiteral("Вид работ"));
    Label4 = label(QStringLiteral("&Часы"));
    Edit6 = edit(QStringLiteral("Часы"));
    // Whole hours, checked when saving: "1,5" stays as typed and is refused.
    prepareWholeNumberEdit(Edit6, 6);
    Label5 = label(QStringLiteral("ч.    Цена"));
    DBEdit1 = edit(QStringLiteral("Цена"));
    Label6 = label(QStringLiteral("р.    Сумма"));
    DBEdit2 = edit(QStringLiteral("Сумма"));
    for (QLineEdit *e : {DBEdit1, DBEdit2}) {
        // These two boxes are filled by cb_type_workChange and showAmount, never by typing.
        e->setEnabled(false);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    CBox1 = new QCheckBox(QStringLiteral("Ночные"), GroupBox1);
    const std::pair<QLabel *, QWidget *> buddies[] = {
        {Label1, Edit1}, {Label2, Edit2}, {Label3, cb_type_work}, {Label4, Edit6}, {Label5, DBEdit1}, {Label6, DBEdit2}};
    for (const auto &[l, w] : buddies)
        l->setBuddy(w);

    auto *grid = new QGridLayout(GroupBox1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 5);
    grid->addWidget(Button3, 0, 6);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1, 1, 5);
    grid->addWidget(Button4, 1, 6);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(cb_type_work, 2, 1, 1, 5);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(Edit6, 3, 1);
    grid->addWidget(Label5, 3, 2);
    grid->addWidget(DBEdit1, 3, 3);
    grid->addWidget(Label6, 3, 4);
    grid->addWidget(DBEdit2, 3, 5);
    grid->addWidget(CBox1, 4, 1, 1, 3);

    std::tie(Button1, Button6) = layOutEditDialog(this, GroupBox1, QStringLiteral("&Записать"), QStringLiteral("Выход"), false);
    setMinimumWidth(560);

    setTabOrder(Button3, Button4);
    setTabOrder(Button4, cb_type_work);
    setTabOrder(cb_type_work, Edit6);
    setTabOrder(Edit6, CBox1);
    setTabOrder(CBox1, Button1);
    setTabOrder(Button1, Button6);
    // The filter lets Enter in the kind combo move on to the hours box.
    cb_type_work->installEventFilter(this);

    connect(Button1, &QPushButton::clicked, this, &TForm24::Button1Click);
    // The picker slots run under ErrorDisplay::guard, so their errors are shown. Button1Click
    // catches its own errors.
    connect(Button3, &QPushButton::clicked, this, [this] { ErrorDisplay::guard([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { ErrorDisplay::guard([this] { Button4Click(); }); });
    // fillKinds blocks this signal while it refills the combo. selectKind then calls the handler
    // itself, once the dataset and the items agree.
    connect(cb_type_work, &QComboBox::currentIndexChanged, this, &TForm24::cb_type_workChange);
    connect(Edit6, &QLineEdit::textChanged, this, &TForm24::showAmount);
    connect(CBox1, &QCheckBox::toggled, this, &TForm24::showAmount);
}

void TForm24::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Button3->setFocus();
}

bool TForm24::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cb_type_work && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit6->setFocus();
            Edit6->selectAll();
            // Returning true consumes the key, so the dialog never acts on this Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm24::fillKinds()
{
    // The query is reopened with cnt 0 on every open of the dialog, so the kinds are read fresh
    // each time.
    type_work.close();
    type_work.setParam(QStringLiteral("cnt"), 0);
    type_work.open();
    const QSignalBlocker quiet(cb_type_work);
    cb_type_work->clear();
    for (int row = 0; row < type_work.recordCount(); ++row)
        cb_type_work->addItem(type_work.valueAt(row, QStringLiteral("vid")).toString().trimmed(),
                              type_work.valueAt(row, QStringLiteral("id")));
}

void TForm24::selectKind(int kind)
{
    // findData returns -1 for a kind that is not in the list. That clears the selection, and
    // cb_type_workChange then empties the price.
    cb_type_work->setCurrentIndex(cb_type_work->findData(kind));
    cb_type_workChange();
}

int TForm24::kind() const
{
    // With no selection the kind is 0, which Button1Click refuses.
    return cb_type_work->currentIndex() >= 0 ? cb_type_work->currentData().toInt() : 0;
}

void TForm24::setDay(const QDate &date, bool dayOff)
{
    m_date = date;
    m_dayOff = dayOff;
}

void TForm24::openAdd(const QDate &date, bool dayOff)
{
    setDay(date, dayOff);
    // Mode 0 means add and Mode 1 means change. Button1Click picks the form of save by this value.
    Mode = 0;
    fillKinds();
    Edit1->clear();
    Edit2->clear();
    Edit6->setText(QStringLiteral("0"));
    CBox1->setChecked(false);
    CBox1->setEnabled(true);
    WorkerId = 0;
    GroupId = 0;
    m_recordId = 0;
    // A new record starts on the MaintenanceWork::kMaintenance kind, if that kind is in the list.
    selectKind(MaintenanceWork::kMaintenance);
}

void TForm24::openChange(const Dataset &row, const QDate &date, bool dayOff)
{
    setDay(date, dayOff);
    Mode = 1;
    fillKinds();
    Edit1->setText(row.text(QStringLiteral("fio")).trimmed());
    Edit2->setText(row.text(QStringLiteral("s_caption")).trimmed());
    Edit6->setText(row.text(QStringLiteral("cnt")));
    GroupId = row.value(QStringLiteral("id_nom")).toLongLong();
    WorkerId = row.intValue(QStringLiteral("id_p"));
    m_recordId = row.intValue(QStringLiteral("id"));
    // The record's key and date as read when the dialog opened. Button1Click hands them to save
    // inside MaintenanceWork::Change, together with m_recordId.
    m_seen = {{WorkerId, row.intValue(QStringLiteral("id_o")), row.intValue(QStringLiteral("i_night")), GroupId},
              row.value(QStringLiteral("d_date")).toDate()};
    selectKind(row.intValue(QStringLiteral("id_o")));
    // The night flag of a kept record stays as it was.
    CBox1->setChecked(row.intValue(QStringLiteral("i_night")) != 0);
    CBox1->setEnabled(false);
}

void TForm24::cb_type_workChange()
{
    if (cb_type_work->currentIndex() >= 0)
        type_work.setRecNo(cb_type_work->currentIndex() + 1);
    DBEdit1->setText(type_work.isEmpty() || cb_type_work->currentIndex() < 0
                         ? QString()
                         : shown(type_work.text(QStringLiteral("price"))));
    showAmount();
}

// "Сумма": the hours at the hour's price with the surcharges that the save
// will apply.
void TForm24::showAmount()
{
    DBEdit2->clear();
    if (type_work.isEmpty() || cb_type_work->currentIndex() < 0)
        return;
    bool ok = false;
    // Only whole hours give an amount. Text such as "1,5" or an empty box leaves the amount blank.
    const int hours = Edit6->text().toInt(&ok);
    if (!ok)
        return;
    try {
        // The price includes the day-off and night surcharges, as in the save. The amount is that
        // price times the hours.
        const QString price = MaintenanceWork::priceText(type_work.text(QStringLiteral("price")), m_dayOff, CBox1->isChecked());
        DBEdit2->setText(shown(MaintenanceWork::amountText(hours, price)));
    } catch (const UserError &) {
        // A kind without a price: the save says so.
    }
}

void TForm24::Button3Click()
{
    if (!pickWorker)
        return;
    // Cancelling the picker keeps the previous worker. Focus moves on whenever some worker is set,
    // whether picked now or earlier.
    if (const auto worker = pickWorker()) {
        WorkerId = worker->id;
        Edit1->setText(worker->fio.trimmed());
    }
    if (WorkerId != 0)
        Button4->setFocus();
}

void TForm24::Button4Click()
{
    if (!pickGroup)
        return;
    // Cancelling keeps the previous group. Focus goes to the kind combo only when a group is set.
    if (const auto group = pickGroup()) {
        GroupId = group->id;
        Edit2->setText(group->caption.trimmed());
    }
    if (GroupId != 0)
        cb_type_work->setFocus();
}

void TForm24::Button1Click()
{
    try {
        // A worker and a group must both be picked. The hours and the kind are checked below,
        // through UserError.
        if (WorkerId == 0 || GroupId == 0) {
            Msg::error(QStringLiteral("Все поля должны быть заполнены!"));
            return;
        }
        MaintenanceWork::Record r;
        r.key = {WorkerId, kind(), CBox1->isChecked() ? 1 : 0, GroupId};
        // The hours are checked before the kind, so a bad hours text is reported first.
        r.hours = MaintenanceWork::checkHours(Edit6->text());
        if (r.key.kind == 0 || type_work.isEmpty())
            throw UserError(QStringLiteral("Выберите вид работ."));
        // The base price is passed as the dataset's text, not as a number.
        r.basePrice = type_work.text(QStringLiteral("price"));
        r.holiday = m_dayOff;
        r.date = m_date;
        if (Mode == 1)
            MaintenanceWork::save(r, MaintenanceWork::Change{m_recordId, m_seen});
        else
            MaintenanceWork::save(r, std::nullopt);
        // The dialog closes only after save returns. Any error leaves it open with what was typed.
        accept();
    } catch (const UserError &e) {
        Msg::error(e.message());
    } catch (const DbError &e) {
        // Nothing of the save is left behind; the dialog keeps what was typed.
        ErrorDisplay::show(e);
    }
}
