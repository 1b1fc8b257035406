/*
 * Shows one month's timesheet with money in one of four variants, each with its own dataset, plus
 * the month's four money totals under the grid. An opener calls prepareVariant, which records the
 * variant, points the grid at that variant's dataset, sets the picker's month and loads through
 * ComboBox1Change. That method rebinds the current sheet and all four totals, then rebuilds the
 * columns. The columns depend on the variant (name width, night and hour-price columns) and on the
 * month's day count, and cell styling reads m_shown, which setColumnsFor keeps equal to the loaded
 * month.
 */
#include "Unit27.h"
#include "screenfit.h"
#include "dataset.h"
#include "dberror.h"
#include "dbgrid.h"
#include "excelwriter.h"
#include "exportfolder.h"
#include "heldcontrols.h"
#include "messages.h"
#include "modal.h"
#include "monthpicker.h"
#include "rebuild.h"
#include "timesheetexport.h"
#include "waitcursor.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using Timesheets::Total;
using Timesheets::Variant;

TForm27 *Form27 = nullptr;

TForm27::TForm27(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form27"));
    // A fixed-size dialog frame with a title and a close button only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    fitToScreen(this, QSize(1400, 600));

    // Each dataset is parented to the dialog and named after its member.
    const auto dataset = [this](const QString &name, const QString &sql) {
        auto *d = new Dataset(sql, this);
        d->setObjectName(name);
        return d;
    };
    H_Tabel0 = dataset(QStringLiteral("H_Tabel0"), Timesheets::sheetSql(Variant::Piecework));
    H_Tabel_all = dataset(QStringLiteral("H_Tabel_all"), Timesheets::sheetSql(Variant::General));
    H_Tabel7777 = dataset(QStringLiteral("H_Tabel7777"), Timesheets::sheetSql(Variant::Maintenance));
    H_Tabel7778 = dataset(QStringLiteral("H_Tabel7778"), Timesheets::sheetSql(Variant::Average));
    price = dataset(QStringLiteral("price"), Timesheets::totalSql(Total::Piecework));
    price7 = dataset(QStringLiteral("price7"), Timesheets::totalSql(Total::Maintenance));
    price8 = dataset(QStringLiteral("price8"), Timesheets::totalSql(Total::Average));
    all_price = dataset(QStringLiteral("all_price"), Timesheets::totalSql(Total::All));

    DBGrid = new ::DBGrid(this);
    DBGrid->setAccessibleName(QStringLiteral("Табель"));
    // Day cells are styled from the month alone, not from their values; the three total columns
    // get a blue background and all other cells get no style.
    DBGrid->setCellStyle([this](const Dataset &, int, const QString &field, int role) -> QVariant {
        if (const int day = DayColumns::dayOf(field))
            return DayColumns::plainCellStyle(m_shown, day, role);
        if (role == Qt::BackgroundRole
            && (field == QLatin1String("f_price") || field == QLatin1String("i_time")
                || field == QLatin1String("average_price")))
            return DayColumns::kTotalBlue;
        return {};
    });

    Picker = new MonthPicker(MonthPicker::Years::Recorded, this);
    ComboBox1 = Picker->ComboBox1;
    cb_year = Picker->cb_year;
    q_year = Picker->q_year;

    auto *lower = new QHBoxLayout;
    lower->addWidget(Picker);
    lower->addStretch();
    // Appends a caption and a bold, mouse-selectable value label to the totals row, sets the
    // caption as the value's buddy, and returns the value label.
    const auto total = [this, lower](const QString &caption, const QString &accessible) {
        auto *label = new QLabel(caption, this);
        auto *value = new QLabel(this);
        value->setAccessibleName(accessible);
        value->setMinimumWidth(90);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont f = value->font();
        f.setBold(true);
        value->setFont(f);
        label->setBuddy(value);
        lower->addWidget(label);
        lower->addWidget(value);
        lower->addSpacing(12);
        return value;
    };
    // Left to right the totals are average piecework, maintenance, piecework and all; showTotals
    // fills them.
    LabelPrice8 = total(QStringLiteral("Ср. сдел.:"), QStringLiteral("Ср. сдельная за месяц"));
    LabelPrice7 = total(QStringLiteral("Хоз. работы:"), QStringLiteral("Хоз. работы за месяц"));
    LabelPrice = total(QStringLiteral("Сделка:"), QStringLiteral("Сделка за месяц"));
    LabelAll = total(QStringLiteral("Итого:"), QStringLiteral("Итого за месяц"));

    Button2 = new QPushButton(QStringLiteral("Excel"), this);
    Button2->setAccessibleName(QStringLiteral("Выгрузка в Excel"));
    Button5 = new QPushButton(QStringLiteral("&Обновить"), this);
    Button3 = new QPushButton(QStringLiteral("&Перестроить"), this);
    Button3->setToolTip(QStringLiteral("Пересчитать часы хоз. работ и ср. сдельной за месяц из их записей"));
    PB = new QProgressBar(this);
    PB->setMinimum(1);
    PB->setAccessibleName(QStringLiteral("Ход перестроения"));
    PB->hide();
    Button1 = new QPushButton(QStringLiteral("Выход"), this);
    // With auto-default off, Enter on a focused button does not click it.
    for (QPushButton *b : {Button2, Button5, Button3, Button1})
        b->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Button2);
    bottom->addWidget(Button5);
    bottom->addWidget(Button3);
    bottom->addWidget(PB, 1);
    bottom->addStretch();
    bottom->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(lower);
    layout->addLayout(bottom);

    connect(Picker, &MonthPicker::changed, this, &TForm27::ComboBox1Change);
    connect(Button2, &QPushButton::clicked, this, &TForm27::Button2Click);
    connect(Button5, &QPushButton::clicked, this, &TForm27::Button5Click);
    connect(Button3, &QPushButton::clicked, this, &TForm27::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    // Columns for the default month and the default base width of 208; prepareVariant replaces
    // them.
    setColumnsFor(m_shown);
}

