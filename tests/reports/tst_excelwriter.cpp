// The spreadsheet writer: the order of its calls, its results and messages.

#include "excelwriter.h"
#include "messages.h"
#include "spreadsheet.h"

#include <QTest>

using Spreadsheet::RecordingApplication;

// Each test runs against a fresh RecordingApplication that init installs, and checks two things:
// the application's calls log, which holds the exact automation calls as strings, and the message
// boxes gathered by a Msg::Recorder.
class TestExcelWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void flagsDecideTheCalls_data();
    void flagsDecideTheCalls();
    void emptyTextLeavesCellAlone();
    void sheetBeyondWorkbook();
    void failedCellNamesSheetColumnRow();
    void noApplication();
    void workbookNotAdded();
    void visibleBeforeOpenDoesNothing();
    void writersShareTheRunningApplication();
    void exportStartsWithNewWorkbook_data();
    void exportStartsWithNewWorkbook();

private:
    RecordingApplication *m_app = nullptr;
    // While this scope lives, every writer that asks for an application gets m_app; the QString
    // pointer for a reason is ignored here.
    Spreadsheet::ProviderScope *m_scope = nullptr;
};

void TestExcelWriter::init()
{
    m_app = new RecordingApplication;
    // The lambda captures this, not the pointer, so it hands out whatever m_app holds at the
    // moment a writer asks.
    m_scope = new Spreadsheet::ProviderScope([this](QString *) { return m_app; });
}

void TestExcelWriter::cleanup()
{
    // The scope is deleted before the application it hands out, so no provider is left returning a
    // deleted object.
    delete m_scope;
    delete m_app;
}

void TestExcelWriter::flagsDecideTheCalls_data()
{
    // The three flags are passed as the last three arguments of WriteCell; calls is the exact log
    // expected from that one write.
    QTest::addColumn<bool>("asText");
    QTest::addColumn<bool>("autoFit");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QStringList>("calls");
    // The text format comes before the value, the fitting after it; bold
    // is set on every cell, so a false flag makes it explicitly not bold.
    QTest::newRow("all") << true << true << true
                         << QStringList{"WorkSheets(2).Cells(7,3).NumberFormat=@", "WorkSheets(2).Cells(7,3).Value=Итого",
                                        "WorkSheets(2).Columns.Item(3).AutoFit", "WorkSheets(2).Cells(7,3).Font.Bold=true"};
    // With every flag false, no NumberFormat and no AutoFit call is made, but bold is still
    // written as false.
    QTest::newRow("none") << false << false << false
                          << QStringList{"WorkSheets(2).Cells(7,3).Value=Итого", "WorkSheets(2).Cells(7,3).Font.Bold=false"};
}

