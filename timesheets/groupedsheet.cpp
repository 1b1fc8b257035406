/*
 * Builds the frame shared by the grouped timesheet windows and runs their query: the dataset made
 * current feeds SheetModel, which the grouping proxy splits into groups for the grid. A month
 * change, from the picker or from prepareMonth, closes that dataset, lets the subclass bind it,
 * reopens it and then sets the columns. The month is recorded in m_shown, which the export also
 * uses. closeQueries releases the dataset and the picker's year query when the window is done.
 */
#include "groupedsheet.h"
#include "heldcontrols.h"
#include "dataset.h"
#include "excelwriter.h"
#include "exportfolder.h"
#include "groupingmodel.h"
#include "monthpicker.h"
#include "waitcursor.h"

#include <QComboBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

GroupedSheetWindow::GroupedSheetWindow(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    SheetModel = new DatasetModel(nullptr, {}, this);
    Grouping = new GroupingProxyModel(this);
    Grouping->setSourceModel(SheetModel);
    DBGridEh1 = new GroupedGrid(this);
    DBGridEh1->setGroupingModel(Grouping);
    DBGridEh1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    Picker = new MonthPicker(MonthPicker::Years::Recorded, this);
    ComboBox1 = Picker->ComboBox1;
    cb_year = Picker->cb_year;
    q_year = Picker->q_year;

    Button2 = new QPushButton(QStringLiteral("Excel"), this);
    Button2->setAccessibleName(QStringLiteral("Выгрузка в Excel"));
    Button5 = new QPushButton(QStringLiteral("&Обновить"), this);
    Button1 = new QPushButton(QStringLiteral("Выход"), this);
    // With autoDefault off, none of these buttons can become the dialog's default, so Enter in the
    // grid does not press one.
    for (QPushButton *b : {Button2, Button5, Button1})
        b->setAutoDefault(false);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Picker);
    bottom->addWidget(Button2);
    bottom->addWidget(Button5);
    bottom->addStretch();
    bottom->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(bottom);

    connect(Picker, &MonthPicker::changed, this, &GroupedSheetWindow::ComboBox1Change);
    connect(Button2, &QPushButton::clicked, this, &GroupedSheetWindow::Button2Click);
    connect(Button5, &QPushButton::clicked, this, &GroupedSheetWindow::Button5Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

void GroupedSheetWindow::setCurrent(Dataset *sheet)
{
    // Switching datasets closes the one left behind, so only the shown query stays open.
    if (m_current && m_current != sheet)
        m_current->close();
    m_current = sheet;
    SheetModel->setDataset(sheet);
}

MonthRange GroupedSheetWindow::month() const
{
    return Picker->month();
}

QString GroupedSheetWindow::heading() const
{
    return ComboBox1->currentText() + QLatin1Char(' ') + QString::number(month().year);
}

void GroupedSheetWindow::setColumnsFor(const MonthRange &m)
{
    // Set before columnsFor runs, so a subclass reading m_shown, as a cell style does, already
    // sees the new month.
    m_shown = m;
    const QVector<GridColumn> columns = columnsFor(m);
    SheetModel->setColumns(columns);
    DBGridEh1->applyColumns(columns);
}

void GroupedSheetWindow::prepareMonth(const QDate &day)
{
    // The export writes its progress into this button's text, so a new month starts from the plain
    // caption.
    Button2->setText(QStringLiteral("Excel"));
    Picker->setMonth(MonthRange::of(day));
    ComboBox1Change();
}

void GroupedSheetWindow::closeQueries()
{
    if (m_current)
        m_current->close();
    Picker->closeYears();
}

void GroupedSheetWindow::ComboBox1Change()
{
    const MonthRange m = month();
    WaitCursor wait;
    // With no current dataset, only the columns follow the month.
    if (m_current) {
        m_current->close();
        bind(*m_current, m);
        m_current->open();
    }
    setColumnsFor(m);
}

void GroupedSheetWindow::Button5Click()
{
    if (!m_current)
        return;
    WaitCursor wait;
    m_current->reopen();
}

void GroupedSheetWindow::Button2Click()
{
    if (!m_current || !m_current->isOpen())
        return;
    // The month of the shown columns names the workbook; on false no folder was chosen, and
    // nothing is exported.
    if (!ExportFolder::prepare(this, sharedExcelWriter(), m_shown))
        return;
    WaitCursor wait;
    // The window repaints during a long export; meanwhile nothing may re-run
    // the query under it or start a second export.
    const HeldControls held({DBGridEh1, Picker, Button2, Button5});
    // The caption callback puts the export's progress on the Excel button, which done() and
    // prepareMonth reset.
    exportTo(*m_current, sharedExcelWriter(), heading(), [this](const QString &caption) { Button2->setText(caption); });
}

void GroupedSheetWindow::done(int result)
{
    Button2->setText(QStringLiteral("Excel"));
    QDialog::done(result);
}
