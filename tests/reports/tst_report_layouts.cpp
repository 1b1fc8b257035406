// The five printed layouts on a small factory month: every printed line,
// grand totals against the layouts' own queries run in SQL, the product-kind
// filter, and the batch mode that prints and exports without windows.

#include "Unit15.h"
#include "Unit16.h"
#include "Unit17.h"
#include "Unit20.h"
#include "Unit21.h"
#include "batch.h"
#include "dataset.h"
#include "periodreports.h"
#include "modal.h"
#include "reportpreview.h"
#include "reportfixture.h"
#include "../platform/plainpdf.h"

#include <QDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using PeriodReports::Kind;
// Registering Kind lets the QTest data columns and QFETCH hold it.
Q_DECLARE_METATYPE(PeriodReports::Kind)

namespace {

// Detail lines that the query orders only by their group may come in any
// order within a run: compare them sorted.
QString normalized(const QString &dump)
{
    // run collects consecutive detail lines. A run is written out, sorted, only when a non-detail
    // line follows it, and the empty piece after the dump's final newline serves as that line.
    QStringList out, run;
    for (const QString &line : dump.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("detail:"))) {
            run << line;
            continue;
        }
        // For example, "nomHeader", "detail: b", "detail: a", "nomFooter" come out as "nomHeader",
        // "detail: a", "detail: b", "nomFooter"; for a non-detail line with no run before it, this
        // appends just the line.
        run.sort();
        out << run << line;
        run.clear();
    }
    return out.join(QLatin1Char('\n'));
}

// Only standard output is kept, decoded as UTF-8; the exit code and the error output are ignored,
// and a program that fails to start yields an empty string.
QString commandOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs the batch mode and keeps what it wrote to the error output.
int runBatch(const QStringList &args, QString *errors, bool connects = true)
{
    // Flushing first keeps error output buffered before this call from landing in the pipe.
    std::fflush(stderr);
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return -1;
    // File descriptor 2 is saved, then pointed at the pipe's write end; that end is closed at
    // once, so after descriptor 2 is restored no writer remains and the read below ends at end of
    // file.
    const int saved = dup(2);
    dup2(pipefd[1], 2);
    close(pipefd[1]);
    // The connect callback stands in for opening the database: it returns connects and, when
    // false, fills in the reason that the batch then prints.
    const int code = runReportBatch(args, [connects](const QString &, const QString &, QString *why) {
        if (!connects)
            *why = QStringLiteral("сервер не отвечает");
        return connects; // the test database is open already
    });
    // The second flush pushes whatever the batch wrote through stdio into the pipe before
    // descriptor 2 is restored.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    QByteArray text;
    char buf[4096];
    // The pipe is drained only after the batch has returned.
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;)
        text.append(buf, n);
    close(pipefd[0]);
    *errors = QString::fromUtf8(text);
    return code;
}

} // namespace

// All tests share one database, filled once in initTestCase; the expected pages below are worked
// out from that fixture's month.
class TestReportLayouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void pages_data();
    void pages();
    void totalsMatchTheQuery_data();
    void totalsMatchTheQuery();
    void hoursByDay();
    void batch_data();
    void batch();
    void perWorkerStatement_data();
    void perWorkerStatement();
    void streamedPdf_data();
    void streamedPdf();
    void rowsReadInBlocks_data();
    void rowsReadInBlocks();

