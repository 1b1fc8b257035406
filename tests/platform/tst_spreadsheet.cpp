// The .xlsx spreadsheet back end: what it writes, read back from the file,
// how it hands the file to the user, and its limits.

#include "erroroutput.h"
#include "messages.h"
#include "spreadsheet.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Spreadsheet;

namespace {

QString member(const QString &xlsx, const QString &name)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, name});
    unzip.waitForFinished();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

} // namespace

// Stands for the desktop's spreadsheet application.
class Launcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

class TestSpreadsheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesReadableWorkbook();
    void tellsWhereFileIsWithoutLauncher();
    void opensOnlyWithSpreadsheetProgram_data();
    void opensOnlyWithSpreadsheetProgram();
    void reportsUnwritableFile_data();
    void reportsUnwritableFile();
    void limits();
    void savesSideBySide();
};

void TestSpreadsheet::writesReadableWorkbook()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Документы/Табель"));
    QStringList opened;
    struct OpenerScope {
        Opener previous;
        ~OpenerScope() { setOpener(std::move(previous)); }
    } openerScope{setOpener([&opened](const QString &file) {
        opened << file;
        return true;
    })};
    Msg::Recorder boxes;

    XlsxApplication app;
    app.setFolder(folder);
    QString why;
    QVERIFY(app.addWorkbook(&why));
    app.setWorkbookTitle(QStringLiteral("Отчет по продукции"));
    // Written in any order: a number, a text kept as text, Cyrillic, bold.
    QVERIFY(app.setValue(1, 12, 5, QStringLiteral("12.5"), &why));
    QVERIFY(app.setNumberFormat(1, 2, 1, QStringLiteral("@"), &why));
    QVERIFY(app.setValue(1, 2, 1, QStringLiteral("007"), &why));
    QVERIFY(app.setValue(1, 1, 1, QStringLiteral("Щётка «Ёж» & <гайка>"), &why));
    QVERIFY(app.setBold(1, 1, 1, true, &why));
    QVERIFY(app.autoFitColumn(1, 1, &why));
    // Money: thousands in groups, two decimals; the headings frozen and
    // printed on every landscape page, all columns on the page's width.
    QVERIFY(app.setValue(1, 3, 2, QStringLiteral("1234567.5"), &why));
    QVERIFY(app.setNumberFormat(1, 3, 2, kMoneyFormat, &why));
    QVERIFY(app.setPageSetup(1, {2, 1, true, true, 1, 2}, &why));
    QVERIFY(app.setValue(2, 1, 1, QStringLiteral("второй лист"), &why));
    QVERIFY(app.setVisible(true, &why));

    QCOMPARE(app.savedFiles().size(), 1);
    const QString file = app.savedFiles().first();
    const QFileInfo info(file);
    QCOMPARE(QDir(info.absolutePath()), QDir(folder));
    QCOMPARE(info.fileName(), QStringLiteral("Отчет по продукции.xlsx"));
    QCOMPARE(opened, QStringList{file});
    QVERIFY(boxes.boxes.isEmpty());

    // Texts stand in the sheets themselves (the rows are written out one by
    // one, so there is no table of shared texts).
    const QString strings = member(file, QStringLiteral("xl/worksheets/sheet1.xml"))
        + member(file, QStringLiteral("xl/worksheets/sheet2.xml"));
    QVERIFY2(strings.contains(QStringLiteral("Щётка «Ёж» &amp; &lt;гайка&gt;")), qPrintable(strings));
    QVERIFY(strings.contains(QStringLiteral("второй лист")));
    QVERIFY(strings.contains(QStringLiteral(">007<")));
    const QString sheet = member(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY2(sheet.contains(QStringLiteral("<c r=\"E12\"><v>12.5</v></c>")), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("<col min=\"1\" max=\"1\"")));
    QVERIFY(member(file, QStringLiteral("xl/styles.xml")).contains(QStringLiteral("<b/>")));
    QVERIFY2(member(file, QStringLiteral("xl/styles.xml")).contains(QStringLiteral("formatCode=\"#,##0.00\"")),
             qPrintable(member(file, QStringLiteral("xl/styles.xml"))));
    QVERIFY2(sheet.contains(QStringLiteral("<pane xSplit=\"1\" ySplit=\"2\"")), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("<pageSetup paperSize=\"9\" fitToHeight=\"0\" orientation=\"landscape\"")));
    QVERIFY(sheet.contains(QStringLiteral("<pageSetUpPr fitToPage=\"1\"/>")));
    // The sheets written on, and no empty third one.
    const QString book = member(file, QStringLiteral("xl/workbook.xml"));
    QVERIFY(book.contains(QStringLiteral("Лист1")) && book.contains(QStringLiteral("Лист2")));
    QVERIFY(!book.contains(QStringLiteral("Лист3")));
    QVERIFY2(book.contains(QStringLiteral("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">"))
                 && book.contains(QStringLiteral("!$1:$2</definedName>")),
             qPrintable(book));

    // Nothing changed since: shown again, nothing is written again.
    QVERIFY(app.setVisible(true, &why));
    QCOMPARE(app.savedFiles().size(), 1);

    // A second workbook of the same name keeps the first file.
    QVERIFY(app.addWorkbook(&why));
    app.setWorkbookTitle(QStringLiteral("Отчет по продукции"));
    QVERIFY(app.setValue(1, 1, 1, QStringLiteral("ещё"), &why));
    QVERIFY(app.setVisible(true, &why));
    QCOMPARE(QFileInfo(app.savedFiles().value(1)).fileName(), QStringLiteral("Отчет по продукции (2).xlsx"));
    QVERIFY(member(file, QStringLiteral("xl/worksheets/sheet2.xml")).contains(QStringLiteral("второй лист")));
}

// The desktop's opener says it started even where nothing can show the
// file: the workbook is handed over only when the desktop names a program
// for .xlsx files that is installed; otherwise the user learns where the
// file is.
void TestSpreadsheet::opensOnlyWithSpreadsheetProgram_data()
{
    QTest::addColumn<QString>("answer");   // what xdg-mime prints
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("installed");   // the named .desktop file exists
    QTest::addColumn<bool>("opened");
    QTest::newRow("no program") << QString() << 0 << false << false;
    QTest::newRow("query fails") << QString() << 4 << false << false;
    QTest::newRow("program removed") << QStringLiteral("tabel-test-calc.desktop") << 0 << false << false;
    QTest::newRow("program installed") << QStringLiteral("tabel-test-calc.desktop") << 0 << true << true;
}

void TestSpreadsheet::opensOnlyWithSpreadsheetProgram()
{
    QFETCH(QString, answer);
    QFETCH(int, exitCode);
    QFETCH(bool, installed);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    // A stand-in for the desktop's query tool, first on the path.
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    QFile tool(dir.filePath(QStringLiteral("bin/xdg-mime")));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write(QStringLiteral("#!/bin/sh\n[ \"$1 $2 $3\" = \"query default "
                              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\" ] || exit 9\n"
                              "echo '%1'\nexit %2\n").arg(answer).arg(exitCode).toUtf8());
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (installed) {
        QDir(dir.path()).mkpath(QStringLiteral("share/applications"));
        QFile desktop(dir.filePath(QStringLiteral("share/applications/") + answer));
        QVERIFY(desktop.open(QIODevice::WriteOnly));
        desktop.write("[Desktop Entry]\nType=Application\nName=Calc\nExec=true %f\n");
    }
    const QByteArray path = qgetenv("PATH"), dataHome = qgetenv("XDG_DATA_HOME"), dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))) + ':' + path);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("share"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("none"))));
    Launcher launcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &launcher, "open");
    Msg::Recorder boxes;

    XlsxApplication app;
    app.setFolder(dir.filePath(QStringLiteral("книги")));
    QString why;
    QVERIFY(app.addWorkbook(&why));
    app.setWorkbookTitle(QStringLiteral("2026-11 Табель сделка"));
    QVERIFY(app.setValue(1, 1, 1, QStringLiteral("Кол-во"), &why));
    QVERIFY(app.setVisible(true, &why));

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qputenv("PATH", path);
    qputenv("XDG_DATA_HOME", dataHome);
    qputenv("XDG_DATA_DIRS", dataDirs);
    const QString file = app.savedFiles().value(0);
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("2026-11 Табель сделка.xlsx"));
    if (opened) {
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        QVERIFY(boxes.boxes.isEmpty());
    } else {
        QVERIFY(launcher.opened.isEmpty());
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY2(boxes.boxes[0].text.contains(QDir::toNativeSeparators(file))
                     && boxes.boxes[0].text.contains(QStringLiteral("откройте файл вручную")),
                 qPrintable(boxes.boxes[0].text));
    }
}

