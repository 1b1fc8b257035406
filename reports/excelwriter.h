#pragma once

#include <QString>
#include <functional>

namespace Spreadsheet {
class Application;
}

// The program's spreadsheet writer: every export goes through it. It
// attaches to the running spreadsheet application (or starts it), adds a
// new workbook, writes cell texts one by one onto numbered sheets and
// finally shows the filled workbook. It never closes anything: what the user
// does with the workbook is up to the user.
class ExcelWriter
{
public:
    ExcelWriter() = default;

    // 1 on success, -1 on failure (the user has been told). An empty file
    // name adds a new workbook.
    int OpenWorkbook(const QString &fileName);
    // Always 1, except -1 when the workbook could not be handed to the user
    // (its file could not be written); the user has been told.
    int SetVisible(bool visible);
    // 1 when written or when the text is empty (the cell is then left as it
    // was), -1 on failure (the user has been told). Sheets, columns and rows
    // count from 1.
    int WriteCell(int sheet, int column, int row, const QString &text, bool asText, bool autoFit, bool bold);

    // Gives a cell a number format (Spreadsheet's kMoneyFormat for money:
    // thousands in groups, two decimals). 1, or -1 (the user has been told).
    int FormatCell(int sheet, int column, int row, const QString &format);
    // A table of the timesheets: its first headingRows rows stay in view
    // and are printed on top of every page, the first frozenColumns columns
    // stay in view, the page is landscape and all columns fit its width.
    // 1, or -1 (the user has been told).
    int SetTableLayout(int sheet, int headingRows, int frozenColumns);

    // A name for the workbook that the next OpenWorkbook adds (its file
    // name is made of it).
    void setDocumentName(const QString &name) { m_documentName = name; }

    bool isAttached() const { return m_app != nullptr; }

private:
    Spreadsheet::Application *m_app = nullptr; // the application handle
    QString m_documentName;
};

// The writer shared by the summary reports window and the operations list.
ExcelWriter &sharedExcelWriter();

// How the spreadsheet application shows while an export fills its
// workbook: the timesheets hide it until their last cell, the other
// exports leave it as it is.
enum class WhileFilling { AsItIs, Hidden };

// The first step of every export: a new workbook from the writer, hidden
// while it is filled when asked. False when it could not be opened (the
// user has been told); the export then stops and writes nothing.
bool openExport(ExcelWriter &writer, WhileFilling whileFilling);

// The batch commands' exports: what `fill` writes through the writer it is
// given goes into exactly this file, and the file is not opened on the
// desktop. While `fill` runs, every writer's OpenWorkbook gets this file's
// workbook. Returns what `fill` returns.
bool writeWorkbookFile(const QString &fileName, const std::function<bool(ExcelWriter &writer)> &fill);
