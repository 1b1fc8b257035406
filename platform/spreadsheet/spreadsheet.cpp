#include "spreadsheet.h"
#include "messages.h"

#include <algorithm>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Spreadsheet {

namespace {

// Per thread: month-end writes several workbooks side by side, each through
// the provider its own thread set.
thread_local Provider g_provider;
Opener g_opener;

const QString kFolderKey = QStringLiteral("Книги Excel/папка");

// The desktop's program for .xlsx files, as the desktop's own tool names it
// ("libreoffice-calc.desktop"); empty when there is none or the tool is
// missing. The tool answers at once; it is not waited for longer than a few
// seconds.
QString spreadsheetProgram()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"),
                 QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    const QString desktopFile = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    if (desktopFile.isEmpty())
        return {};
    // A name left behind by a program removed since does not count.
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopFile).isEmpty() ? QString() : desktopFile;
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// libxlsxwriter tells of a failure twice: by its result, and by an English
// line of its own on the error output ("[ERROR] workbook_close(): Error
// creating '…'. System error = Read-only file system"). The user reads the
// program's Russian sentence only. While the library works, the error output
// goes to a file in memory; afterwards the library's own lines are kept for
// the reason and whatever else was written meanwhile (a warning of another
// thread) goes on to the error output as it was.
//
// The error output is the process's: while one thread has it in memory,
// another that saves a workbook too (month-end writes them side by side)
// waits, or the second would take the first one's memory file for the error
// output and give that back at its end, and every later line would be lost.
std::mutex g_libraryOutput;

class LibraryOutput
{
public:
    LibraryOutput() : m_hold(g_libraryOutput)
    {
        std::fflush(stderr);
        m_memory = memfd_create("tabel-xlsxwriter-output", MFD_CLOEXEC);
        if (m_memory < 0)
            return;
        m_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (m_saved < 0 || dup2(m_memory, STDERR_FILENO) < 0) {
            if (m_saved >= 0)
                close(m_saved);
            close(m_memory);
            m_memory = -1;
        }
    }
    ~LibraryOutput() { finish(); }

