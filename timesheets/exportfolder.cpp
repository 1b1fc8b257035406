/*
 * Makes sure workbooks have a folder and a name before a window exports. prepare asks through
 * choose only while no folder has been chosen, then names the writer's document from the window
 * title and the month. choose opens on the current folder and passes the picked one to
 * Spreadsheet::setExportFolder.
 */
#include "exportfolder.h"
#include "excelwriter.h"
#include "modal.h"
#include "monthrange.h"
#include "spreadsheet.h"
#include "timesheetexport.h"

#include <QDir>
#include <QFileDialog>

namespace ExportFolder {

bool choose(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Папка для книг Excel"), Spreadsheet::exportFolder());
    dialog.setObjectName(QStringLiteral("ExportFolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Выбрать"));
    // The folder the program would use anyway is there to be chosen.
    QDir().mkpath(Spreadsheet::exportFolder());
    // Cancelling, or accepting with nothing selected, keeps the folder and returns false.
    if (Modal::show(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Spreadsheet::setExportFolder(dialog.selectedFiles().constFirst());
    return true;
}

bool prepare(QWidget *window, ExcelWriter &writer, const MonthRange &month)
{
    if (!Spreadsheet::exportFolderChosen() && !choose(window))
        return false;
    writer.setDocumentName(Timesheets::workbookTitle(window->windowTitle(), month));
    return true;
}

} // namespace ExportFolder
