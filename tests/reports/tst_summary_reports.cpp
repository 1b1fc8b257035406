// The summary reports window: the default period, the four report buttons
// with their dates, filter and titles, and the product summary export with
// its cells and progress caption.

#include "Unit18.h"
#include "dataset.h"
#include "errordisplay.h"
#include "messages.h"
#include "modal.h"
#include "periodreports.h"
#include "radiogroup.h"
#include "reportfixture.h"
#include "reportform.h"
#include "spreadsheet.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using PeriodReports::Kind;
// Registering the enum as a metatype is what lets Kind serve as a QTest data column for addColumn
// and QFETCH.
Q_DECLARE_METATYPE(PeriodReports::Kind)

namespace {

// Keeps the caption of the export button at the moment each row's first
// cell is written.
class CaptionWatch : public Spreadsheet::RecordingApplication
{
public:
    // Must be set before the export starts, because setValue reads its caption on every
    // first-column cell.
    QPushButton *button = nullptr;
    QStringList captions;
    // Takes the caption only for column 1, so it is taken once per written row, and then hands
    // every cell to the base class so the grid and call log stay complete.
    bool setValue(int sheet, int row, int column, const QString &text, QString *error) override
    {
        if (column == 1)
            captions << button->text();
        return RecordingApplication::setValue(sheet, row, column, text, error);
    }
};

} // namespace

// One database and one form serve every test in turn, so each test that changes the product kind
// puts the radio group back to 0 ("Все") at its end.
class TestSummaryReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void defaultPeriod_data();
    void defaultPeriod();
    void labelsForEveryInput();
    void boldCaptionsAndCentred();
    void reportButtons_data();
    void reportButtons();
    void exportCells_data();
    void exportCells();
    void exportOfEmptyPeriod();
    void exportWithoutSpreadsheet();
    void amountsPastAHundredMillion_data();
    void amountsPastAHundredMillion();

private:
    TestDb *m_db = nullptr;
    TForm18 *m_form = nullptr;
    // Ids of the group, product, operation and worker that amountsPastAHundredMillion creates on
    // its first data row; a zero m_gromov means they do not exist yet, and later rows reuse them
    // instead of creating them again.
    int m_beams = 0, m_beam = 0, m_bending = 0, m_gromov = 0;
};

void TestSummaryReports::initTestCase()
{
    m_db = new TestDb(QStringLiteral("summary_reports"));
    // The fixture is built against the database before the form exists; later tests read its
    // period through the static ReportFixture::from() and to().
    ReportFixture fixture(*m_db);
    m_form = new TForm18;
    // The global Form18 is pointed at the same instance, so code that reaches the form through
    // that global sees the one under test.
    Form18 = m_form;
}

void TestSummaryReports::cleanupTestCase()
{
    // Teardown runs in the reverse order of setup: form, then the global pointer, then the
    // database.
    delete m_form;
    Form18 = nullptr;
    delete m_db;
}

void TestSummaryReports::defaultPeriod_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // The period always runs from the first day of the previous month to the first day of the
    // current month: 11.12.2026 gives 01.11.2026–01.12.2026, and 15.01.2027 gives a period that
    // crosses into the previous year; the 1 January and 31 March rows check that neither the first
    // day of a month nor a day missing from the shorter previous month changes this.
    QTest::newRow("December") << QDate(2026, 12, 11) << QDate(2026, 11, 1) << QDate(2026, 12, 1);
    QTest::newRow("January") << QDate(2027, 1, 15) << QDate(2026, 12, 1) << QDate(2027, 1, 1);
    QTest::newRow("New Year's day") << QDate(2027, 1, 1) << QDate(2026, 12, 1) << QDate(2027, 1, 1);
    QTest::newRow("end of March") << QDate(2026, 3, 31) << QDate(2026, 2, 1) << QDate(2026, 3, 1);
}