void TestExcelWriter::flagsDecideTheCalls()
{
    QFETCH(bool, asText);
    QFETCH(bool, autoFit);
    QFETCH(bool, bold);
    QFETCH(QStringList, calls);
    Msg::Recorder boxes;
    ExcelWriter writer;
    // OpenWorkbook returns 1 on success; its own calls are cleared next, so only the calls of
    // WriteCell are compared.
    QCOMPARE(writer.OpenWorkbook(QString()), 1);
    m_app->calls.clear();
    // The arguments are sheet 2, column 3, row 7, and the log addresses Cells(7,3), row first,
    // while AutoFit takes the column number 3.
    QCOMPARE(writer.WriteCell(2, 3, 7, QStringLiteral("Итого"), asText, autoFit, bold), 1);
    QCOMPARE(m_app->calls, calls);
    // The recording application looks cells up by sheet, row and column, hence (2, 7, 3).
    const Spreadsheet::Cell *cell = m_app->cell(2, 7, 3);
    QVERIFY(cell);
    QCOMPARE(cell->text, QStringLiteral("Итого"));
    QCOMPARE(cell->bold, bold);
    // The cell keeps the text format "@" only when asText was set; otherwise its format stays
    // empty.
    QCOMPARE(cell->numberFormat, asText ? QStringLiteral("@") : QString());
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExcelWriter::emptyTextLeavesCellAlone()
{
    Msg::Recorder boxes;
    ExcelWriter writer;
    QCOMPARE(writer.OpenWorkbook(QString()), 1);
    // A value is written first, so the test can show that the empty writes below leave it in
    // place.
    QCOMPARE(writer.WriteCell(1, 1, 1, QStringLiteral("было"), false, false, false), 1);
    m_app->calls.clear();
    // Even with every flag and a sheet that does not exist.
    QCOMPARE(writer.WriteCell(1, 1, 1, QString(), true, true, true), 1);
    // Sheet 9 would be rejected with a message for any non-empty text, but empty text returns 1
    // with no call and no box, so the sheet number is not checked in that case.
    QCOMPARE(writer.WriteCell(9, 1, 1, QString(), true, true, true), 1);
    QVERIFY(m_app->calls.isEmpty());
    QCOMPARE(m_app->cell(1, 1, 1)->text, QStringLiteral("было"));
    // Bold stays false although both empty writes asked for bold.
    QVERIFY(!m_app->cell(1, 1, 1)->bold);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExcelWriter::sheetBeyondWorkbook()
{
    Msg::Recorder boxes;
    ExcelWriter writer;
    QCOMPARE(writer.OpenWorkbook(QString()), 1);
    m_app->calls.clear();
    // The box text names the arguments in the order sheet, column, row (4, 5, 12), and nothing
    // reaches the application.
    QCOMPARE(writer.WriteCell(4, 5, 12, QStringLiteral("x"), false, false, true), -1);
    QVERIFY(m_app->calls.isEmpty());
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Ошибочный номер листа Microsoft Excel"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Ошибка при записи: лист 4, столбец 5, строка 12"));
    QCOMPARE(boxes.boxes[0].icon, Msg::Icon::Error);
    // Sheet 3 of a new workbook exists.
    QCOMPARE(writer.WriteCell(3, 5, 12, QStringLiteral("x"), false, false, true), 1);
}

void TestExcelWriter::failedCellNamesSheetColumnRow()
{
    Msg::Recorder boxes;
    ExcelWriter writer;
    QCOMPARE(writer.OpenWorkbook(QString()), 1);
    // The failing pair matches the write below to column 5, row 12 of sheet 1, so the Value call
    // fails.
    m_app->failingCells = {{12, 5}}; // row 12, column 5
    m_app->calls.clear();
    // The log shows that NumberFormat went through and Value failed; no AutoFit or Bold call
    // follows, and the write returns -1.
    QCOMPARE(writer.WriteCell(1, 5, 12, QStringLiteral("сбой"), true, true, true), -1);
    // The cell is addressed row first; the message names sheet, column, row.
    QCOMPARE(m_app->calls, (QStringList{"WorkSheets(1).Cells(12,5).NumberFormat=@", "WorkSheets(1).Cells(12,5).Value=сбой"}));
    QCOMPARE(boxes.boxes.size(), 1);
    // A failed cell and a bad sheet share the text pattern but have different captions.
    QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Ошибка Microsoft Excel"));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Ошибка при записи: лист 1, столбец 5, строка 12"));
    // The next cells go on.
    QCOMPARE(writer.WriteCell(1, 6, 12, QStringLiteral("дальше"), false, false, false), 1);
    // A failure in one cell leaves the writer usable; text() takes sheet, row and column.
    QCOMPARE(m_app->text(1, 12, 6), QStringLiteral("дальше"));
}

void TestExcelWriter::noApplication()
{
    Msg::Recorder boxes;
    // This provider writes a reason and returns no application.
    Spreadsheet::ProviderScope none([](QString *why) {
        *why = QStringLiteral("нет");
        return static_cast<Spreadsheet::Application *>(nullptr);
    });
    ExcelWriter writer;
    QCOMPARE(writer.OpenWorkbook(QString()), -1);
    // The box holds only the fixed text; the provider's reason does not appear in it.
    QCOMPARE(boxes.texts(), QStringList{"Невозможно открыть Microsoft Excel."});
    QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Ошибка"));
    QVERIFY(!writer.isAttached());
    // Without an application nothing can be written; showing does nothing.
    QCOMPARE(writer.SetVisible(true), 1);
    // With no application, WriteCell fails the same way as with a sheet out of range: it returns
    // -1 and shows the bad-sheet caption.
    QCOMPARE(writer.WriteCell(1, 1, 1, QStringLiteral("x"), false, false, false), -1);
    QCOMPARE(boxes.boxes.last().caption, QStringLiteral("Ошибочный номер листа Microsoft Excel"));
}