private:
    // The worker number of the fixture's worker of that short name.
    QString numberOf(const QString &shortName) const
    {
        // The short name is substituted into the query text, and the person's id is returned as
        // text.
        return m_db->value(QStringLiteral("select id from cmn_contractor.person where s_caption='%1'").arg(shortName)).toString();
    }
    // The expected pages with each worker's number in his heading, as the
    // worker reports print it after the name.
    QString withNumbers(QString expected) const
    {
        // For example, "workerHeader: Иванов И.И. | Сумма без Р/К" becomes "workerHeader: Иванов
        // И.И. | Таб. № | <his id> | Сумма без Р/К". Only the three fixture names are replaced,
        // and only where " |" follows them.
        for (const QString &name : {QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П."), QStringLiteral("Сидоров С.")})
            expected.replace(QStringLiteral("workerHeader: %1 |").arg(name),
                             QStringLiteral("workerHeader: %1 | Таб. № | %2 |").arg(name, numberOf(name)));
        return expected;
    }

    // Created in initTestCase and deleted in cleanupTestCase, so every test sees the same data.
    TestDb *m_db = nullptr;
};

void TestReportLayouts::initTestCase()
{
    m_db = new TestDb(QStringLiteral("report_layouts"));
    // The fixture is built against the database and then goes out of scope; later tests use only
    // its static from() and to().
    ReportFixture fixture(*m_db);
}

void TestReportLayouts::cleanupTestCase()
{
    delete m_db;
}

void TestReportLayouts::pages_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // 0 means all products; any other value k keeps the rows whose naimen is k - 1, as
    // totalsMatchTheQuery filters them.
    QTest::addColumn<int>("productKind");
    QTest::addColumn<QString>("expected");
    const QDate from = ReportFixture::from();
    const QDate to = ReportFixture::to();

    // Worked sums: the "Каркасы" footer 164,5 = 14 + 130 + 14,5 + 6 and 173 = 28 + 104 + 29 + 12;
    // the grand total mass 164,5 + 20 = 184,5 prints as 185, because the total is rounded to a
    // whole number.
    QTest::newRow("products") << Kind::Products << from << to << 0 << QStringLiteral(
        "=== page 1 ===\n"
        "reportHeader:    Отчет по продукции за период с 01.11.2026 по 01.12.2026 | Коробки | Количество\n"
        "spacer:\n"
        "nomHeader: Каркасы\n"
        "detail: Готовая продукция | Сварка |   | 14 | 28\n"
        "detail: Заготовки | Сварка |   | 130 | 104\n"
        "detail: Заготовки | Покраска |  (грунт) | 14,5 | 29\n"
        "detail: Заготовки | Покраска |  (RAL: 1017) | 6 | 12\n"
        "nomFooter: 164,5 | 173\n"
        "nomHeader: Рамы\n"
        "detail: Готовая продукция | Сварка |   | 14 | 7\n"
        "detail: Готовая продукция | Покраска |  (RAL: 1017) | 6 | 3\n"
        "nomFooter: 20 | 10\n"
        "reportFooter: Итого: | 185 | 183\n"
        "pageFooter: 1\n");

    // Worked sums: the "Каркасы" footer 8 = 1 + 0 + 2 + 5 and 181 = 30 + 12 + 30 + 109; the grand
    // amount 559,23 = 495,90 + 63,33.
    QTest::newRow("products detailed") << Kind::ProductsDetailed << from << to << 0 << QStringLiteral(
        "=== page 1 ===\n"
        "reportHeader:    Детальный отчет по продукции за период с 01.11.2026 по 01.12.2026 | Брак | Коробки | Кол-во | Сумма\n"
        "spacer:\n"
        "nomHeader: Каркасы\n"
        "detail: КР-100 | Покраска | 1 | Заготовки | 1 | 15 | 30 | 72,500\n"
        "detail: КР-100 | Покраска | 1017 | Заготовки | 0 | 6 | 12 | 30,000\n"
        "detail: КР-100 | Сварка | 0 | Готовая продукция | 2 | 15 | 30 | 284,200\n"
        "detail: КР-200 | Сварка | 0 | Заготовки | 5 | 136,25 | 109 | 109,200\n"
        "nomFooter: 8 | 172,25 | 181 | 495,90\n"
        "nomHeader: Рамы\n"
        "detail: РМ-1 | Покраска | 1017 | Готовая продукция | 0 | 6 | 3 | 12,000\n"
        "detail: РМ-1 | Сварка | 0 | Готовая продукция | 0 | 14 | 7 | 51,331\n"
        "nomFooter: 0 | 20,00 | 10 | 63,33\n"
        "reportFooter: Итого: | 8 | 192,25 | 191 | 559,23\n"
        "pageFooter: 1\n");

    // Group totals with the worker's maintenance work (1204 by day and 721
    // by night in "Каркасы") and average piecework (600 in "Рамы"); the
    // worker's whole adds all of his hourly work (2525).
    QTest::newRow("workers") << Kind::Workers << from << to << 0 << QStringLiteral(
        "=== page 1 ===\n"
        "reportHeader:    Отчет по рабочим за период с 01.11.2026 по 01.12.2026\n"
        "spacer:\n"
        "workerHeader: Иванов И.И. | Сумма без Р/К\n"
        "nomHeader: Каркасы\n"
        "detail: Заготовки | Покраска |  (грунт) | 29 | 72,500\n"
        "detail: Готовая продукция | Сварка |   | 28 | 284,200\n"
        "nomFooter: Хоз.р.: | 1925 | Ср. сд.: | 0 | 57 | 356,700 | 297,250\n"
        "nomFooter2: Итого: | 2281,700 | 1901,417\n"
        "nomHeader: Рамы\n"
        "detail: Готовая продукция | Сварка |   | 7 | 51,330\n"
        "nomFooter: Хоз.р.: | 0 | Ср. сд.: | 600 | 7 | 51,330 | 42,775\n"
        "nomFooter2: Итого: | 651,330 | 542,775\n"
        "workerFooter: 408,03 | 340,03\n"
        "workerFooter2: 2933,030 | 2444,192\n"
        "workerHeader: Петров П.П. | Сумма без Р/К\n"
        "nomHeader: Каркасы\n"
        "detail: Заготовки | Покраска |  (RAL: 1017) | 12 | 30,000\n"
        "detail: Заготовки | Сварка |   | 95 | 99,750\n"
        "nomFooter: Хоз.р.: | 0 | Ср. сд.: | 617,25 | 107 | 129,750 | 108,125\n"
        "nomFooter2: Итого: | 747,000 | 622,500\n"
        "nomHeader: Рамы\n"
        "detail: Готовая продукция | Покраска |  (RAL: 1017) | 3 | 12,000\n"
        "nomFooter: Хоз.р.: | 0 | Ср. сд.: | 0 | 3 | 12,000 | 10,000\n"
        "nomFooter2: Итого: | 12,000 | 10,000\n"
        "workerFooter: 141,75 | 118,13\n"
        "workerFooter2: 759,000 | 632,500\n"
        "workerHeader: Сидоров С. | Сумма без Р/К\n"
        "nomHeader: Каркасы\n"
        "detail: Заготовки | Сварка |   | 9 | 9,450\n"
        "nomFooter: Хоз.р.: | 0 | Ср. сд.: | 0 | 9 | 9,450 | 7,875\n"
        "nomFooter2: Итого: | 9,450 | 7,875\n"
        "workerFooter: 9,45 | 7,88\n"
        "workerFooter2: 9,450 | 7,875\n"
        "reportFooter: 559,23 | 466,03 | Хоз.р.: | 1925,00 | 1604,17 | Ср.сд.: | 1217,25 | 1014,38 | Итого: | 3701,48 | 3084,57\n"
        "pageFooter: 1\n");

    // Blanks only: the grand totals cover the rows that pass the filter,
    // the period's maintenance work and average piecework all workers.
    QTest::newRow("workers, blanks") << Kind::Workers << from << to << 2 << QStringLiteral(
        "=== page 1 ===\n"
        "reportHeader:    Отчет по рабочим за период с 01.11.2026 по 01.12.2026\n"
        "spacer:\n"
        "workerHeader: Иванов И.И. | Сумма без Р/К\n"
        "nomHeader: Каркасы\n"
        "detail: Заготовки | Покраска |  (грунт) | 29 | 72,500\n"
        "nomFooter: Хоз.р.: | 1925 | Ср. сд.: | 0 | 29 | 72,500 | 60,417\n"
        "nomFooter2: Итого: | 1997,500 | 1664,583\n"
        "workerFooter: 72,50 | 60,42\n"
        "workerFooter2: 2597,500 | 2164,583\n"
        "workerHeader: Петров П.П. | Сумма без Р/К\n"
        "nomHeader: Каркасы\n"
        "detail: Заготовки | Покраска |  (RAL: 1017) | 12 | 30,000\n"
        "detail: Заготовки | Сварка |   | 95 | 99,750\n"
        "nomFooter: Хоз.р.: | 0 | Ср. сд.: | 617,25 | 107 | 129,750 | 108,125\n"
        "nomFooter2: Итого: | 747,000 | 622,500\n"
        "workerFooter: 129,75 | 108,13\n"
        "workerFooter2: 747,000 | 622,500\n"
        "workerHeader: Сидоров С. | Сумма без Р/К\n"
        "nomHeader: Каркасы\n"
        "detail: Заготовки | Сварка |   | 9 | 9,450\n"
        "nomFooter: Хоз.р.: | 0 | Ср. сд.: | 0 | 9 | 9,450 | 7,875\n"
        "nomFooter2: Итого: | 9,450 | 7,875\n"
        "workerFooter: 9,45 | 7,88\n"
        "workerFooter2: 9,450 | 7,875\n"
        "reportFooter: 211,70 | 176,42 | Хоз.р.: | 1925,00 | 1604,17 | Ср.сд.: | 1217,25 | 1014,38 | Итого: | 3353,95 | 2794,96\n"
        "pageFooter: 1\n");

    // The worker's table; amounts without a mask print in the general form.
    // A worker without hours earns 0 per hour.
    QTest::newRow("workers detailed") << Kind::WorkersDetailed << from << to << 0 << QStringLiteral(
        "=== page 1 ===\n"
        "reportHeader:    Детальный отчет по рабочим за период с 01.11.2026 по 01.12.2026\n"
        "spacer:\n"
        "workerHeader: Иванов И.И. | Часы | Брак | Количество | Сумма\n"
        "detail: КР-100 | Покраска | 1 | Заготовки | 6 | 1 | 30 | 72,50\n"
        "detail: КР-100 | Сварка | 0 | Готовая продукция | 12 | 2 | 30 | 284,20\n"
        "detail: РМ-1 | Сварка | 0 | Готовая продукция | 8 | 0 | 7 | 51,33\n"
        "workerFooter: 3 | 67 | 408,03\n"
        "workerTable: Часы | Сумма с р/к (р.) | Сумма без р/к (р.) | Хоз. раб. (дн.) | 8 | 1204 | 1003,33333333333 | "
        "Хоз. раб. (нч.) | 4 | 721 | 600,833333333333 | Ср. сд. (дн.) | 3 | 600 | 500 | Ср. сд. (нч.) | 0 | 0 | 0 | "
        "Сдел. | 26,00 | 408,03 | 340,03 | Итого: | 41,00 | 2933,03 | 2444,19 | Цена ср. сд. за 1 ч.: |  | 15,69 | 13,08\n"
        "workerHeader: Петров П.П. | Часы | Брак | Количество | Сумма\n"
        "detail: КР-100 | Покраска | 1017 | Заготовки | 8 | 0 | 12 | 30,00\n"
        "detail: КР-200 | Сварка | 0 | Заготовки | 8 | 5 | 100 | 99,75\n"
        "detail: РМ-1 | Покраска | 1017 | Готовая продукция | 2 | 0 | 3 | 12,00\n"
        "workerFooter: 5 | 115 | 141,75\n"
        "workerTable: Часы | Сумма с р/к (р.) | Сумма без р/к (р.) | Хоз. раб. (дн.) | 0 | 0 | 0 | "
        "Хоз. раб. (нч.) | 0 | 0 | 0 | Ср. сд. (дн.) | 0 | 0 | 0 | Ср. сд. (нч.) | 5 | 617,25 | 514,375 | "
        "Сдел. | 18,00 | 141,75 | 118,13 | Итого: | 23,00 | 759,00 | 632,50 | Цена ср. сд. за 1 ч.: |  | 7,88 | 6,56\n"
        "workerHeader: Сидоров С. | Часы | Брак | Количество | Сумма\n"
        "detail: КР-200 | Сварка | 0 | Заготовки | 0 | 0 | 9 | 9,45\n"
        "workerFooter: 0 | 9 | 9,45\n"
        "workerTable: Часы | Сумма с р/к (р.) | Сумма без р/к (р.) | Хоз. раб. (дн.) | 0 | 0 | 0 | "
        "Хоз. раб. (нч.) | 0 | 0 | 0 | Ср. сд. (дн.) | 0 | 0 | 0 | Ср. сд. (нч.) | 0 | 0 | 0 | "
        "Сдел. | 0,00 | 9,45 | 7,88 | Итого: | 0,00 | 9,45 | 7,88 | Цена ср. сд. за 1 ч.: |  | 0,00 | 0,00\n"
        "reportFooter: Количество: | 191 | Сдел.: | 559,23 | 466,03 | Хоз.р.: | 1925,00 | 1604,17 | Ср.сд.: | 1217,25 | "
        "1014,38 | Итого: | 3701,48 | 3084,57\n"
        "pageFooter: 1\n");

    // A period without positions still prints its page.
    QTest::newRow("empty period") << Kind::WorkersDetailed << QDate(2020, 1, 1) << QDate(2020, 2, 1) << 0 << QStringLiteral(
        "=== page 1 ===\n"
        "reportHeader:    Детальный отчет по рабочим за период с 01.01.2020 по 01.02.2020\n"
        "spacer:\n"
        "reportFooter: Количество: | 0 | Сдел.: | 0,00 | 0,00 | Хоз.р.: | 0,00 | 0,00 | Ср.сд.: | 0,00 | 0,00 | Итого: | "
        "0,00 | 0,00\n"
        "pageFooter: 1\n");
}

