/*
 * Builds the change-history dialog: a row of filters (period, record-day switch, worker, kind of
 * record), an upper grid of history entries and a lower grid with the current entry's fields
 * before and after. Button1Click turns the controls into a ChangeHistory::Filter through
 * filterOfControls, and showHistory stores that filter and its caption in m_filter and m_what,
 * reopens `entries` and moves to the newest row. Each move of the current entry calls showFields,
 * which reloads `fields` for that entry's id. Button2Click exports with the stored filter, so the
 * export follows what was last shown, not later edits of the controls.
 */
#include "Unit32.h"
#include "clock.h"
#include "dbgrid.h"
#include "dberror.h"
#include "excelwriter.h"
#include "messages.h"
#include "waitcursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TForm32 *Form32 = nullptr;

namespace {

// Alt plus the underlined letter of the label focuses the buddy. Screen readers get the label text
// without '&' and ':' as the buddy's name, so "&Рабочий:" becomes "Рабочий".
QLabel *labelFor(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(QString(text).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    return label;
}

} // namespace

TForm32::TForm32(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form32"));
    setWindowTitle(QStringLiteral("История изменений"));
    resize(1100, 640);

    DateFrom = new QDateEdit(this);
    DateFrom->setCalendarPopup(true);
    DateFrom->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateTo = new QDateEdit(this);
    DateTo->setCalendarPopup(true);
    DateTo->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    CBox1 = new QCheckBox(QStringLiteral("по &дате записи"), this);
    CBox1->setToolTip(QStringLiteral("Период по дате позиции или записи хоз. работ, а не по дню изменения"));
    EditWorker = new QLineEdit(this);
    // Typed text must be a number from 1 to 999999999; an empty field is still allowed, and
    // filterOfControls reads it as every worker.
    EditWorker->setValidator(new QIntValidator(1, 999999999, EditWorker));
    EditWorker->setPlaceholderText(QStringLiteral("все"));
    EditWorker->setMaximumWidth(90);
    ButtonWorker = new QPushButton(QStringLiteral("..."), this);
    ButtonWorker->setAccessibleName(QStringLiteral("Выбрать рабочего"));
    ButtonWorker->setMaximumWidth(30);
    ComboKind = new QComboBox(this);
    // The empty data of "Все" becomes an empty Filter::table, which adds no table condition. Every
    // other item carries its table name from kinds().
    ComboKind->addItem(QStringLiteral("Все"), QString());
    for (const ChangeHistory::Kind &k : ChangeHistory::kinds())
        ComboKind->addItem(k.title, k.table);
    Button1 = new QPushButton(QStringLiteral("Показать"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Excel"), this);
    Button3 = new QPushButton(QStringLiteral("Выход"), this);
    Label1 = new QLabel(this);
    // Today's changes, until the user chooses.
    const QDate today = Clock::today();
    // `to` is excluded from the period, so day D to D+1 shows exactly day D.
    DateFrom->setDate(today);
    DateTo->setDate(today.addDays(1));

    auto *filters = new QHBoxLayout;
    filters->addWidget(labelFor(QStringLiteral("&С:"), DateFrom, this));
    filters->addWidget(DateFrom);
    filters->addWidget(labelFor(QStringLiteral("&По (не включая):"), DateTo, this));
    filters->addWidget(DateTo);
    filters->addWidget(CBox1);
    filters->addWidget(labelFor(QStringLiteral("&Рабочий:"), EditWorker, this));
    filters->addWidget(EditWorker);
    filters->addWidget(ButtonWorker);
    filters->addWidget(labelFor(QStringLiteral("&Вид записи:"), ComboKind, this));
    filters->addWidget(ComboKind, 1);
    filters->addWidget(Button1);

    DBGrid1 = new DBGrid(this);
    DBGrid1->setAccessibleName(QStringLiteral("Изменения"));
    // The first string of each column is a column alias of entriesStatement. The entry's id is
    // read by showFields but is not shown.
    DBGrid1->setColumns({{QStringLiteral("at"), QStringLiteral("Когда"), 150},
                         {QStringLiteral("account"), QStringLiteral("Пользователь"), 130},
                         {QStringLiteral("account_group"), QStringLiteral("Группа"), 125},
                         {QStringLiteral("workstation"), QStringLiteral("Рабочее место"), 120},
                         {QStringLiteral("address"), QStringLiteral("Адрес"), 90},
                         {QStringLiteral("action"), QStringLiteral("Действие"), 110},
                         {QStringLiteral("kind"), QStringLiteral("Вид записи"), 120},
                         {QStringLiteral("row_key"), QStringLiteral("Запись"), 70},
                         {QStringLiteral("worker"), QStringLiteral("Рабочий"), 175},
                         {QStringLiteral("day"), QStringLiteral("Дата записи"), 80},
                         {QStringLiteral("changed"), QStringLiteral("Изменены поля"), 175}});
    DBGrid1->setDataset(&entries);

    DBGrid2 = new DBGrid(this);
    DBGrid2->setAccessibleName(QStringLiteral("Было и стало"));
    DBGrid2->setColumns({{QStringLiteral("field"), QStringLiteral("Поле"), 180},
                         {QStringLiteral("before"), QStringLiteral("Было"), 220},
                         {QStringLiteral("after"), QStringLiteral("Стало"), 220}});
    DBGrid2->setDataset(&fields);
    // The changed fields stand out: bold on a yellow ground.
    DBGrid2->setCellStyle([](const Dataset &d, int row, const QString &, int role) -> QVariant {
        if (!d.valueAt(row, QStringLiteral("changed")).toBool())
            return {};
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        if (role == Qt::BackgroundRole)
            return QColor(255, 243, 176);
        return {};
    });

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(DBGrid1);
    split->addWidget(DBGrid2);
    // On resize the entries grid takes three parts of the space and the field grid two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label1, 1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TForm32::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm32::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonWorker, &QPushButton::clicked, this, &TForm32::ButtonWorkerClick);
    // This keeps the lower grid following the upper one. showHistory also calls showFields itself
    // after each reload.
    connect(&entries, &Dataset::currentChanged, this, [this] { showFields(); });
}

// Neither the controls nor a period are used: the filter has only the positions table and the
// position's id, so the whole history of the position is shown. Button2 then exports that same
// history, because m_filter holds it.
void TForm32::openForPosition(int positionId)
{
    showHistory(ChangeHistory::positionFilter(positionId), QStringLiteral("История позиции %1").arg(positionId));
}

// Every control is reset before Button1Click, so no filter left over from an earlier opening
// narrows the list.
void TForm32::openFiltered(const QDate &today)
{
    // A factory's whole month is a hundred thousand changes: today's are
    // read at once, a longer period or a worker is the user's choice.
    DateFrom->setDate(today);
    DateTo->setDate(today.addDays(1));
    CBox1->setChecked(false);
    EditWorker->clear();
    ComboKind->setCurrentIndex(0);
    Button1Click();
}

// from and to are always set from the date edits, and rowKey stays empty. worker is set only when
// the trimmed text parses to a number above zero: " 42 " gives 42, while an empty field or other
// text gives every worker.
ChangeHistory::Filter TForm32::filterOfControls() const
{
    ChangeHistory::Filter f;
    f.from = DateFrom->date();
    f.to = DateTo->date();
    f.byRecordDay = CBox1->isChecked();
    f.table = ComboKind->currentData().toString();
    bool ok = false;
    const int worker = EditWorker->text().trimmed().toInt(&ok);
    if (ok && worker > 0)
        f.worker = worker;
    return f;
}

void TForm32::Button1Click()
{
    // Equal dates would give an empty period, because `to` is not included.
    if (DateTo->date() <= DateFrom->date()) {
        Msg::error(QStringLiteral("Дата «По» должна быть позже даты «С»."));
        return;
    }
    const ChangeHistory::Filter f = filterOfControls();
    QString what = QStringLiteral("Изменения с %1 по %2 (не включая)")
                       .arg(f.from->toString(QStringLiteral("dd.MM.yyyy")), f.to->toString(QStringLiteral("dd.MM.yyyy")));
    if (f.worker)
        what += QStringLiteral(", рабочий %1").arg(*f.worker);
    // The kind's title is appended only for a chosen kind, so "Все" never appears in the caption.
    if (!f.table.isEmpty())
        what += QStringLiteral(", ") + ComboKind->currentText();
    showHistory(f, what);
}

void TForm32::showHistory(const ChangeHistory::Filter &filter, const QString &what)
{
    // The filter is stored before the query runs, so Button2 exports this filter even when the
    // query fails.
    m_filter = filter;
    m_what = what;
    setWindowTitle(QStringLiteral("История изменений: ") + what);
    WaitCursor wait;
    try {
        entries.close();
        entries.setStatement(ChangeHistory::entriesStatement(filter));
        entries.open();
        // The entries come oldest first (by h.at, then h.id), so the last row is the newest
        // change.
        entries.last(); // the newest change
    } catch (const DbError &e) {
        Msg::error(e.message());
    }
    Label1->setText(QStringLiteral("%1. Записей: %2").arg(what).arg(entries.recordCount()));
    showFields();
}

void TForm32::showFields()
{
    // `fields` is closed first, so an empty entry list or a failing query leaves the lower grid
    // empty instead of showing the fields of the previous entry.
    fields.close();
    if (entries.isEmpty())
        return;
    try {
        // id is the first column of entryColumns.
        fields.setStatement(ChangeHistory::fieldsStatement(entries.value(QStringLiteral("id")).toLongLong()));
        fields.open();
    } catch (const DbError &e) {
        Msg::error(e.message());
    }
}

void TForm32::Button2Click()
{
    WaitCursor wait;
    try {
        // m_filter and m_what are those of the last showHistory. Before any of them the Filter is
        // a default one with no conditions, which whereOf turns into "true".
        ChangeHistory::exportHistory(m_filter, m_what, sharedExcelWriter());
    } catch (const DbError &e) {
        Msg::error(e.message());
    }
}

void TForm32::ButtonWorkerClick()
{
    // Without a callback the button does nothing, and a pick that yields no worker leaves the
    // field as it is.
    if (!pickWorker)
        return;
    if (const std::optional<int> worker = pickWorker())
        EditWorker->setText(QString::number(*worker));
}
