#pragma once

class QWidget;
struct MonthRange;
class ExcelWriter;

// What the timesheet windows do before their "Excel": the first time, the
// clerk chooses the folder the workbooks go to (remembered for the next
// runs; "Папка для книг Excel…" of the day sheet changes it), and the
// workbook is named after the window and the month ("2026-11 Табель
// сделка"). False when the clerk leaves the folder choice: nothing is
// exported then.
namespace ExportFolder {

bool prepare(QWidget *window, ExcelWriter &writer, const MonthRange &month);

// Lets the clerk choose the folder now; false when left without a choice.
bool choose(QWidget *parent);

} // namespace ExportFolder