// The layout is prepared for the period and the product filter, and its document is dumped before
// the query is closed; both sides are normalized so the order of detail lines within a group does
// not matter.
void TestReportLayouts::pages()
{
    QFETCH(Kind, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, productKind);
    QFETCH(QString, expected);
    const PeriodReports::ReportRun r = PeriodReports::report(kind);
    PeriodReports::prepare(r, from, to, productKind);
    const QString dump = r.form->document().dump();
    r.query->close();
    // The expected text goes through withNumbers first, so the worker headings carry the fixture's
    // ids, which are known only at run time.
    QCOMPARE(normalized(dump), normalized(withNumbers(expected)));
}

void TestReportLayouts::totalsMatchTheQuery_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("productKind");
    // The aggregates are evaluated over the layout's own statement, wrapped as the subquery q, so
    // the printed grand totals are checked against SQL and not against hand-written numbers.
    QTest::addColumn<QString>("totals"); // over the layout's own query as q
    const QString products = QStringLiteral(
        "'Итого:', to_char(round(sum(mass)), 'FM9999999990'), trim_scale(sum(kolvo))::text");
    const QString productsDetailed = QStringLiteral(
        "'Итого:', sum(brk)::text, trim_scale(sum(mass))::text, trim_scale(sum(kolvo))::text, "
        "to_char(round(sum(summa)::numeric, 2), 'FM9999999990.00')");
    // Maintenance and average piecework are taken with max, not sum, and match the single value
    // the footer prints (1925,00 in both the all and blanks rows). Worked: 559,23 + 1925,00 +
    // 1217,25 = 3701,48, and 3701,48 / 1.2 = 3084,566… prints as 3084,57.
    const QString workers = QStringLiteral(
        "to_char(sum(summa), 'FM9999999990.00'), to_char(round(sum(summa) / 1.2, 2), 'FM9999999990.00'), "
        "'Хоз.р.:', to_char(max(f_sum7_all), 'FM9999999990.00'), to_char(round(max(f_sum7_all) / 1.2, 2), 'FM9999999990.00'), "
        "'Ср.сд.:', to_char(max(f_sum8_all), 'FM9999999990.00'), to_char(round(max(f_sum8_all) / 1.2, 2), 'FM9999999990.00'), "
        "'Итого:', to_char(sum(summa) + max(f_sum7_all) + max(f_sum8_all), 'FM9999999990.00'), "
        "to_char(round((sum(summa) + max(f_sum7_all) + max(f_sum8_all)) / 1.2, 2), 'FM9999999990.00')");
    const QString workersDetailed = QStringLiteral(
        "'Количество:', trim_scale(sum(kolvo))::text, 'Сдел.:', to_char(sum(summa), 'FM9999999990.00'), "
        "to_char(round(sum(summa) / 1.2, 2), 'FM9999999990.00'), "
        "'Хоз.р.:', to_char(max(f_sum7_all), 'FM9999999990.00'), to_char(round(max(f_sum7_all) / 1.2, 2), 'FM9999999990.00'), "
        "'Ср.сд.:', to_char(max(f_sum8_all), 'FM9999999990.00'), to_char(round(max(f_sum8_all) / 1.2, 2), 'FM9999999990.00'), "
        "'Итого:', to_char(sum(summa) + max(f_sum7_all) + max(f_sum8_all), 'FM9999999990.00'), "
        "to_char(round((sum(summa) + max(f_sum7_all) + max(f_sum8_all)) / 1.2, 2), 'FM9999999990.00')");
    // Four layouts for each of three filters give twelve rows, tagged for example "workers / kind
    // 2".
    for (int productKind : {0, 1, 2}) {
        const QByteArray suffix = QByteArray(" / kind ") + QByteArray::number(productKind);
        QTest::newRow(("products" + suffix).constData()) << Kind::Products << productKind << products;
        QTest::newRow(("products detailed" + suffix).constData()) << Kind::ProductsDetailed << productKind << productsDetailed;
        QTest::newRow(("workers" + suffix).constData()) << Kind::Workers << productKind << workers;
        QTest::newRow(("workers detailed" + suffix).constData()) << Kind::WorkersDetailed << productKind << workersDetailed;
    }
}