void TestSummaryReports::defaultPeriod()
{
    QFETCH(QDate, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // The kind of product stays as the user left it.
    m_form->RadioGroup1->setItemIndex(2);
    // A date far from any expected value, so the comparison proves that showForDate wrote the
    // start date.
    m_form->DTPicker1->setDate(QDate(2000, 1, 1));
    QDate shownFrom, shownTo;
    int shown = 0;
    // The lambda is handed each dialog shown modally while the scope lives; the dates are read
    // inside it because they are only meaningful while the form is up.
    Modal::Scope scope([&](QDialog *dialog) {
        ++shown;
        if (dialog == m_form) {
            shownFrom = m_form->DTPicker1->date();
            shownTo = m_form->DTPicker2->date();
        }
        return 0;
    });
    m_form->showForDate(today);
    // Exactly one modal dialog, the form itself, so no message box came up along the way.
    QCOMPARE(shown, 1);
    QCOMPARE(shownFrom, from);
    QCOMPARE(shownTo, to);
    QCOMPARE(m_form->DTPicker1->displayFormat(), QStringLiteral("dd.MM.yyyy"));
    // The kind picked before showing survives, so showForDate resets only the dates.
    QCOMPARE(m_form->RadioGroup1->itemIndex(), 2);
    m_form->RadioGroup1->setItemIndex(0);
}

void TestSummaryReports::labelsForEveryInput()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Отчеты (8)"));
    // Each label has its picker as buddy, which ties the label's text and mnemonic to that input.
    QCOMPARE(m_form->Label1->buddy(), m_form->DTPicker1);
    QCOMPARE(m_form->Label2->buddy(), m_form->DTPicker2);
    QCOMPARE(m_form->RadioGroup1->title(), QStringLiteral("Вид продукции"));
    QCOMPARE(m_form->RadioGroup1->items(), (QStringList{"Все", "Готовая продукция", "Заготовки"}));
    // Each radio button's accessible name must equal its item text, checked index by index.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_form->RadioGroup1->button(i)->accessibleName(), m_form->RadioGroup1->items()[i]);
    // Before any export the progress caption reads zero of zero.
    QCOMPARE(m_form->Button6->text(), QStringLiteral("Excel (0 из 0)"));
    QVERIFY(!m_form->Button6->accessibleName().isEmpty());
}

