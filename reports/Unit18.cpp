/*
 * Lets the user pick a period and a kind of product, then run one of four previewed reports or
 * export the product summary to a spreadsheet. The constructor builds the widgets and wires each
 * button to its slot. showForDate fills in the default period and shows the dialog modally, and
 * applyRights disables parts of it by role. The four report buttons all go through runReport,
 * which prepares the chosen report with both dates and the radio index, previews it and releases
 * its pages. The export button streams XLS_Rep into the shared Excel writer and shows progress in
 * its own caption.
 */
#include "Unit18.h"
#include "dataset.h"
#include "excelwriter.h"
#include "modal.h"
#include "periodreports.h"
#include "radiogroup.h"
#include "reportform.h"
#include "reportpreview.h"
#include "waitcursor.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm18 *Form18 = nullptr;

namespace {

QDateEdit *datePicker(QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    // Dates show as two-digit day and month with a four-digit year; the calendar pops up on
    // demand.
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    return edit;
}

// A framed group whose caption is bold while its contents are not: each
// child gets a font whose weight is set explicitly, or it would inherit the
// box's bold.
void boldCaption(QGroupBox *box)
{
    QFont bold = box->font();
    bold.setBold(true);
    QFont plain = box->font();
    plain.setBold(false);
    box->setFont(bold);
    // Only direct children that already exist are changed. That is why the callers run this after
    // filling each box; a widget added later would inherit the bold font.
    for (QWidget *child : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setFont(plain);
}

} // namespace

TForm18::TForm18(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form18"));
    setWindowTitle(QStringLiteral("Отчеты (8)"));

    RadioGroup1 = new RadioGroup(QStringLiteral("Вид продукции"),
                                 {QStringLiteral("Все"), QStringLiteral("Готовая продукция"), QStringLiteral("Заготовки")},
                                 this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // Index 0, "Все", means every kind of product unless applyRights locks another.
    RadioGroup1->setItemIndex(0);
    boldCaption(RadioGroup1);

    GroupBox1 = new QGroupBox(QStringLiteral("Период отбора"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = new QLabel(QStringLiteral("с"), GroupBox1);
    DTPicker1 = datePicker(GroupBox1);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setAccessibleName(QStringLiteral("Период отбора с"));
    Label1->setBuddy(DTPicker1);
    Label2 = new QLabel(QStringLiteral("по"), GroupBox1);
    DTPicker2 = datePicker(GroupBox1);
    DTPicker2->setObjectName(QStringLiteral("DTPicker2"));
    DTPicker2->setAccessibleName(QStringLiteral("Период отбора по"));
    Label2->setBuddy(DTPicker2);
    auto *period = new QGridLayout(GroupBox1);
    period->addWidget(Label1, 0, 0);
    period->addWidget(DTPicker1, 0, 1);
    period->addWidget(Label2, 0, 2);
    period->addWidget(DTPicker2, 0, 3);
    // This runs only after both labels and both pickers are in the box, so all four get the plain
    // font.
    boldCaption(GroupBox1);

    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, no button becomes the default when it takes focus, so Enter in a
        // date field starts no report.
        b->setAutoDefault(false);
        return b;
    };
    Button4 = button("Button4", QStringLiteral("Отчет по рабочим"));
    Button2 = button("Button2", QStringLiteral("Отчет по продукции"));
    Button1 = button("Button1", QStringLiteral("Детальный отчет по рабочим"));
    Button3 = button("Button3", QStringLiteral("Детальный отчет по продукции"));
    // The caption starts at zero of zero; the export callback replaces it as rows go out.
    Button6 = button("Button6", PeriodReports::progressCaption(0, 0));
    Button6->setAccessibleName(QStringLiteral("Выгрузка в Excel"));
    Button5 = button("Button5", QStringLiteral("Выход"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addWidget(GroupBox1);
    for (QPushButton *b : {Button4, Button2, Button1, Button3, Button6, Button5})
        layout->addWidget(b);
    // The window is fixed at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The export query is built once and reused by every Button6 click.
    XLS_Rep = new Dataset(PeriodReports::productExportSql(), this);
    XLS_Rep->setObjectName(QStringLiteral("XLS_Rep"));

    connect(Button1, &QPushButton::clicked, this, &TForm18::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm18::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm18::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm18::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm18::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm18::Button6Click);
}

QDate TForm18::periodStart(const QDate &today)
{
    // January wraps to December of the year before. Any other month steps back one, so a day in
    // month 3 gives the first of month 2.
    if (today.month() == 1)
        return QDate(today.year() - 1, 12, 1);
    return QDate(today.year(), today.month() - 1, 1);
}

QDate TForm18::periodEnd(const QDate &today)
{
    // This is the excluded upper bound: the first of today's month. Together with periodStart, the
    // range covers exactly the previous month.
    return QDate(today.year(), today.month(), 1);
}

int TForm18::showForDate(const QDate &today, QWidget *over)
{
    // Each call resets both dates, replacing whatever the user picked last time.
    DTPicker1->setDate(periodStart(today));
    DTPicker2->setDate(periodEnd(today));
    // Centred on the opener's window, at the size the layout gives it.
    adjustSize();
    // adjustSize has already run, so frameGeometry holds the final size for the half-size offset.
    // Without an opener, the window keeps its position.
    if (over)
        move(over->window()->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    return Modal::show(this);
}

void TForm18::applyRights(Role role)
{
    // Every other role keeps all controls.
    if (role != Role::Master && role != Role::Storekeeper)
        return;
    // Master and Storekeeper are left only the detailed report by products, Button3, and Exit.
    for (QWidget *w : std::initializer_list<QWidget *>{Button1, Button2, Button4, Button6})
        w->setEnabled(false);
    if (role == Role::Storekeeper) {
        // The storekeeper is locked to index 1, finished products.
        RadioGroup1->setItemIndex(1);
        RadioGroup1->setEnabled(false);
    }
}

void TForm18::runReport(int kind)
{
    const PeriodReports::ReportRun r = PeriodReports::report(PeriodReports::Kind(kind));
    // The object is kept in a named local so it lives until the function returns, past the preview
    // and releasePages.
    const auto closer = closeAtExit(*r.query);
    {
        WaitCursor wait;
        // The dates go in as picked, with DTPicker2 as the excluded end; the radio index is 0, 1
        // or 2.
        PeriodReports::prepare(r, DTPicker1->date(), DTPicker2->date(), RadioGroup1->itemIndex());
    }
    ReportPreview::show(r.form->document(), r.form->title(), r.form->wholePageZoom(), this);
    // This runs only after the preview call returns.
    r.form->releasePages();
}

void TForm18::Button1Click()
{
    runReport(int(PeriodReports::Kind::WorkersDetailed));
}

void TForm18::Button2Click()
{
    runReport(int(PeriodReports::Kind::Products));
}

void TForm18::Button3Click()
{
    runReport(int(PeriodReports::Kind::ProductsDetailed));
}

void TForm18::Button4Click()
{
    runReport(int(PeriodReports::Kind::Workers));
}

void TForm18::Button5Click()
{
    reject();
}

void TForm18::Button6Click()
{
    ExcelWriter &writer = sharedExcelWriter();
    // Named after the report and its period, as the clerk will look for it.
    writer.setDocumentName(QStringLiteral("Отчет по продукции %1-%2")
                               .arg(DTPicker1->date().toString(QStringLiteral("yyyy-MM-dd")),
                                    DTPicker2->date().toString(QStringLiteral("yyyy-MM-dd"))));
    // The wait cursor stays for the whole export, until this function returns.
    WaitCursor wait;
    QElapsedTimer shown;
    shown.start();
    PeriodReports::exportProducts(*XLS_Rep, writer, DTPicker1->date(), DTPicker2->date(), RadioGroup1->itemIndex(),
                                  [this, &shown](const QString &caption) {
                                      Button6->setText(caption);
                                      // Let the user see the count go up without
                                      // slowing a long export down.
                                      if (shown.elapsed() >= 100) {
                                          // repaint() paints at once, which the update scheduled
                                          // by setText would not do until control returns to the
                                          // event loop. The 100 ms gate keeps forced paints to
                                          // about ten per second.
                                          Button6->repaint();
                                          shown.restart();
                                      }
                                  });
}