void TestReportLayouts::totalsMatchTheQuery()
{
    QFETCH(Kind, kind);
    QFETCH(int, productKind);
    QFETCH(QString, totals);
    const PeriodReports::ReportRun r = PeriodReports::report(kind);
    PeriodReports::prepare(r, ReportFixture::from(), ReportFixture::to(), productKind);
    // Exactly one report footer band must be printed; its texts are compared in order with the
    // query's columns.
    const auto footers = r.form->document().find(Report::BandKind::ReportFooter);
    QCOMPARE(footers.size(), 1);
    const QStringList printed = footers[0]->texts();
    r.query->close();

    // For example, productKind 2 adds " where naimen = 1", and 0 adds no filter.
    const QString filter = productKind == 0 ? QString() : QStringLiteral(" where naimen = %1").arg(productKind - 1);
    Dataset check(QStringLiteral("select ") + totals + QStringLiteral(" from (") + r.query->sql() + QStringLiteral(") q") + filter);
    // The date parameters of the inner statement get the same period the layout was prepared with.
    PeriodReports::setPeriod(check, r.dateParameters, ReportFixture::from(), ReportFixture::to());
    check.open();
    QStringList expected;
    // An aggregate with no group by returns one row, so only row 0 is read.
    for (int i = 0; i < check.fieldNames().size(); ++i)
    {
        // Amounts print with the decimal comma.
        QString v = check.valueAt(0, i).toString();
        // Only a plain decimal such as "559.23" becomes "559,23"; integers and labels such as
        // "Итого:" are left as they are.
        static const QRegularExpression amount(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
        if (amount.match(v).hasMatch())
            v.replace(QLatin1Char('.'), QLatin1Char(','));
        expected << v;
    }
    QCOMPARE(printed, expected);
}

void TestReportLayouts::hoursByDay()
{
    // Every hours-sheet row of the worker's month counts, shifts and
    // maintenance work alike; a day without hours prints empty.
    TForm15 form;
    // The label and the landscape orientation are checked on a fresh form, before any data is
    // loaded.
    QCOMPARE(form.QRLabel33->caption(), QStringLiteral("Данные за:"));
    QCOMPARE(form.layout().pageLayout().orientation(), QPageLayout::Landscape);
    // The hours sheet is opened for November 2026, which is the fixture's month.
    form.H_Tabel->setParam(QStringLiteral("mnth"), 11);
    form.H_Tabel->setParam(QStringLiteral("yea"), 2026);
    form.H_Tabel->open();
    // The label is set before prepare, so the heading's first cell prints the month.
    form.QRLabel33->setCaption(QStringLiteral("Ноябрь 2026 г."));
    const Report::Document &doc = form.prepare();
    // Each line holds the name, the id, one cell for each of days 1 to 31, and the total; a day
    // missing from the map prints as an empty cell. For example, Иванов's 8 + 4 + 14 + 8 + 4 = 38.
    const auto line = [this](const QString &name, const QMap<int, QString> &days, const QString &total) {
        QStringList cells{name, numberOf(name)};
        for (int d = 1; d <= 31; ++d)
            cells << days.value(d);
        cells << total;
        return QStringLiteral("detail: ") + cells.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    };
    // The heading always has 31 day columns, even for a 30-day month.
    QStringList header{QStringLiteral("Ноябрь 2026 г."), QStringLiteral("Таб. №")};
    for (int d = 1; d <= 31; ++d)
        header << QString::number(d);
    header << QStringLiteral("Итого");
    QCOMPARE(doc.dump(), QStringLiteral("=== page 1 ===\nheader: ") + header.join(QStringLiteral(" | ")) + QLatin1Char('\n')
                             + line(QStringLiteral("Иванов И.И."), {{3, "8"}, {4, "4"}, {5, "14"}, {6, "8"}, {7, "4"}}, QStringLiteral("38"))
                             + line(QStringLiteral("Петров П.П."), {{10, "8"}, {11, "8"}, {30, "2"}}, QStringLiteral("18"))
                             + line(QStringLiteral("Сидоров С."), {{12, "0"}}, QStringLiteral("0"))
                             + QStringLiteral("pageFooter: 1\n"));

    // Its preview shows the whole page.
    int previews = 0;
    {
        // While the scope lives, each modal dialog goes to this handler instead of being shown; it
        // counts the dialogs that hold a preview widget zoomed to fit the whole page.
        Modal::Scope scope([&](QDialog *dialog) {
            const auto *view = dialog->findChild<QPrintPreviewWidget *>();
            previews += view && view->zoomMode() == QPrintPreviewWidget::FitInView;
            return 0;
        });
        // The preview is shown inside the scope, so its dialog is caught; the scope ends at the
        // closing brace.
        ReportPreview::show(form.document(), form.title(), form.wholePageZoom());
    }
    QCOMPARE(previews, 1);

    // The header repeats at the top of every page.
    form.H_Tabel->close();
    // Sixty workers named Рабочий00 to Рабочий59 are added, each with 8 hours on day 1, which
    // makes more lines than fit on one page.
    for (int i = 0; i < 60; ++i)
        m_db->exec(QStringLiteral("insert into accounts_dep.person(fio) values('Рабочий%1')").arg(i, 2, 10, QLatin1Char('0')));
    m_db->exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, month, year, smena, d1) "
                              "select id, 11, 2026, 1, 8 from accounts_dep.person where fio like 'Рабочий%'"));
    form.H_Tabel->open();
    const Report::Document &big = form.prepare();
    form.H_Tabel->close();
    QVERIFY(big.pageCount() >= 2);
    for (const Report::Page &page : big.pages) {
        // On every page, the first band is the heading, placed at top 10.0.
        QCOMPARE(page.bands.first().name, QStringLiteral("header"));
        QCOMPARE(page.bands.first().top, 10.0);
    }
}