void TestSummaryReports::boldCaptionsAndCentred()
{
    // Only the two captions are bold, not what the groups hold.
    QVERIFY(m_form->RadioGroup1->font().bold());
    // Qt passes a widget's font on to its children, so the checks below that the buttons, labels
    // and pickers are not bold prove the bold face was kept to the two captions.
    QVERIFY(m_form->GroupBox1->font().bold());
    for (int i = 0; i < 3; ++i)
        QVERIFY(!m_form->RadioGroup1->button(i)->font().bold());
    for (QWidget *w : {static_cast<QWidget *>(m_form->Label1), static_cast<QWidget *>(m_form->DTPicker1),
                       static_cast<QWidget *>(m_form->Label2), static_cast<QWidget *>(m_form->DTPicker2)})
        QVERIFY2(!w->font().bold(), qPrintable(w->objectName()));
    QVERIFY(!m_form->Button4->font().bold());

    // Opened from the day sheet, it stands in the middle of it.
    QDialog daySheet;
    daySheet.setGeometry(200, 150, 1280, 720);
    QPoint centre;
    Modal::Scope scope([&](QDialog *dialog) {
        if (dialog == m_form)
            centre = m_form->frameGeometry().center();
        return 0;
    });
    m_form->showForDate(QDate(2026, 12, 11), &daySheet);
    // A tolerance of 2 pixels absorbs the rounding of odd frame sizes when the two centres are
    // compared.
    QVERIFY2((centre - daySheet.frameGeometry().center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
}

void TestSummaryReports::reportButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("parameters");
    QTest::addColumn<QString>("title");
    // Each title starts with three spaces, and the preview's window title is that title trimmed;
    // parameters counts the data1, data2, … values each query takes.
    const QString period = QStringLiteral("01.11.2026 по 01.12.2026");
    QTest::newRow("by workers") << "Button4" << Kind::Workers << 12 << "   Отчет по рабочим за период с " + period;
    QTest::newRow("by products") << "Button2" << Kind::Products << 2 << "   Отчет по продукции за период с " + period;
    QTest::newRow("detailed by workers") << "Button1" << Kind::WorkersDetailed << 22
                                         << "   Детальный отчет по рабочим за период с " + period;
    QTest::newRow("detailed by products") << "Button3" << Kind::ProductsDetailed << 2
                                          << "   Детальный отчет по продукции за период с " + period;
}

void TestSummaryReports::reportButtons()
{
    QFETCH(QString, button);
    QFETCH(Kind, kind);
    QFETCH(int, parameters);
    QFETCH(QString, title);
    m_form->DTPicker1->setDate(ReportFixture::from());
    m_form->DTPicker2->setDate(ReportFixture::to());
    // Index 1 must show up as the filter naimen=0, the value the export's query labels as finished
    // products.
    m_form->RadioGroup1->setItemIndex(1); // finished products
    // The query and report form are fetched before the click so that the preview lambda can
    // inspect the same objects the button uses.
    const PeriodReports::ReportRun r = PeriodReports::report(kind);

    int previews = 0;
    QStringList details;
    Modal::Scope scope([&](QDialog *dialog) {
        ++previews;
        // QVERIFY and QCOMPARE return from the enclosing function on failure; wrapping them in
        // this void lambda lets them bail out while the outer lambda still returns its int.
        [&] {
            QVERIFY(qobject_cast<QPrintPreviewDialog *>(dialog));
            // While the preview is up the query is open, dated and filtered.
            QVERIFY(r.query->isOpen());
            // Parameters alternate: odd ones (data1, data3, …) hold the start date and even ones
            // the end date.
            for (int i = 1; i <= parameters; ++i)
                QCOMPARE(r.query->param(QStringLiteral("data%1").arg(i)).toDate(),
                         i % 2 ? ReportFixture::from() : ReportFixture::to());
            // The parameter after the last must not exist, so the query takes no more dates than
            // expected.
            QVERIFY(!r.query->param(QStringLiteral("data%1").arg(parameters + 1)).isValid());
            QCOMPARE(r.query->filter(), QStringLiteral("naimen=0"));
            QVERIFY(r.query->isFiltered());
            QCOMPARE(r.form->titleLabel()->caption(), title);
            QCOMPARE(dialog->windowTitle(), title.trimmed());
        }();
        // Detail bands are collected while the preview is open, because that is when the report
        // document holds its rows.
        for (const Report::PlacedBand *b : r.form->document().find(Report::BandKind::Detail))
            details << b->texts().join(QLatin1Char('|'));
        return 0;
    });
    // The handler is found by name, for example "Button4" + "Click"; invokeMethod returns false if
    // the form has no invokable method by that name.
    QVERIFY(QMetaObject::invokeMethod(m_form, (button + QStringLiteral("Click")).toLatin1().constData()));
    QCOMPARE(previews, 1);
    // Once the preview is closed the query must be closed again, and the cursor override must be
    // gone as well.
    QVERIFY(!r.query->isOpen());
    // Only finished products were printed, and some were.
    QVERIFY(!details.isEmpty());
    for (const QString &line : details)
        QVERIFY2(line.contains(QStringLiteral("Готовая продукция")) && !line.contains(QStringLiteral("Заготовки")),
                 qPrintable(line));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    m_form->RadioGroup1->setItemIndex(0);
}

void TestSummaryReports::exportCells_data()
{
    QTest::addColumn<int>("productKind");
    QTest::newRow("all") << 0;
    QTest::newRow("finished products") << 1;
    QTest::newRow("blanks") << 2;
}

void TestSummaryReports::exportCells()
{
    QFETCH(int, productKind);
    CaptionWatch app;
    app.button = m_form->Button6;
    Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
    Msg::Recorder boxes;
    m_form->DTPicker1->setDate(ReportFixture::from());
    m_form->DTPicker2->setDate(ReportFixture::to());
    m_form->RadioGroup1->setItemIndex(productKind);
    m_form->Button6Click();

    // The rows the same query gives in SQL, in the export's texts.
    const QString filter = productKind == 0 ? QString() : QStringLiteral(" where naimen = %1").arg(productKind - 1);
    // The same export query is wrapped so that SQL produces the texts the export writes: colour 1
    // appends " (грунт)", another positive colour such as 3 appends " (цвет: 3)", and anything
    // else appends nothing; trim_scale drops trailing zeros from the boxes, and the quantity is
    // rounded.
    Dataset expected(QStringLiteral(
                         "select nom, vid || case when color = 1 then ' (грунт)' when color > 0 then ' (цвет: ' || color || ')' "
                         "else '' end, case when naimen = 0 then 'Готовая продукция' else 'Заготовки' end, "
                         "trim_scale(mass)::text, round(kolvo)::text from (")
                     + PeriodReports::productExportSql() + QStringLiteral(") q") + filter);
    expected.setParam(QStringLiteral("data1"), ReportFixture::from());
    expected.setParam(QStringLiteral("data2"), ReportFixture::to());
    expected.open();
    QStringList want;
    for (int i = 0; i < expected.recordCount(); ++i) {
        QStringList row;
        for (int c = 0; c < 5; ++c)
            row << expected.valueAt(i, c).toString();
        want << row.join(QLatin1Char('|'));
    }
    const int n = expected.recordCount();
    // A non-empty result keeps the comparisons below from passing vacuously.
    QVERIFY(n > 0);

    // Sheet 1; row 0 holds the headings and every later row one record.
    const QVector<QStringList> grid = app.grid(1);
    QCOMPARE(grid.value(0), (QStringList{"Наименование", "Операция", "Вид продукции", "Коробки", "Кол-во"}));
    QStringList got;
    for (int r = 1; r < grid.size(); ++r)
        got << grid[r].join(QLatin1Char('|'));
    // Both sides are sorted, so only the set of rows is compared and not their order.
    want.sort();
    got.sort();
    QCOMPARE(got, want);

    // The caption counts the rows written so far.
    QStringList captions{QStringLiteral("Excel (0 из %1)").arg(n)}; // while the heading is written
    for (int i = 0; i < n; ++i)
        captions << QStringLiteral("Excel (%1 из %2)").arg(i).arg(n);
    QCOMPARE(app.captions, captions);
    QCOMPARE(m_form->Button6->text(), QStringLiteral("Excel (%1 из %1)").arg(n));

    // Plain values: no text format, no fitting, never bold; then shown.
    for (const QString &call : app.calls) {
        QVERIFY2(!call.contains(QLatin1String("NumberFormat")) && !call.contains(QLatin1String("AutoFit"))
                     && !call.endsWith(QLatin1String("Bold=true")),
                 qPrintable(call));
    }
    // Making the spreadsheet visible is the last call, after all cells are written.
    QCOMPARE(app.calls.last(), QStringLiteral("Visible=true"));
    QVERIFY(!m_form->XLS_Rep->isOpen());
    QVERIFY(boxes.boxes.isEmpty());
    m_form->RadioGroup1->setItemIndex(0);
}

void TestSummaryReports::exportOfEmptyPeriod()
{
    Spreadsheet::RecordingApplication app;
    Spreadsheet::ProviderScope scope([&app](QString *) { return &app; });
    // Positions dated on the "по" date are not in the period.
    m_form->DTPicker1->setDate(QDate(2026, 10, 1));
    m_form->DTPicker2->setDate(QDate(2026, 10, 31));
    m_form->Button6Click();
    QCOMPARE(app.grid(1), (QVector<QStringList>{{"Наименование", "Операция", "Вид продукции", "Коробки", "Кол-во"}}));
    // An export with no rows still shows the spreadsheet and leaves the caption at zero of zero.
    QCOMPARE(m_form->Button6->text(), QStringLiteral("Excel (0 из 0)"));
    QVERIFY(app.isVisible());
}

void TestSummaryReports::exportWithoutSpreadsheet()
{
    // A provider that returns null stands for a machine where the spreadsheet application cannot
    // be started.
    Spreadsheet::ProviderScope none([](QString *) { return static_cast<Spreadsheet::Application *>(nullptr); });
    Msg::Recorder boxes;
    // A non-default caption set beforehand shows that the failed export leaves the caption
    // untouched.
    m_form->Button6->setText(QStringLiteral("Excel (3 из 3)"));
    m_form->DTPicker1->setDate(ReportFixture::from());
    m_form->DTPicker2->setDate(ReportFixture::to());
    m_form->Button6Click();
    QCOMPARE(boxes.texts(), QStringList{"Невозможно открыть Microsoft Excel."});
    QCOMPARE(m_form->Button6->text(), QStringLiteral("Excel (3 из 3)"));
    QVERIFY(!m_form->XLS_Rep->isOpen());
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void TestSummaryReports::amountsPastAHundredMillion_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // The expected values follow from the rows written below: piecework 20000000 × 10 + 0.3333 × 7
    // = 200000002.3331, shown with two decimals in the worker reports and four in the detailed
    // product report; quantity 10 + 7 = 17; maintenance work 24 × 5000000.25 = 120000006.00 over
    // 24 hours.
    QTest::newRow("by workers: piecework") << "Button4" << Kind::Workers << "summa" << "200000002.33";
    QTest::newRow("by workers: quantity") << "Button4" << Kind::Workers << "kolvo" << "17.00";
    QTest::newRow("by workers: maintenance work") << "Button4" << Kind::Workers << "f_sum7" << "120000006.00";
    QTest::newRow("by workers: everyone's maintenance work") << "Button4" << Kind::Workers << "f_sum7_all"
                                                              << "120000006.00";
    QTest::newRow("detailed by workers: piecework") << "Button1" << Kind::WorkersDetailed << "summa" << "200000002.33";
    QTest::newRow("detailed by workers: quantity") << "Button1" << Kind::WorkersDetailed << "kolvo" << "17.00";
    QTest::newRow("detailed by workers: maintenance work") << "Button1" << Kind::WorkersDetailed << "f_sum7"
                                                            << "120000006.00";
    QTest::newRow("detailed by workers: its hours") << "Button1" << Kind::WorkersDetailed << "f_sum7h" << "24.00";
    QTest::newRow("by products: quantity") << "Button2" << Kind::Products << "kolvo" << "17";
    QTest::newRow("detailed by products: piecework") << "Button3" << Kind::ProductsDetailed << "summa"
                                                      << "200000002.3331";
}

// A month with a position worth more than 10^8 and maintenance work of
// more than 10^8, written by a client that checks nothing: every period
// report still opens, with the exact amounts.
void TestSummaryReports::amountsPastAHundredMillion()
{
    QFETCH(QString, button);
    QFETCH(Kind, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    Factory f(*m_db);
    // The group, product, operation and worker are created on the first data row only.
    if (m_gromov == 0) {
        m_beams = f.group(QStringLiteral("Балки"));
        m_beam = f.product(QStringLiteral("БЛ-6"), m_beams);
        m_bending = f.operation(m_beam, f.kind(QStringLiteral("Гибка")), 0, {10});
        m_gromov = f.worker(QStringLiteral("Громов Глеб"));
    }
    // Two positions and one maintenance record are added for every data row and removed again
    // after its button has run.
    f.position({m_gromov, m_beam, m_bending, QDate(2027, 3, 3), 1, 20000000, 10, 0, 8});
    f.position({m_gromov, m_beam, m_bending, QDate(2027, 3, 4), 1, 0.3333, 7, 0, 4});
    f.record({m_gromov, 7777, m_beams, QDate(2027, 3, 5), 24, QStringLiteral("5000000.25")});
    m_form->DTPicker1->setDate(QDate(2027, 3, 1));
    m_form->DTPicker2->setDate(QDate(2027, 4, 1));
    m_form->RadioGroup1->setItemIndex(0);

    Msg::Recorder boxes;
    const PeriodReports::ReportRun r = PeriodReports::report(kind);
    QStringList shown; // the period's rows of the report's statement, while the preview is up
    // While the preview is up, the report's own statement is run again in a separate dataset and
    // the field under test is read from each row; exactly one row with the expected text must come
    // back.
    Modal::Scope scope([&](QDialog *) {
        Dataset rows;
        rows.setStatement(r.query->statement());
        rows.open();
        for (int row = 0; row < rows.recordCount(); ++row)
            shown << rows.valueAt(row, field).toString();
        return 0;
    });
    // Each button name maps to its click member, so the handler can be called directly inside
    // ErrorDisplay::guard, whose boolean result is checked below.
    const QHash<QString, void (TForm18::*)()> buttons{{QStringLiteral("Button1"), &TForm18::Button1Click},
                                                       {QStringLiteral("Button2"), &TForm18::Button2Click},
                                                       {QStringLiteral("Button3"), &TForm18::Button3Click},
                                                       {QStringLiteral("Button4"), &TForm18::Button4Click}};
    const bool opened = ErrorDisplay::guard([&] { (m_form->*buttons.value(button))(); });
    // The March 2027 rows are deleted before any check, because a failing QVERIFY returns at once
    // and would otherwise leave them for the next data row.
    m_db->exec(QStringLiteral("delete from accounts_dep.smena where data >= '2027-03-01'; delete from accounts_dep.fatigue "
                              "where d_date >= '2027-03-01'"));
    QVERIFY(opened);
    QCOMPARE(boxes.texts(), QStringList{});
    QCOMPARE(shown, QStringList{value});
}

QTEST_MAIN(TestSummaryReports)
#include "tst_summary_reports.moc"