void TestSpreadsheet::tellsWhereFileIsWithoutLauncher()
{
    // No spreadsheet application on the desktop (as under offscreen).
    QTemporaryDir dir;
    Msg::Recorder boxes;
    XlsxApplication app;
    app.setFolder(dir.path());
    QString why;
    QVERIFY(app.addWorkbook(&why));
    QVERIFY(app.setValue(1, 1, 1, QStringLiteral("Кол-во"), &why));
    QVERIFY(app.setVisible(true, &why));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, Msg::Icon::Information);
    QVERIFY2(boxes.boxes[0].text.contains(QDir::toNativeSeparators(app.savedFiles().value(0))), qPrintable(boxes.boxes[0].text));
}

// A file that cannot be written: the reason in Russian, and nothing of the
// library's own English lines on the error output.
void TestSpreadsheet::reportsUnwritableFile_data()
{
    QTest::addColumn<QString>("name"); // in a folder of the test, or a path of its own
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such folder") << "нет папки/книга.xlsx" << "такой папки или файла нет";
    QTest::newRow("a file in place of the folder") << "файл/книга.xlsx" << "часть пути не папка, а файл";
    QTest::newRow("a folder in place of the file") << "папка" << "на месте файла находится папка";
    QTest::newRow("full disk") << "/dev/full" << "на диске нет места";
}

