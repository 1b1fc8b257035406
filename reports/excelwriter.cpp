/*
 * Implements ExcelWriter on top of Spreadsheet::Application. OpenWorkbook attaches through
 * Spreadsheet::attachOrStart and keeps the handle in m_app; until that happens, the other methods
 * either fail or do nothing. Each method reports a failure through Msg::error and returns -1, and
 * returns 1 otherwise. writeWorkbookFile installs an XlsxApplication as the provider while fill
 * runs, so OpenWorkbook gets the workbook of that fixed file and nothing is opened on the desktop.
 */
#include "excelwriter.h"
#include "messages.h"
#include "spreadsheet.h"

#include <utility>

int ExcelWriter::OpenWorkbook(const QString &fileName)
{
    QString why;
    Spreadsheet::Application *app = Spreadsheet::attachOrStart(&why);
    if (!app) {
        Msg::error(QStringLiteral("Невозможно открыть Microsoft Excel."));
        return -1;
    }
    m_app = app;
    // Once attached, the pending name is taken and cleared whether or not the workbook opens, so
    // it serves at most one workbook.
    const QString title = std::exchange(m_documentName, QString());
    const bool ok = fileName.isEmpty() ? m_app->addWorkbook(&why) : m_app->openWorkbook(fileName, &why);
    if (!ok) {
        Msg::error(QStringLiteral("Ошибка открытия файла Microsoft Excel."));
        return -1;
    }
    // Only a newly added workbook gets the title; an opened file keeps its own.
    if (fileName.isEmpty() && !title.isEmpty())
        m_app->setWorkbookTitle(title);
    return 1;
}

int ExcelWriter::SetVisible(bool visible)
{
    // Before any workbook is attached there is nothing to show, so the call succeeds silently.
    if (!m_app)
        return 1;
    QString why;
    if (!m_app->setVisible(visible, &why)) {
        Msg::error(why);
        return -1;
    }
    return 1;
}

int ExcelWriter::WriteCell(int sheet, int column, int row, const QString &text, bool asText, bool autoFit, bool bold)
{
    // Empty text returns before the sheet check, so an empty cell on a missing sheet is not
    // reported.
    if (text.isEmpty())
        return 1;
    const QString failure = QStringLiteral("Ошибка при записи: лист %1, столбец %2, строка %3").arg(sheet).arg(column).arg(row);
    if (!m_app || !m_app->hasSheet(sheet)) {
        Msg::error(failure, QStringLiteral("Ошибочный номер листа Microsoft Excel"));
        return -1;
    }
    // The cell is addressed row first, then column.
    QString why;
    // The steps stop at the first failure. The text format "@" is set before the value, so
    // numeric-looking text stays text. Bold is always set, so bold=false clears earlier bold.
    const bool ok = (!asText || m_app->setNumberFormat(sheet, row, column, QStringLiteral("@"), &why))
        && m_app->setValue(sheet, row, column, text, &why)
        && (!autoFit || m_app->autoFitColumn(sheet, column, &why))
        && m_app->setBold(sheet, row, column, bold, &why);
    if (!ok) {
        Msg::error(failure, QStringLiteral("Ошибка Microsoft Excel"));
        return -1;
    }
    return 1;
}

int ExcelWriter::FormatCell(int sheet, int column, int row, const QString &format)
{
    QString why;
    if (!m_app || !m_app->setNumberFormat(sheet, row, column, format, &why)) {
        Msg::error(QStringLiteral("Ошибка при записи: лист %1, столбец %2, строка %3").arg(sheet).arg(column).arg(row),
                   QStringLiteral("Ошибка Microsoft Excel"));
        return -1;
    }
    return 1;
}

int ExcelWriter::SetTableLayout(int sheet, int headingRows, int frozenColumns)
{
    Spreadsheet::PageSetup setup;
    setup.frozenRows = headingRows;
    setup.frozenColumns = frozenColumns;
    setup.landscape = true;
    setup.fitToWidth = true;
    // The repeated print rows are 1 through headingRows: with 3 that is rows 1–3, and with 0 it is
    // 0–0, which means none.
    setup.repeatFirstRow = headingRows > 0 ? 1 : 0;
    setup.repeatLastRow = headingRows;
    QString why;
    if (!m_app || !m_app->setPageSetup(sheet, setup, &why)) {
        Msg::error(QStringLiteral("Ошибка при записи: лист %1, параметры страницы").arg(sheet),
                   QStringLiteral("Ошибка Microsoft Excel"));
        return -1;
    }
    return 1;
}

bool openExport(ExcelWriter &writer, WhileFilling whileFilling)
{
    if (writer.OpenWorkbook(QString()) == -1)
        return false;
    // The result of SetVisible is ignored; a hidden window is not required for the export to go
    // on.
    if (whileFilling == WhileFilling::Hidden)
        writer.SetVisible(false);
    return true;
}

bool writeWorkbookFile(const QString &fileName, const std::function<bool(ExcelWriter &writer)> &fill)
{
    Spreadsheet::XlsxApplication application;
    application.setFixedFile(fileName);
    application.setOpenAfterSaving(false);
    // The provider scope ends when this function returns; the writer is local, so its handle to
    // application never outlives it.
    const Spreadsheet::ProviderScope scope([&application](QString *) { return &application; });
    ExcelWriter writer;
    return fill(writer);
}

ExcelWriter &sharedExcelWriter()
{
    // A single writer for the whole program, which keeps its attached application from one export
    // to the next.
    static ExcelWriter writer;
    return writer;
}