// A value outside the four variants falls back to the piecework sheet.
Dataset *TForm27::sheetOf(Variant variant) const
{
    switch (variant) {
    case Variant::Piecework:
        return H_Tabel0;
    case Variant::General:
        return H_Tabel_all;
    case Variant::Maintenance:
        return H_Tabel7777;
    case Variant::Average:
        return H_Tabel7778;
    }
    return H_Tabel0;
}

MonthRange TForm27::month() const
{
    return Picker->month();
}

int TForm27::nameColumnWidth() const
{
    // Column 0 is the name column, whose width setColumnsFor derives from the month.
    return DBGrid->columnWidth(0);
}

// m_shown is set first, so the cell style and the new columns describe the same month. With base
// width 208, a 31-day month hides nothing and the name column is 160, which with the worker
// number's 48 gives 208. A 28-day month hides 3 days, so the name column is 160 + 60 = 220.
void TForm27::setColumnsFor(const MonthRange &m)
{
    m_shown = m;
    const Timesheets::VariantInfo &info = Timesheets::variantInfo(m_variant);
    const int hidden = 31 - m.days();
    QVector<GridColumn> c;
    // The grid keeps its overall width: the name column takes the hidden days' room.
    c.append({QStringLiteral("fio"), QStringLiteral("Фамилия И. О."), m_baseWidth - 48 + 20 * hidden});
    // The worker number tells two workers of one name apart.
    c.append({QStringLiteral("id"), QStringLiteral("Таб. №"), 48, Qt::AlignRight | Qt::AlignVCenter});
    // Wide enough for "ноч.".
    c.append({QStringLiteral("s_night"), QStringLiteral(" "), 40, Qt::AlignLeft | Qt::AlignVCenter, info.showNight});
    c += DayColumns::columns();
    c.append({QStringLiteral("f_price"), QStringLiteral("Итого (р.)"), 66, Qt::AlignRight | Qt::AlignVCenter, true,
              QStringLiteral("#0.00")});
    c.append({QStringLiteral("i_time"), QStringLiteral("Итого (ч.)"), 66, Qt::AlignCenter});
    // Like s_night, the hour-price column takes a flag from the variant's info, while f_price
    // passes true. Both money columns use the #0.00 format.
    c.append({QStringLiteral("average_price"), QStringLiteral("Час (р.)"), 66, Qt::AlignCenter, info.showHourPrice,
              QStringLiteral("#0.00")});
    DayColumns::colour(c, m, true);
    DBGrid->setColumns(c);
}

// The variant, base width and current dataset must be set before ComboBox1Change: it binds with
// m_variant, rebinds m_current and sizes the name column from m_baseWidth. The window's "tag"
// property and its title come from the variant's info.
void TForm27::prepareVariant(Variant variant, const QDate &day)
{
    const Timesheets::VariantInfo &info = Timesheets::variantInfo(variant);
    m_variant = variant;
    m_baseWidth = info.nameWidth;
    setProperty("tag", info.tag);
    setWindowTitle(info.caption);
    m_current = sheetOf(variant);
    DBGrid->setDataset(m_current);
    Picker->setMonth(MonthRange::of(day));
    ComboBox1Change();
}

