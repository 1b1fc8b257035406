/*
 * Shows one month's hours per worker for each of three shifts, one tab and grid per shift, with a
 * month picker, a rebuild, printing and an Excel export. The three datasets come from DataModule6
 * when it exists; otherwise the dialog makes its own. Each carries its shift's SQL and is rebound
 * to the picked month by ComboBox1Change, which a month change, the rebuild and showForMonth all
 * go through. Grid styling reads m_shown, which colourGrids updates only after the datasets are
 * reopened.
 */
#include "Unit19.h"
#include "screenfit.h"
#include "heldcontrols.h"
#include "Unit15.h"
#include "Unit6.h"
#include "dataset.h"
#include "dberror.h"
#include "dbgrid.h"
#include "excelwriter.h"
#include "exportfolder.h"
#include "messages.h"
#include "modal.h"
#include "monthpicker.h"
#include "rebuild.h"
#include "timesheetexport.h"
#include "timesheetprint.h"
#include "timesheetqueries.h"
#include "reportpreview.h"
#include "waitcursor.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TForm19 *Form19 = nullptr;

namespace {

// Builds the one column list shared by all three grids: name, worker number, the day columns, then
// the month total. The list is handed with the month to DayColumns::colour, so it is rebuilt for
// each month (see colourGrids).
QVector<GridColumn> gridColumns(const MonthRange &month)
{
    QVector<GridColumn> c;
    c.append({QStringLiteral("fio"), QStringLiteral("Фамилия И. О."), 160});
    // The worker number tells two workers of one name apart.
    c.append({QStringLiteral("w_id"), QStringLiteral("Таб. №"), 48, Qt::AlignRight | Qt::AlignVCenter});
    c += DayColumns::columns();
    c.append({QStringLiteral("summ"), QStringLiteral("Итого"), 47, Qt::AlignCenter});
    DayColumns::colour(c, month, false);
    return c;
}

} // namespace

TForm19::TForm19(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form19"));
    setWindowTitle(QStringLiteral("Табель по времени"));
    fitToScreen(this, QSize(1180, 600));

    // With the data module present, the dialog shares its three shift datasets, so the SQL set
    // next replaces theirs. Without it, the dialog owns fresh datasets that are freed with it.
    if (DataModule6) {
        H_Tabel_1 = &DataModule6->H_Tabel_1;
        H_Tabel_2 = &DataModule6->H_Tabel_2;
        H_Tabel_3 = &DataModule6->H_Tabel_3;
    } else {
        H_Tabel_1 = new Dataset(this);
        H_Tabel_2 = new Dataset(this);
        H_Tabel_3 = new Dataset(this);
    }
    H_Tabel_1->setSql(Timesheets::shiftSheetSql(1));
    H_Tabel_2->setSql(Timesheets::shiftSheetSql(2));
    H_Tabel_3->setSql(Timesheets::shiftSheetSql(3));

    PageControl1 = new QTabWidget(this);
    DBGrid *grids[3];
    QWidget *tabs[3];
    // Tabs and grids are made in shift order, so index i is shift i + 1 throughout the
    // constructor.
    for (int i = 0; i < 3; ++i) {
        tabs[i] = new QWidget(PageControl1);
        grids[i] = new DBGrid(tabs[i]);
        grids[i]->setAccessibleName(QStringLiteral("Часы смены №%1").arg(i + 1));
        PageControl1->addTab(tabs[i], QStringLiteral("Смена №%1").arg(i + 1));
    }
    TabSheet1 = tabs[0], TabSheet2 = tabs[1], TabSheet3 = tabs[2];
    DBGrid1 = grids[0], DBGrid2 = grids[1], DBGrid3 = grids[2];

    // The rebuild button, its progress bar and the Excel button sit on the first tab only, under
    // shift 1's grid.
    Button1 = new QPushButton(QStringLiteral("&Перестроить"), TabSheet1);
    Button1->setToolTip(QStringLiteral("Пересчитать часы месяца по сменам из позиций смен"));
    PB = new QProgressBar(TabSheet1);
    // The bar counts from 1, matching the day numbers the rebuild reports in Button1Click.
    PB->setMinimum(1);
    PB->setAccessibleName(QStringLiteral("Ход перестроения"));
    PB->hide();
    Button2 = new QPushButton(QStringLiteral("Excel"), TabSheet1);
    Button2->setAccessibleName(QStringLiteral("Выгрузка в Excel"));

    for (int i = 0; i < 3; ++i) {
        auto *l = new QVBoxLayout(tabs[i]);
        l->addWidget(grids[i], 1);
        if (i == 0) {
            auto *row = new QHBoxLayout;
            row->addWidget(Button1);
            row->addWidget(PB, 1);
            row->addStretch();
            row->addWidget(Button2);
            l->addLayout(row);
        }
    }

    Picker = new MonthPicker(MonthPicker::Years::Fixed, this);
    ComboBox1 = Picker->ComboBox1;
    ComboBox2 = Picker->ComboBox2;
    Button6 = new QPushButton(QStringLiteral("Пе&чать"), this);
    Button5 = new QPushButton(QStringLiteral("&Обновить"), this);
    Button4 = new QPushButton(QStringLiteral("Выход"), this);
    // With auto-default off, pressing Enter while one of these buttons has focus does not click
    // it, so a stray Enter cannot start a rebuild or an export.
    for (QPushButton *b : {Button1, Button2, Button6, Button5, Button4})
        b->setAutoDefault(false);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Picker);
    bottom->addSpacing(16);
    bottom->addWidget(Button6);
    bottom->addWidget(Button5);
    bottom->addStretch();
    bottom->addWidget(Button4);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    // m_shown is still a default MonthRange here; ComboBox1Change replaces these columns once a
    // month is loaded.
    const QVector<GridColumn> columns = gridColumns(m_shown);
    Dataset *queries[3] = {H_Tabel_1, H_Tabel_2, H_Tabel_3};
    for (int i = 0; i < 3; ++i) {
        grids[i]->setColumns(columns);
        grids[i]->setDataset(queries[i]);
        // The style reads m_shown, not the picker, so cells are styled for the month whose rows
        // the grid holds. Day cells are styled from their hours value, and the total gets a blue
        // background and a bold font. Every other role or column gets an empty QVariant.
        grids[i]->setCellStyle([this](const Dataset &ds, int row, const QString &field, int role) -> QVariant {
            if (const int day = DayColumns::dayOf(field))
                return DayColumns::hoursCellStyle(m_shown, day, ds.valueAt(row, field), role);
            if (field == QLatin1String("summ")) {
                if (role == Qt::BackgroundRole)
                    return DayColumns::kTotalBlue;
                if (role == Qt::FontRole) {
                    QFont f;
                    f.setBold(true);
                    return f;
                }
            }
            return {};
        });
    }

    connect(Picker, &MonthPicker::changed, this, &TForm19::ComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm19::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm19::Button2Click);
    connect(Button5, &QPushButton::clicked, this, &TForm19::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm19::Button6Click);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