void TestReportLayouts::perWorkerStatement_data()
{
    // The 22 dates of w_Report: pairs (from, to) in the order the
    // statements number them.
    QTest::addColumn<QVector<QDate>>("dates");
    // The result holds 11 (from, to) pairs, 22 dates in all: even indices are a pair's start and
    // odd indices its end.
    const auto same = [](const QDate &from, const QDate &to) {
        QVector<QDate> d;
        for (int i = 0; i < 11; ++i)
            d << from << to;
        return d;
    };
    QTest::newRow("the month") << same(ReportFixture::from(), ReportFixture::to());
    QTest::newRow("two months") << same(QDate(2026, 10, 1), QDate(2026, 12, 31));
    QTest::newRow("empty period") << same(QDate(2020, 1, 1), QDate(2020, 2, 1));
    // Each sum with a period of its own, as the statement allows.
    QVector<QDate> mixed = same(ReportFixture::from(), ReportFixture::to());
    // Changing single entries gives some sums periods that differ from the others.
    mixed[2] = QDate(2026, 11, 7);  // night maintenance from the 7th
    mixed[5] = QDate(2026, 11, 8);  // average piecework up to the 8th
    mixed[11] = QDate(2026, 12, 31); // maintenance hours into December
    mixed[16] = QDate(2026, 12, 1);  // night average-piecework hours from December
    QTest::newRow("a period per sum") << mixed;
}