void TForm27::showVariant(Variant variant, const QDate &day)
{
    // After Modal::show returns, the current sheet and the picker's year list are closed.
    prepareVariant(variant, day);
    Modal::show(this);
    closeQueries();
}

void TForm27::closeQueries()
{
    // Only the current sheet and the picker's years are closed; the four total queries are not
    // closed here.
    if (m_current)
        m_current->close();
    Picker->closeYears();
}

// All four totals are rebound whatever sheet is current, since all of them are shown. Columns come
// last, so the layout and colours follow the loaded month. Without a current sheet, only the
// totals load.
void TForm27::ComboBox1Change()
{
    const MonthRange m = month();
    WaitCursor wait;
    if (m_current) {
        m_current->close();
        Timesheets::bindSheet(*m_current, m_variant, m);
        m_current->open();
    }
    const std::pair<Dataset *, Total> totals[] = {
        {all_price, Total::All}, {price, Total::Piecework}, {price7, Total::Maintenance}, {price8, Total::Average}};
    for (const auto &[query, kind] : totals) {
        query->close();
        Timesheets::bindTotal(*query, kind, m);
        query->open();
    }
    showTotals();
    setColumnsFor(m);
}

void TForm27::showTotals()
{
    // A closed total query passes an empty string to moneyText instead of reading its price field.
    const auto text = [](Dataset *q) { return Timesheets::moneyText(q->isOpen() ? q->text(QStringLiteral("price")) : QString()); };
    LabelPrice8->setText(text(price8));
    LabelPrice7->setText(text(price7));
    LabelPrice->setText(text(price));
    LabelAll->setText(text(all_price));
}

void TForm27::Button5Click()
{
    // Re-runs only the current sheet with its existing month; the totals under the grid are not
    // re-read.
    if (!m_current)
        return;
    WaitCursor wait;
    m_current->reopen();
}

void TForm27::Button3Click()
{
    // The current sheet is closed during the rebuild and reopened with its existing binding
    // whether the rebuild failed or not. The totals are not re-read. For a 31-day month the bar
    // runs from 1 to 31.
    const MonthRange m = month();
    if (m_current)
        m_current->close();
    PB->setMaximum(m.days());
    PB->setValue(1);
    PB->show();
    try {
        WaitCursor wait;
        HoursRebuild::rebuild(HoursRebuild::Kind::Maintenance, m, [this](int day) {
            PB->setValue(day);
            // Repaints the bar between days while user input stays out of the event loop.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const DbError &e) {
        PB->hide();
        Msg::error(HoursRebuild::failureText(HoursRebuild::Kind::Maintenance, m, e.message()));
    } catch (const UserError &e) {
        PB->hide();
        Msg::error(HoursRebuild::failureText(HoursRebuild::Kind::Maintenance, m, e.message()));
    }
    PB->hide();
    if (m_current)
        m_current->open();
}

void TForm27::Button2Click()
{
    // Only a current sheet that is open can be exported; otherwise the button does nothing.
    if (!m_current || !m_current->isOpen())
        return;
    if (!ExportFolder::prepare(this, sharedExcelWriter(), month()))
        return;
    WaitCursor wait;
    // The window repaints during a long export; meanwhile nothing may re-run
    // the query under it, rebuild the month or start a second export.
    const HeldControls held({DBGrid, Picker, Button2, Button3, Button5});
    try {
        // The sheet's title is the month name shown in ComboBox1, a space and the year; progress
        // text goes to Button2's caption.
        Timesheets::exportSheet(*m_current, m_variant, sharedExcelWriter(),
                                ComboBox1->currentText() + QLatin1Char(' ') + QString::number(month().year), month(),
                                [this](const QString &caption) { Button2->setText(caption); });
    } catch (const DbError &e) {
        // Only database errors are reported here.
        Msg::error(e.message());
    }
}

void TForm27::closeEvent(QCloseEvent *event)
{
    // Restores the Excel caption when the window is closed, so the next opening does not show the
    // last export's progress text.
    Button2->setText(QStringLiteral("Excel"));
    QDialog::closeEvent(event);
}

void TForm27::done(int result)
{
    // The same reset for endings through done, such as the Выход button's reject.
    Button2->setText(QStringLiteral("Excel"));
    QDialog::done(result);
}