MonthRange TForm19::month() const
{
    return Picker->month();
}

void TForm19::showEvent(QShowEvent *event)
{
    // Puts back the Excel caption, which an export replaces with progress text through the
    // callback in Button2Click.
    Button2->setText(QStringLiteral("Excel"));
    QDialog::showEvent(event);
}

void TForm19::closeQueries()
{
    H_Tabel_1->close();
    H_Tabel_2->close();
    H_Tabel_3->close();
}

void TForm19::colourGrids()
{
    m_shown = month();
    const QVector<GridColumn> columns = gridColumns(m_shown);
    for (DBGrid *g : {DBGrid1, DBGrid2, DBGrid3})
        g->setColumns(columns);
}

// Colours change only after all three datasets hold the new month's rows, which keeps m_shown in
// step with the data.
void TForm19::ComboBox1Change()
{
    const MonthRange m = month();
    WaitCursor wait;
    for (Dataset *q : {H_Tabel_1, H_Tabel_2, H_Tabel_3}) {
        q->close();
        Timesheets::bindShiftSheet(*q, m);
        q->open();
    }
    colourGrids();
}

void TForm19::Button5Click()
{
    // Re-runs each query with the month it is already bound to; the picker and the colours are
    // left alone.
    WaitCursor wait;
    for (Dataset *q : {H_Tabel_1, H_Tabel_2, H_Tabel_3})
        q->reopen();
}

// The datasets are closed while the rebuild rewrites the month's rows. At the end, ComboBox1Change
// reopens them whether the rebuild succeeded or not. For a 30-day month the bar runs from 1 to 30
// as each day is reported.
void TForm19::Button1Click()
{
    const MonthRange m = month();
    closeQueries();
    PB->setMaximum(m.days());
    PB->setValue(1);
    PB->show();
    try {
        WaitCursor wait;
        HoursRebuild::rebuild(HoursRebuild::Kind::Shifts, m, [this](int day) {
            PB->setValue(day);
            // Repaints the bar between days while user input is kept out of the event loop, so no
            // other action can start mid-rebuild.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const DbError &e) {
        PB->hide();
        Msg::error(HoursRebuild::failureText(HoursRebuild::Kind::Shifts, m, e.message()));
    } catch (const UserError &e) {
        PB->hide();
        Msg::error(HoursRebuild::failureText(HoursRebuild::Kind::Shifts, m, e.message()));
    }
    PB->hide();
    ComboBox1Change();
}

void TForm19::Button6Click()
{
    // Printing goes through the report form; without Form15 the button does nothing.
    if (!Form15)
        return;
    {
        // The inner scope ends the wait cursor once the report is prepared, before the preview
        // appears.
        WaitCursor wait;
        Timesheets::prepareHoursReport(*Form15, month());
    }
    // Saved under the name the month-end gives the same report.
    const MonthRange m = month();
    // The month is zero-padded to two digits: month 3 gives "<year>-03 Часы по дням".
    ReportPreview::show(Form15->document(), Form15->title(), Form15->wholePageZoom(), this,
                        QStringLiteral("%1-%2 Часы по дням").arg(m.year).arg(m.month, 2, 10, QLatin1Char('0')));
    // After the preview call returns, the report's pages are released and its query closed.
    Form15->releasePages();
    Form15->H_Tabel->close();
}

void TForm19::Button2Click()
{
    // Stops when ExportFolder::prepare returns false, before any control is held.
    if (!ExportFolder::prepare(this, sharedExcelWriter(), month()))
        return;
    WaitCursor wait;
    // The picker and the action buttons stay held for the whole export, while Button2's caption
    // shows the progress text passed to the callback.
    const HeldControls held({Picker, Button1, Button2, Button5, Button6});
    Timesheets::exportHours(sharedExcelWriter(), month(), [this](const QString &caption) { Button2->setText(caption); });
}

void TForm19::showForMonth(const QDate &day)
{
    // The month is loaded by calling ComboBox1Change directly. After Modal::show returns, the
    // three datasets are closed.
    Picker->setMonth(MonthRange::of(day));
    ComboBox1Change();
    Modal::show(this);
    closeQueries();
}