void TestReportLayouts::perWorkerStatement()
{
    QFETCH(QVector<QDate>, dates);
    // A fitter with maintenance work and no positions has no rows in either.
    m_db->exec(QStringLiteral("begin; insert into accounts_dep.fatigue(id_p, id_o, id_nom, d_date, i_mnth, i_year, "
                              "i_smena, cnt, price, i_holiday, i_night) "
                              "select max(id) + 1, 7777, 1, '2026-11-10', 11, 2026, 1, 8, 99.5, 0, 0 from accounts_dep.person"));
    // Another product of the same mark and another kind of the same name:
    // their positions fall into Ivanov's rows of "КР-100" and "Сварка".
    Factory f(*m_db);
    // Ivanov's id is looked up by name, because the positions below are booked to him.
    const int ivanov = m_db->value(QStringLiteral("select id from accounts_dep.person where fio like 'Иванов%'")).toInt();
    const int twin = f.product(QStringLiteral("КР-100"), f.group(QStringLiteral("Каркасы особые")), 0.75);
    const int welding = f.operation(twin, f.kind(QStringLiteral("Сварка")), 0, {3.3});
    f.position(Factory::Position{ivanov, twin, welding, QDate(2026, 11, 16), 1, 3.3, 7, 1, 3});
    f.position(Factory::Position{ivanov, twin, welding, QDate(2026, 11, 17), 2, 3.3, 5, 0, 2});
    // The statement is bound to data1 through data22 from the row's dates, and each result row is
    // turned into "field=value|field=value…" so the two statements can be compared as text.
    const auto rows = [&](const QString &sql) {
        Dataset q(sql);
        for (int i = 0; i < 22; ++i)
            q.setParam(QStringLiteral("data%1").arg(i + 1), dates[i]);
        q.open();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList values;
            for (int c = 0; c < q.fieldNames().size(); ++c)
                values << q.fieldNames()[c] + QLatin1Char('=') + q.valueAt(r, c).toString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    };
    const QStringList given = rows(TForm20::perRowSql());
    const QStringList joined = rows(TForm20::perWorkerSql());
    // The rollback ends the transaction begun above, so the extra positions and the maintenance
    // row are gone for later tests.
    m_db->exec(QStringLiteral("rollback"));
    // Rows that the order leaves tied may come in either order.
    QStringList a = given, b = joined;
    // The sorted lists must hold the same rows, whatever order the ties come in.
    a.sort();
    b.sort();
    QCOMPARE(b, a);
    // The order by worker, mark, kind and stage is kept.
    const auto key = [](const QString &row) { return row.section(QLatin1Char('|'), 0, 3); };
    for (int i = 0; i < given.size(); ++i)
        QCOMPARE(key(joined[i]), key(given[i]));
    // The row count is checked only for the plain month.
    if (QTest::currentDataTag() == QLatin1String("the month"))
        QCOMPARE(given.size(), 7); // the twin's positions joined Ivanov's "КР-100 | Сварка" row
}