    // Gives the error output back; the library's own lines.
    QList<QByteArray> finish()
    {
        QList<QByteArray> own;
        const std::unique_lock<std::mutex> release = std::move(m_hold);
        if (m_memory < 0)
            return own;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        QByteArray text;
        char buffer[4096];
        lseek(m_memory, 0, SEEK_SET);
        for (ssize_t n; (n = read(m_memory, buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        close(m_memory);
        m_memory = -1;
        QByteArray others;
        for (const QByteArray &line : text.split('\n')) {
            if (line.startsWith("[ERROR]") || line.startsWith("[WARNING]"))
                own << line;
            else if (!line.isEmpty())
                others += line + '\n';
        }
        for (qsizetype done = 0; done < others.size();) {
            const ssize_t n = write(STDERR_FILENO, others.constData() + done, size_t(others.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        return own;
    }

private:
    std::unique_lock<std::mutex> m_hold;
    int m_memory = -1;
    int m_saved = -1;
};

// The system error the library names in its own line ("… System error =
// No space left on device"): the words are the system's description of an
// error number in the program's own locale, so they are matched back to the
// number. 0 when the line names none.
int systemErrorNamedIn(const QList<QByteArray> &lines)
{
    static const QByteArray marker = QByteArrayLiteral("System error = ");
    for (const QByteArray &line : lines) {
        const qsizetype at = line.lastIndexOf(marker);
        if (at < 0)
            continue;
        const QByteArray words = line.mid(at + marker.size()).trimmed();
        for (int n = 1; n < 200; ++n) {
            char buffer[256];
            if (words == QByteArray(strerror_r(n, buffer, sizeof buffer)))
                return n;
        }
    }
    return 0;
}

// What a failed call of the library means, in Russian: the system error it
// met, else the meaning of its own error code.
QString libraryErrorText(lxw_error e, const QList<QByteArray> &libraryLines = {})
{
    if (const int n = systemErrorNamedIn(libraryLines))
        return Msg::systemErrorText(n);
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return QStringLiteral("не хватает памяти");
    case LXW_ERROR_CREATING_XLSX_FILE: return QStringLiteral("файл не удалось создать");
    case LXW_ERROR_CREATING_TMPFILE: return QStringLiteral("не удалось создать временный файл");
    case LXW_ERROR_READING_TMPFILE: return QStringLiteral("не удалось прочитать временный файл");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE: return QStringLiteral("ошибка записи файла");
    case LXW_ERROR_ZIP_BAD_ZIP_FILE: return QStringLiteral("книга слишком велика для файла");
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_INTERNAL_ERROR: return QStringLiteral("внутренняя ошибка упаковки книги");
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED: return QStringLiteral("имя листа длиннее 31 знака");
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER: return QStringLiteral("в имени листа недопустимый знак");
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE: return QStringLiteral("имя листа начинается или кончается апострофом");
    case LXW_ERROR_SHEETNAME_ALREADY_USED: return QStringLiteral("лист с таким именем уже есть");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: return QStringLiteral("текст длиннее 32 767 знаков");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE: return QStringLiteral("строка или столбец за пределами листа");
    default: return QStringLiteral("ошибка библиотеки записи книг № %1").arg(int(e));
    }
}

} // namespace

QString exportFolder()
{
    const QString chosen = QSettings().value(kFolderKey).toString();
    if (!chosen.isEmpty())
        return chosen;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Табель"));
}

bool exportFolderChosen()
{
    return !QSettings().value(kFolderKey).toString().isEmpty();
}

void setExportFolder(const QString &folder)
{
    QSettings settings;
    settings.setValue(kFolderKey, QDir::cleanPath(folder));
    settings.sync();
}

Opener setOpener(Opener opener)
{
    Opener previous = std::move(g_opener);
    g_opener = std::move(opener);
    return previous;
}

bool openOnDesktop(const QString &fileName)
{
    if (g_opener)
        return g_opener(fileName);
    // The desktop's opener reports success as soon as it has started, even
    // where nothing can show the file: the program asks first whether there
    // is a spreadsheet program at all.
    if (spreadsheetProgram().isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

Application *attachOrStart(QString *error)
{
    if (g_provider)
        return g_provider(error);
    // The program's own application runs from the first export to the end
    // of the program; every writer attaches to it.
    static XlsxApplication application;
    return &application;
}

Provider setProvider(Provider provider)
{
    Provider previous = std::move(g_provider);
    g_provider = std::move(provider);
    return previous;
}

const Cell *Sheet::cell(int row, int column) const
{
    const auto it = cells.constFind(key(row, column));
    return it == cells.constEnd() ? nullptr : &it.value();
}

bool MemoryApplication::addWorkbook(QString *)
{
    Workbook book;
    for (int i = 1; i <= kSheetsInNewWorkbook; ++i) {
        Sheet sheet;
        sheet.name = QStringLiteral("Лист%1").arg(i);
        book.sheets << sheet;
    }
    m_workbooks << book;
    return true;
}

bool MemoryApplication::openWorkbook(const QString &fileName, QString *error)
{
    return fail(error, QStringLiteral("Открытие книги из файла %1 не поддерживается").arg(fileName));
}

void MemoryApplication::setWorkbookTitle(const QString &title)
{
    if (Workbook *book = active())
        book->title = title;
}

bool MemoryApplication::setVisible(bool visible, QString *)
{
    m_visible = visible;
    return true;
}

bool MemoryApplication::setPageSetup(int sheet, const PageSetup &setup, QString *error)
{
    Workbook *book = active();
    if (!book || sheet < 1 || sheet > book->sheets.size())
        return fail(error, QStringLiteral("Нет листа %1").arg(sheet));
    book->sheets[sheet - 1].page = setup;
    book->changed = true;
    return true;
}

bool MemoryApplication::hasSheet(int sheet) const
{
    const Workbook *book = active();
    return book && sheet >= 1 && sheet <= book->sheets.size();
}

Cell *MemoryApplication::cellForWrite(int sheet, int row, int column, QString *error)
{
    Workbook *book = active();
    if (!book || sheet < 1 || sheet > book->sheets.size()) {
        fail(error, QStringLiteral("Нет листа %1").arg(sheet));
        return nullptr;
    }
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
        fail(error, QStringLiteral("Нет ячейки в строке %1, столбце %2").arg(row).arg(column));
        return nullptr;
    }
    book->changed = true;
    return &book->sheets[sheet - 1].cells[Sheet::key(row, column)];
}

bool MemoryApplication::setNumberFormat(int sheet, int row, int column, const QString &format, QString *error)
{
    Cell *c = cellForWrite(sheet, row, column, error);
    if (!c)
        return false;
    c->numberFormat = format;
    return true;
}

bool MemoryApplication::setValue(int sheet, int row, int column, const QString &text, QString *error)
{
    if (text.size() > kMaxTextLength)
        return fail(error, QStringLiteral("Текст длиннее %1 знаков").arg(kMaxTextLength));
    Cell *c = cellForWrite(sheet, row, column, error);
    if (!c)
        return false;
    c->text = text;
    noteWidth(sheet, column, *c);
    return true;
}

bool MemoryApplication::autoFitColumn(int sheet, int column, QString *error)
{
    Workbook *book = active();
    if (!book || sheet < 1 || sheet > book->sheets.size())
        return fail(error, QStringLiteral("Нет листа %1").arg(sheet));
    if (column < 1 || column > kMaxColumns)
        return fail(error, QStringLiteral("Нет столбца %1").arg(column));
    Sheet &s = book->sheets[sheet - 1];
    const double width = s.widestText.value(column);
    if (width > 0)
        s.columnWidths[column] = width;
    else
        s.columnWidths.remove(column);
    book->changed = true;
    return true;
}

void MemoryApplication::noteWidth(int sheet, int column, const Cell &cell)
{
    if (cell.text.isEmpty())
        return;
    double &widest = m_workbooks.last().sheets[sheet - 1].widestText[column];
    widest = std::max(widest, fittingWidth(cell.text, cell.bold));
}

bool MemoryApplication::setBold(int sheet, int row, int column, bool bold, QString *error)
{
    Cell *c = cellForWrite(sheet, row, column, error);
    if (!c)
        return false;
    c->bold = bold;
    noteWidth(sheet, column, *c);
    return true;
}

const Cell *MemoryApplication::cell(int sheet, int row, int column) const
{
    const Workbook *book = active();
    if (!book || sheet < 1 || sheet > book->sheets.size())
        return nullptr;
    return book->sheets[sheet - 1].cell(row, column);
}

QString MemoryApplication::text(int sheet, int row, int column) const
{
    const Cell *c = cell(sheet, row, column);
    return c ? c->text : QString();
}

double MemoryApplication::fittingWidth(const QString &text, bool bold)
{
    // Widths of letters in units of a digit of the sheet's default font.
    double widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        double w = 0;
        for (const QChar c : line) {
            if (QStringLiteral("iljtfrI.,:;'!|() ").contains(c))
                w += 0.55;
            else if (QStringLiteral("mwMWЖШЩЮжшщюФфЫы@%").contains(c))
                w += 1.5;
            else if (c.isUpper())
                w += 1.2;
            else
                w += 1.0;
        }
        widest = std::max(widest, w);
    }
    if (bold)
        widest *= 1.1;
    return std::clamp(widest + 1.5, 2.0, 255.0);
}

bool MemoryApplication::looksLikeNumber(const QString &text)
{
    // A plain decimal: "12", "-3.5", "0,25", "12.50". Codes with leading
    // zeros ("007"), exponents and numbers of more than 15 digits, which a
    // spreadsheet cannot hold exactly, stay texts.
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]*)([.,][0-9]+)?$"));
    if (!re.match(text).hasMatch())
        return false;
    int digits = 0;
    for (const QChar c : text)
        digits += c.isDigit() ? 1 : 0;
    return digits <= 15;
}

XlsxApplication::XlsxApplication() = default;

QString XlsxApplication::newFileName(const QString &title) const
{
    // A workbook without a title is named after the moment it was made.
    QString base = title.trimmed().isEmpty()
        ? QStringLiteral("Книга ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))
        : title.trimmed();
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    base.replace(unsafe, QStringLiteral("-"));
    const QDir dir(folder());
    QString name = dir.filePath(base + QStringLiteral(".xlsx"));
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = dir.filePath(base + QStringLiteral(" (%1).xlsx").arg(n));
    return name;
}

bool XlsxApplication::setVisible(bool visible, QString *error)
{
    m_visible = visible;
    if (!visible)
        return true;
    for (Workbook &book : m_workbooks) {
        if (!book.changed)
            continue;
        QString fileName = book.fileName;
        if (fileName.isEmpty()) {
            if (!m_fixedFile.isEmpty()) {
                fileName = m_fixedFile;
                m_fixedFile.clear();
            } else {
                if (!QDir().mkpath(folder()))
                    return fail(error, QStringLiteral("Не удалось создать папку %1 для книги Microsoft Excel")
                                           .arg(QDir::toNativeSeparators(folder())));
                fileName = newFileName(book.title);
            }
        }
        if (!save(book, fileName, error))
            return false;
        book.fileName = fileName;
        book.changed = false;
        m_saved << fileName;
        if (m_open && !openOnDesktop(fileName))
            Msg::info(QStringLiteral("Книга сохранена в файл\n%1\n\nПрограмма для электронных таблиц не найдена: "
                                     "откройте файл вручную (папка %2).")
                          .arg(QDir::toNativeSeparators(fileName),
                               QDir::toNativeSeparators(QFileInfo(fileName).absolutePath())));
    }
    return true;
}

bool XlsxApplication::save(const Workbook &book, const QString &fileName, QString *error)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    const QByteArray path = QFile::encodeName(fileName);
    LibraryOutput output;
    // Rows go to the file as they are written (the cells are written row by
    // row below) instead of all being held by the library until the end: a
    // payroll of ten thousand workers would otherwise sit in memory twice.
    // Each sheet's rows wait in a temporary file of the user's folder for
    // such files until the workbook is put together.
    const QString tempFolder = QDir::tempPath();
    QByteArray tempPath = QFile::encodeName(tempFolder);
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tempPath.data();
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    if (!wb)
        return fail(error, QStringLiteral("Не удалось создать книгу Microsoft Excel %1: %2")
                               .arg(shown, libraryErrorText(LXW_ERROR_MEMORY_MALLOC_FAILED, output.finish())));

    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *asText = workbook_add_format(wb);
    format_set_num_format(asText, "@");
    lxw_format *boldText = workbook_add_format(wb);
    format_set_bold(boldText);
    format_set_num_format(boldText, "@");

    // Number formats other than text ("#,##0.00" of money), plain and bold,
    // made once per workbook.
    QHash<QString, lxw_format *> numberFormats;
    const auto numberFormat = [&](const QString &format, bool isBold) {
        const QString key = format + (isBold ? QStringLiteral("|b") : QStringLiteral("|"));
        lxw_format *&f = numberFormats[key];
        if (!f) {
            f = workbook_add_format(wb);
            format_set_num_format(f, format.toUtf8().constData());
            if (isBold)
                format_set_bold(f);
        }
        return f;
    };

    QString problem;
    for (qsizetype index = 0; index < book.sheets.size(); ++index) {
        const Sheet &sheet = book.sheets[index];
        // A new workbook's sheets that nothing was written on stay out of
        // the file; the first is kept, so that a file always has a sheet.
        if (index > 0 && sheet.cells.isEmpty())
            continue;
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        if (!ws) {
            problem = workbook_validate_sheet_name(wb, name.constData()) != LXW_NO_ERROR
                ? QStringLiteral("неверное имя листа «%1»").arg(sheet.name)
                : QStringLiteral("не удалось создать временный файл в папке %1").arg(QDir::toNativeSeparators(tempFolder));
            break;
        }
        const PageSetup &page = sheet.page;
        if (page.frozenRows > 0 || page.frozenColumns > 0)
            worksheet_freeze_panes(ws, lxw_row_t(page.frozenRows), lxw_col_t(page.frozenColumns));
        if (page.landscape)
            worksheet_set_landscape(ws);
        worksheet_set_paper(ws, 9); // A4
        if (page.fitToWidth)
            worksheet_fit_to_pages(ws, 1, 0);
        if (page.repeatFirstRow > 0 && page.repeatLastRow >= page.repeatFirstRow) {
            const lxw_error e = worksheet_repeat_rows(ws, lxw_row_t(page.repeatFirstRow - 1), lxw_row_t(page.repeatLastRow - 1));
            if (e != LXW_NO_ERROR) {
                problem = libraryErrorText(e);
                break;
            }
        }
        for (auto it = sheet.columnWidths.constBegin(); it != sheet.columnWidths.constEnd(); ++it) {
            const lxw_col_t col = lxw_col_t(it.key() - 1);
            const lxw_error e = worksheet_set_column(ws, col, col, it.value(), nullptr);
            if (e != LXW_NO_ERROR) {
                problem = libraryErrorText(e);
                break;
            }
        }
        // Row by row, left to right: the order the library writes a row in.
        QList<quint64> keys = sheet.cells.keys();
        std::sort(keys.begin(), keys.end());
        for (auto key = keys.cbegin(); key != keys.cend() && problem.isEmpty(); ++key) {
            const lxw_row_t row = lxw_row_t((*key >> 20) - 1);
            const lxw_col_t col = lxw_col_t((*key & 0xFFFFF) - 1);
            const Cell &c = *sheet.cells.find(*key);
            const bool text = c.numberFormat == QLatin1String("@");
            lxw_format *format = text ? (c.bold ? boldText : asText)
                                      : !c.numberFormat.isEmpty() ? numberFormat(c.numberFormat, c.bold)
                                                                  : (c.bold ? bold : nullptr);
            lxw_error e;
            if (c.text.isEmpty())
                e = worksheet_write_blank(ws, row, col, format);
            else if (!text && looksLikeNumber(c.text))
                e = worksheet_write_number(ws, row, col, QString(c.text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), format);
            else
                e = worksheet_write_string(ws, row, col, c.text.toUtf8().constData(), format);
            if (e != LXW_NO_ERROR)
                problem = QStringLiteral("строка %1, столбец %2: %3").arg(row + 1).arg(col + 1).arg(libraryErrorText(e));
        }
        if (!problem.isEmpty())
            break;
    }
    // The library writes the file only here, and only here reports a
    // folder that cannot be written to.
    const lxw_error closed = workbook_close(wb);
    const QList<QByteArray> libraryLines = output.finish();
    // A workbook cut off half-way (a full disk) opens as a broken file: none
    // is better. Only a file of our own, never a device.
    const auto removeBroken = [&] {
        const QFileInfo written(fileName);
        if (written.isFile() && !written.isSymLink())
            QFile::remove(fileName);
    };
    if (!problem.isEmpty()) {
        removeBroken();
        return fail(error, QStringLiteral("Не удалось записать книгу Microsoft Excel %1: %2").arg(shown, problem));
    }
    if (closed != LXW_NO_ERROR) {
        removeBroken();
        return fail(error, QStringLiteral("Не удалось сохранить книгу Microsoft Excel в файл %1: %2")
                               .arg(shown, libraryErrorText(closed, libraryLines)));
    }
    return true;
}

bool RecordingApplication::addWorkbook(QString *error)
{
    calls << QStringLiteral("addWorkbook");
    if (failAddWorkbook)
        return fail(error, QStringLiteral("книга не добавлена"));
    return MemoryApplication::addWorkbook(error);
}

bool RecordingApplication::setVisible(bool visible, QString *error)
{
    calls << QStringLiteral("Visible=%1").arg(visible ? QStringLiteral("true") : QStringLiteral("false"));
    return MemoryApplication::setVisible(visible, error);
}

bool RecordingApplication::setNumberFormat(int sheet, int row, int column, const QString &format, QString *error)
{
    calls << QStringLiteral("WorkSheets(%1).Cells(%2,%3).NumberFormat=%4").arg(sheet).arg(row).arg(column).arg(format);
    return MemoryApplication::setNumberFormat(sheet, row, column, format, error);
}

bool RecordingApplication::setValue(int sheet, int row, int column, const QString &text, QString *error)
{
    calls << QStringLiteral("WorkSheets(%1).Cells(%2,%3).Value=%4").arg(sheet).arg(row).arg(column).arg(text);
    if (failingCells.contains(qMakePair(row, column)))
        return fail(error, QStringLiteral("ячейка не записана"));
    return MemoryApplication::setValue(sheet, row, column, text, error);
}

bool RecordingApplication::autoFitColumn(int sheet, int column, QString *error)
{
    calls << QStringLiteral("WorkSheets(%1).Columns.Item(%2).AutoFit").arg(sheet).arg(column);
    return MemoryApplication::autoFitColumn(sheet, column, error);
}

bool RecordingApplication::setBold(int sheet, int row, int column, bool bold, QString *error)
{
    calls << QStringLiteral("WorkSheets(%1).Cells(%2,%3).Font.Bold=%4")
                 .arg(sheet)
                 .arg(row)
                 .arg(column)
                 .arg(bold ? QStringLiteral("true") : QStringLiteral("false"));
    return MemoryApplication::setBold(sheet, row, column, bold, error);
}

bool RecordingApplication::setPageSetup(int sheet, const PageSetup &setup, QString *error)
{
    calls << QStringLiteral("WorkSheets(%1).PageSetup: закреплено строк %2, столбцов %3%4%5, повтор строк %6-%7")
                 .arg(sheet)
                 .arg(setup.frozenRows)
                 .arg(setup.frozenColumns)
                 .arg(setup.landscape ? QStringLiteral(", альбомная") : QString(),
                      setup.fitToWidth ? QStringLiteral(", по ширине страницы") : QString())
                 .arg(setup.repeatFirstRow)
                 .arg(setup.repeatLastRow);
    return MemoryApplication::setPageSetup(sheet, setup, error);
}

QVector<QStringList> RecordingApplication::grid(int sheet) const
{
    QVector<QStringList> rows;
    const Workbook *book = active();
    if (!book || sheet < 1 || sheet > book->sheets.size())
        return rows;
    const Sheet &s = book->sheets[sheet - 1];
    int maxRow = 0, maxCol = 0;
    for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it) {
        maxRow = std::max(maxRow, int(it.key() >> 20));
        maxCol = std::max(maxCol, int(it.key() & 0xFFFFF));
    }
    for (int r = 1; r <= maxRow; ++r) {
        QStringList line;
        for (int c = 1; c <= maxCol; ++c) {
            const Cell *cell = s.cell(r, c);
            line << (cell ? cell->text : QString());
        }
        while (!line.isEmpty() && line.last().isEmpty())
            line.removeLast();
        rows << line;
    }
    return rows;
}

} // namespace Spreadsheet