void TestSpreadsheet::reportsUnwritableFile()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("файл")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("папка")));
    const QString file = name.startsWith(QLatin1Char('/')) ? name : dir.filePath(name);
    XlsxApplication app;
    app.setFixedFile(file);
    app.setOpenAfterSaving(false);
    QString why;
    QVERIFY(app.addWorkbook(&why));
    QVERIFY(app.setValue(1, 1, 1, QStringLiteral("x"), &why));
    ErrorOutput output;
    QVERIFY(!app.setVisible(true, &why));
    const QString printed = output.text();
    QVERIFY2(why.contains(QStringLiteral("Не удалось сохранить книгу")) && why.contains(QDir::toNativeSeparators(file)),
             qPrintable(why));
    QVERIFY2(why.endsWith(QStringLiteral(": ") + reason), qPrintable(why));
    QVERIFY2(printed.isEmpty(), qPrintable(printed));
    QVERIFY(app.savedFiles().isEmpty());
}

void TestSpreadsheet::limits()
{
    MemoryApplication app;
    QString why;
    QVERIFY(!app.hasSheet(1)); // no workbook yet
    QVERIFY(app.addWorkbook(&why));
    QVERIFY(app.hasSheet(3));
    QVERIFY(!app.hasSheet(4));
    QVERIFY(!app.hasSheet(0));
    QVERIFY(app.setValue(1, MemoryApplication::kMaxRows, MemoryApplication::kMaxColumns, QStringLiteral("край"), &why));
    QVERIFY(!app.setValue(1, MemoryApplication::kMaxRows + 1, 1, QStringLiteral("x"), &why));
    QVERIFY(!app.setValue(1, 1, MemoryApplication::kMaxColumns + 1, QStringLiteral("x"), &why));
    QVERIFY(!app.setValue(1, 1, 1, QString(MemoryApplication::kMaxTextLength + 1, QLatin1Char('x')), &why));
    QVERIFY(!why.isEmpty());

    // Texts that become numbers when written without the text format.
    for (const char *number : {"12", "-3.5", "0,25", "0", "12.50", "123456789012345", "-1234567890123,45"})
        QVERIFY2(MemoryApplication::looksLikeNumber(QLatin1String(number)), number);
    for (const char *text : {"007", "1e5", "1 000", "", "1234567890123456", "-", "12."})
        QVERIFY2(!MemoryApplication::looksLikeNumber(QLatin1String(text)), text);

    // Column fitting follows the texts present at the time it is asked for.
    QVERIFY(app.setValue(1, 1, 2, QStringLiteral("Детальный отчет по продукции"), &why));
    QVERIFY(app.autoFitColumn(1, 2, &why));
    const double wide = app.workbooks().last().sheets[0].columnWidths.value(2);
    QVERIFY(wide > 25 && wide < 45);
}

// Two threads save workbooks at once, as month-end does: each keeps the
// library's lines apart while it saves, and afterwards the error output is
// the program's own again, not a memory file one of them left behind.
void TestSpreadsheet::savesSideBySide()
{
    struct stat before{}, after{};
    QCOMPARE(fstat(STDERR_FILENO, &before), 0);
    QTemporaryDir dir;
    Workbook book;
    Sheet sheet;
    sheet.name = QStringLiteral("Лист1");
    book.sheets << sheet;
    bool saved[2] = {true, true};
    const auto saveMany = [&](int t) {
        for (int i = 0; i < 60; ++i) {
            QString why;
            saved[t] = saved[t]
                && XlsxApplication::save(book, dir.filePath(QStringLiteral("книга-%1-%2.xlsx").arg(t).arg(i)), &why);
        }
    };
    std::thread other(saveMany, 1);
    saveMany(0);
    other.join();
    QVERIFY(saved[0] && saved[1]);
    QCOMPARE(fstat(STDERR_FILENO, &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_dev, before.st_dev);
}

QTEST_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