void TestReportLayouts::batch_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QStringList period = {"--from", "01.11.2026", "--to", "01.12.2026"};
    // A leading "@" marks a file name that batch() places in a temporary directory. Code 0 means
    // success, 2 a bad command line and 1 a failure while running; message is a part the error
    // output must contain.
    QTest::newRow("report") << (QStringList{"report", "workers"} << period << "--pdf" << "@out.pdf") << true << 0 << QString();
    QTest::newRow("export") << (QStringList{"export", "products"} << period << "--kind" << "blanks" << "--xlsx" << "@out.xlsx")
                            << true << 0 << QString();
    QTest::newRow("unknown report") << (QStringList{"report", "salaries"} << period << "--pdf" << "@out.pdf") << true << 2
                                    << "Неизвестный отчет «salaries»";
    QTest::newRow("bad date") << QStringList{"report", "products", "--from", "31.02.2026", "--to", "01.03.2026", "--pdf", "@out.pdf"}
                              << true << 2 << "Неверная дата «31.02.2026» в --from";
    QTest::newRow("reversed period") << QStringList{"report", "products", "--from", "01.12.2026", "--to", "01.11.2026", "--pdf", "@out.pdf"}
                                     << true << 2 << "должна быть позже";
    QTest::newRow("no output") << (QStringList{"report", "products"} << period) << true << 2 << "Не указан параметр --pdf";
    QTest::newRow("wrong kind") << (QStringList{"report", "products"} << period << "--kind" << "paint" << "--pdf" << "@out.pdf")
                                << true << 2 << "Неверный вид продукции «paint»";
    QTest::newRow("export of workers") << (QStringList{"export", "workers"} << period << "--xlsx" << "@out.xlsx") << true << 2
                                       << "только сводку по продукции";
    // The subdirectory "нет" is never created, so the output file cannot be made there.
    QTest::newRow("unwritable file") << (QStringList{"report", "products"} << period << "--pdf" << "@нет/out.pdf") << true << 1
                                     << "Не удалось создать файл";
    QTest::newRow("unwritable workbook") << (QStringList{"export", "products"} << period << "--xlsx" << "@нет/out.xlsx") << true
                                         << 1 << "Не удалось сохранить книгу";
    // The period already gives --to, so the second one is an error that names both values.
    QTest::newRow("option twice") << (QStringList{"report", "products"} << period << "--to" << "01.01.2027" << "--pdf" << "@out.pdf")
                                  << true << 2 << "Параметр --to указан дважды («01.12.2026» и «01.01.2027»)";
    // With connects false, the callback's reason is printed on the line after the fixed text.
    QTest::newRow("no database") << (QStringList{"report", "products"} << period << "--pdf" << "@out.pdf") << false << 1
                                 << "Подключение к БД отсутсвует!!!\nсервер не отвечает";
}