void TestExcelWriter::workbookNotAdded()
{
    Msg::Recorder boxes;
    // Adding the workbook fails, which gives a message different from the one shown when there is
    // no application.
    m_app->failAddWorkbook = true;
    ExcelWriter writer;
    QCOMPARE(writer.OpenWorkbook(QString()), -1);
    QCOMPARE(boxes.texts(), QStringList{"Ошибка открытия файла Microsoft Excel."});
    // The application stays attached: a later try may succeed.
    m_app->failAddWorkbook = false;
    QCOMPARE(writer.OpenWorkbook(QString()), 1);
    // The second attempt adds no box, so the count stays at the one from the failure.
    QCOMPARE(boxes.boxes.size(), 1);
}

void TestExcelWriter::visibleBeforeOpenDoesNothing()
{
    ExcelWriter writer;
    // Showing before any workbook is open returns 1 but makes no call and leaves the application
    // hidden.
    QCOMPARE(writer.SetVisible(true), 1);
    QVERIFY(m_app->calls.isEmpty());
    QVERIFY(!m_app->isVisible());
}

void TestExcelWriter::writersShareTheRunningApplication()
{
    // Both writers get the same m_app from the provider.
    ExcelWriter first, second;
    QCOMPARE(first.OpenWorkbook(QString()), 1);
    QCOMPARE(first.SetVisible(true), 1);
    QCOMPARE(second.OpenWorkbook(QString()), 1);
    // Each OpenWorkbook adds a workbook of its own, so there are two.
    QCOMPARE(m_app->workbooks().size(), 2);
    // The second writer writes into its own new workbook, the active one.
    QCOMPARE(second.WriteCell(1, 1, 1, QStringLiteral("вторая"), false, false, false), 1);
    // Workbook 0's first sheet has no cells, while text(1, 1, 1) finds the value, so the write
    // landed in the second workbook.
    QCOMPARE(m_app->workbooks()[0].sheets[0].cells.size(), 0);
    QCOMPARE(m_app->text(1, 1, 1), QStringLiteral("вторая"));
}

void TestExcelWriter::exportStartsWithNewWorkbook_data()
{
    QTest::addColumn<WhileFilling>("look");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QStringList>("calls");
    // added decides whether adding the workbook succeeds; with Hidden and success, the export
    // hides the application right after adding its workbook.
    QTest::newRow("timesheet") << WhileFilling::Hidden << true << QStringList{"addWorkbook", "Visible=false"};
    QTest::newRow("list") << WhileFilling::AsItIs << true << QStringList{"addWorkbook"};
    // The application the user has open stays as it is.
    QTest::newRow("timesheet, no workbook") << WhileFilling::Hidden << false << QStringList{"addWorkbook"};
    QTest::newRow("list, no workbook") << WhileFilling::AsItIs << false << QStringList{"addWorkbook"};
}

void TestExcelWriter::exportStartsWithNewWorkbook()
{
    QFETCH(WhileFilling, look);
    QFETCH(bool, added);
    QFETCH(QStringList, calls);
    Msg::Recorder boxes;
    ExcelWriter other;
    // Another writer first opens and shows the application, so it is visible before the export
    // starts; its calls are then cleared.
    QCOMPARE(other.OpenWorkbook(QString()), 1);
    QCOMPARE(other.SetVisible(true), 1);
    m_app->calls.clear();
    m_app->failAddWorkbook = !added;

    ExcelWriter writer;
    // openExport returns true exactly when the workbook was added.
    QCOMPARE(openExport(writer, look), added);
    QCOMPARE(m_app->calls, calls);
    // Visibility stays true unless a workbook was added with Hidden. For example, Hidden and added
    // gives false, while Hidden and not added gives true.
    QCOMPARE(m_app->isVisible(), look == WhileFilling::AsItIs || !added);
    // Only a failed add produces a box, and it is the same open-file message as in
    // workbookNotAdded.
    QCOMPARE(boxes.texts(), added ? QStringList() : QStringList{"Ошибка открытия файла Microsoft Excel."});
}

QTEST_MAIN(TestExcelWriter)
#include "tst_excelwriter.moc"