void TestReportLayouts::batch()
{
    QFETCH(QStringList, args);
    QFETCH(bool, connects);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString file;
    // The last argument marked "@" is remembered as the output file.
    for (QString &a : args) {
        if (a.startsWith(QLatin1Char('@'))) {
            a = dir.filePath(a.mid(1));
            file = a;
        }
    }
    QString errors;
    QCOMPARE(runBatch(args, &errors, connects), code);
    // A failed run must print its message and leave no output file behind.
    if (code != 0) {
        QVERIFY2(errors.contains(message), qPrintable(errors));
        QVERIFY(!QFile::exists(file));
        return;
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    if (file.endsWith(QLatin1String(".pdf"))) {
        // With "-" as its output, pdftotext writes the text to standard output; the check looks
        // for the title, a worker and the workers layout's grand total 3084,57.
        const QString text = commandOutput(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Отчет по рабочим за период с 01.11.2026 по 01.12.2026"))
                     && text.contains(QStringLiteral("Петров П.П.")) && text.contains(QStringLiteral("3084,57")),
                 qPrintable(text));
    } else {
        // unzip -p prints the sheets' XML. With the blanks filter, Заготовки must appear and
        // Готовая продукция must not.
        const QString strings = commandOutput(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/*.xml")});
        QVERIFY2(strings.contains(QStringLiteral("Наименование")) && strings.contains(QStringLiteral("Покраска (грунт)"))
                     && strings.contains(QStringLiteral("Заготовки")) && !strings.contains(QStringLiteral("Готовая продукция")),
                 qPrintable(strings));
    }
}

void TestReportLayouts::streamedPdf_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("by workers") << Kind::Workers;
    QTest::newRow("by products") << Kind::Products;
    QTest::newRow("detailed by workers") << Kind::WorkersDetailed;
    QTest::newRow("detailed by products") << Kind::ProductsDetailed;
}

// The month-end's printing, each page drawn as soon as it is laid out and
// each text shaped once, reads as the window's pages of the same month
// drawn the plain way, text for text.
void TestReportLayouts::streamedPdf()
{
    // The plain PDF is drawn from the document the window's run prepares. The query is closed and
    // the pages are released before printPeriodReport runs the same kind on its own.
    QFETCH(Kind, kind);
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("просто.pdf")), streamed = dir.filePath(QStringLiteral("потоком.pdf"));
    const PeriodReports::ReportRun r = PeriodReports::report(kind);
    PeriodReports::prepare(r, ReportFixture::from(), ReportFixture::to(), PeriodReports::AllProducts);
    QVERIFY(PlainPdf::write(r.form->document(), plain));
    r.query->close();
    r.form->releasePages();
    QCOMPARE(printPeriodReport(kind, ReportFixture::from(), ReportFixture::to(), PeriodReports::AllProducts, streamed), 0);
    const QString expected = PlainPdf::text(plain);
    // This check keeps two empty texts from passing the comparison below.
    QVERIFY2(expected.contains(QStringLiteral("за период с 01.11.2026 по 01.12.2026")), qPrintable(expected));
    QCOMPARE(PlainPdf::text(streamed), expected);
}

void TestReportLayouts::rowsReadInBlocks_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("block");
    // The sizes 1, 2 and 3 split the rows into several blocks; 20000 is meant to read them in one.
    QTest::newRow("detailed by workers, blocks of 1") << Kind::WorkersDetailed << 1;
    QTest::newRow("detailed by workers, blocks of 3") << Kind::WorkersDetailed << 3;
    QTest::newRow("by workers, blocks of 2") << Kind::Workers << 2;
    QTest::newRow("detailed by products, one block") << Kind::ProductsDetailed << 20000;
}

// The rows read from the server a block at a time lay out the same pages
// as the rows read whole, whatever the size of a block; the read leaves no
// transaction open behind it.
void TestReportLayouts::rowsReadInBlocks()
{
    QFETCH(Kind, kind);
    QFETCH(int, block);
    const PeriodReports::ReportRun r = PeriodReports::report(kind);
    // bind sets the period and filter without opening the query; the query is opened next so the
    // whole rows can be laid out first.
    PeriodReports::bind(r, ReportFixture::from(), ReportFixture::to(), PeriodReports::AllProducts);
    r.query->open();
    const QString whole = r.form->prepare().dump();
    // More than three rows make blocks of 1, 2 and 3 actually split the read.
    QVERIFY(r.query->recordCount() > 3);
    r.query->close();
    r.form->releasePages();
    {
        // The reader runs the same statement on the main connection and fetches block rows at a
        // time; it is destroyed at the closing brace, before the checks below.
        BlockReader reader(r.query->statement(), QString::fromLatin1(kMainConnection), block);
        const Report::BlockSource rows(reader);
        QCOMPARE(Report::prepare(r.form->layout(), rows).dump(), whole);
    }
    // No cursor may remain on the server. In PostgreSQL, now() is the start of the current
    // transaction, so it equals statement_timestamp() only when no transaction is left open.
    QCOMPARE(selectValue(QStringLiteral("select count(*) from pg_cursors")).toInt(), 0);
    QCOMPARE(selectValue(QStringLiteral("select now() = statement_timestamp()")).toBool(), true);
}

QTEST_MAIN(TestReportLayouts)
#include "tst_report_layouts.moc"
