// The report engine: numbers and masks, expressions, laying out pages
// (groups, totals, page breaks, keep-together), painting to PDF, preview.

#include "dberror.h"
#include "erroroutput.h"
#include "modal.h"
#include "reportpreview.h"
#include "report.h"
#include "plainpdf.h"

#include <QDialog>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Report;

namespace {

// One row of named values for expressions.
class Row : public FieldReader
{
public:
    // Serves one fixed row to expressions: names match case-insensitively, and an unknown name
    // gives −1. expressionErrors relies on that to get the "нет поля" error.
    Row(const QStringList &names, const QVariantList &values) : m_names(names), m_values(values) {}
    int resolve(const QString &name) const
    {
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Null becomes an empty value, string values are read as number texts so decimals stay exact
    // rather than going through double, ints become numbers and anything else stays text.
    Value field(int i) const override
    {
        const QVariant v = m_values[i];
        if (v.isNull())
            return Value();
        if (v.typeId() == QMetaType::QString)
            return Value::number(*Number::parse(v.toString()));
        if (v.typeId() == QMetaType::Int)
            return Value::number(Number(v.toInt()));
        return Value::string(v.toString());
    }
    void set(int i, const QVariant &v) { m_values[i] = v; }

private:
    QStringList m_names;
    QVariantList m_values;
};

// Compiles against the row's names, evaluates on the same row and renders the result as text.
QString evaluate(const QString &expr, Row &row)
{
    const Expression e = Expression::compile(expr, [&](const QString &n) { return row.resolve(n); });
    return e.evaluate(row).toText();
}

QStringList texts(const PlacedBand *band)
{
    return band ? band->texts() : QStringList();
}

} // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void masks_data();
    void masks();
    void exactTotals();
    void expressions_data();
    void expressions();
    void expressionErrors_data();
    void expressionErrors();
    void groupsAndTotals();
    void emptyReport();
    void pageBreaks();
    void keepTogether_data();
    void keepTogether();
    void headersStayWithTheirFirstLine_data();
    void headersStayWithTheirFirstLine();
    void footerLinesKeptTogether_data();
    void footerLinesKeptTogether();
    void pdfKeepsCyrillic();
    void figuresPlacedAsShaped();
    void pdfFileFailures_data();
    void pdfFileFailures();
    void preview();
    void previewOpensAtTheTop();
    void pdfFileName_data();
    void pdfFileName();
    void pagesHandedOverOneByOne();
    void streamedPdfPrintsAsPlainDrawing();
    void streamedPdfLeavesEarlierFileOnFailure();
};

void TestReportEngine::masks_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    // Half away from zero on the exact value: 1.005 and 0.125 are halves
    // that a double would round down.
    QTest::newRow("two decimals") << "2.345" << "#0.00" << "2.35";
    // Negatives round away from zero, so they mirror the positive case.
    QTest::newRow("negative half") << "-2.345" << "#0.00" << "-2.35";
    QTest::newRow("1.005") << "1.005" << "#0.00" << "1.01";
    QTest::newRow("0.125") << "0.125" << "#0.00" << "0.13";
    QTest::newRow("three decimals") << "12.3" << "#0.000" << "12.300";
    QTest::newRow("no decimals") << "12.5" << "#0" << "13";
    QTest::newRow("leading zero kept") << "0.4" << "#0.00" << "0.40";
    // −0.001 rounds to zero and prints without a minus sign.
    QTest::newRow("negative zero") << "-0.001" << "#0.00" << "0.00";
    // Rounding the third decimal carries through every nine into the whole part: 9.9996 gives
    // 10.000.
    QTest::newRow("carry") << "9.9996" << "#0.000" << "10.000";
    // An empty mask is the general format, which drops trailing zeros and a bare point.
    QTest::newRow("general strips zeros") << "12.5000" << "" << "12.5";
    QTest::newRow("general whole") << "7.00" << "" << "7";
    // General keeps 15 significant digits: 7 whole plus 8 decimals, and the next digit 9 rounds
    // ...678 up to ...679.
    QTest::newRow("general 15 digits") << "1234567.1234567891" << "" << "1234567.12345679";
    // An exponent in the input is printed in plain decimals.
    QTest::newRow("exponent text") << "1.5e-05" << "" << "0.000015";
    // Longer than 64 bits: read whole, never as 0 nor wrapped round.
    QTest::newRow("19 digits") << "9999999999999999999" << "#0" << "9999999999999999999";
    // 2^64 is 18446744073709551616, so this value is 8 above it; its .575 rounds half up to .58.
    QTest::newRow("8 past 64 bits, with kopecks") << "18446744073709551624.575" << "#0.00" << "18446744073709551624.58";
    QTest::newRow("36 digits") << "123456789012345678901234567890123456" << "#0" << "123456789012345678901234567890123456";
}

void TestReportEngine::masks()
{
    QFETCH(QString, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    // Every value here must parse; the optional result is dereferenced right after the check.
    const auto n = Number::parse(value);
    QVERIFY(n);
    QCOMPARE(formatNumber(*n, mask), expected);
}

void TestReportEngine::exactTotals()
{
    // Three amounts of 0.01 without the regional coefficient are 0.025,
    // exactly half a kopeck: it rounds up, and the same total reached as
    // sum(x)/1.2 and as sum(x/1.2) prints the same.
    Row row({QStringLiteral("x")}, {QStringLiteral("0.01")});
    // Each accumulate adds the current row's value of the argument inside sum(); evaluate then
    // reads the running sum into the rest of the expression.
    const auto resolve = [&](const QString &n) { return row.resolve(n); };
    Expression each = Expression::compile(QStringLiteral("sum(x/1.2)"), resolve);
    Expression whole = Expression::compile(QStringLiteral("sum(x)/1.2"), resolve);
    for (int i = 0; i < 3; ++i) {
        each.accumulate(row);
        whole.accumulate(row);
    }
    QCOMPARE(formatNumber(each.evaluate(row).num, QStringLiteral("#0.00")), QStringLiteral("0.03"));
    QCOMPARE(formatNumber(whole.evaluate(row).num, QStringLiteral("#0.00")), QStringLiteral("0.03"));
    // The two totals must be equal as numbers, not only in print, so per-row division and division
    // of the total give the same exact value.
    QVERIFY(each.evaluate(row).num == whole.evaluate(row).num);

    // A year of kopecks adds up to the kopeck.
    Row cent({QStringLiteral("x")}, {QStringLiteral("0.10")});
    // 100000 additions of 0.10 must give exactly 10000, which the general format prints with no
    // decimals.
    Expression sum = Expression::compile(QStringLiteral("sum(x)"), [&](const QString &n) { return cent.resolve(n); });
    for (int i = 0; i < 100000; ++i)
        sum.accumulate(cent);
    QCOMPARE(sum.evaluate(cent).num.toGeneral(), QStringLiteral("10000"));
    // reset empties the running sum, which then evaluates to 0.
    sum.reset();
    QCOMPARE(sum.evaluate(cent).num.toGeneral(), QStringLiteral("0"));
}

void TestReportEngine::expressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("naimen");
    QTest::addColumn<QVariant>("color");
    QTest::addColumn<QString>("expected");
    // Function names are used both upper case (IF, STR) and lower case (if), so they ignore case.
    const QString stage = QStringLiteral("IF(naimen=0,'Готовая продукция','Заготовки')");
    const QString colour = QStringLiteral("if(color>0,if(color=1,' (грунт)',' (RAL: '+STR(color)+')'),' ')");
    QTest::newRow("finished") << stage << QVariant(0) << QVariant(0) << "Готовая продукция";
    QTest::newRow("blanks") << stage << QVariant(1) << QVariant(0) << "Заготовки";
    QTest::newRow("other stage") << stage << QVariant(5) << QVariant(0) << "Заготовки";
    QTest::newRow("no colour") << colour << QVariant(0) << QVariant(0) << " ";
    QTest::newRow("primer") << colour << QVariant(0) << QVariant(1) << " (грунт)";
    // STR turns 1017 into text, and + joins texts: " (RAL: " + "1017" + ")".
    QTest::newRow("RAL") << colour << QVariant(0) << QVariant(1017) << " (RAL: 1017)";
    QTest::newRow("names ignore case") << "NAIMEN+Color" << QVariant(2) << QVariant(3) << "5";
    // A null field counts as 0, so 0 + 4 gives "4".
    QTest::newRow("empty counts as 0") << "naimen+color" << QVariant() << QVariant(4) << "4";
    // Division by zero yields 0 instead of an error.
    QTest::newRow("division by zero") << "color/naimen" << QVariant(0) << QVariant(8) << "0";
    // Multiplication binds tighter: 1 + 3 × 2 − 1 = 6.
    QTest::newRow("precedence") << "naimen+color*2-(1)" << QVariant(1) << QVariant(3) << "6";
    // Inside a quoted text, two quotes stand for one.
    QTest::newRow("quote in text") << "'it''s'" << QVariant(0) << QVariant(0) << "it's";
}

void TestReportEngine::expressions()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, naimen);
    QFETCH(QVariant, color);
    QFETCH(QString, expected);
    Row row({QStringLiteral("naimen"), QStringLiteral("color")}, {naimen, color});
    QCOMPARE(evaluate(expression, row), expected);
}

void TestReportEngine::expressionErrors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("unknown field") << "summa+1" << "нет поля «summa»";
    QTest::newRow("unknown function") << "avg(x)" << "нет функции «avg»";
    QTest::newRow("open quote") << "'abc" << "не закрыта кавычка";
    QTest::newRow("missing bracket") << "IF(x=0,1,2" << "ожидается «)»";
    QTest::newRow("nested sum") << "sum(sum(x))" << "sum внутри sum";
}

void TestReportEngine::expressionErrors()
{
    QFETCH(QString, expression);
    QFETCH(QString, fragment);
    Row row({QStringLiteral("x")}, {QStringLiteral("1")});
    // compile throws a UserError with a Russian message; reaching QFAIL means the expression was
    // wrongly accepted.
    try {
        Expression::compile(expression, [&](const QString &n) { return row.resolve(n); });
        QFAIL("no error");
    } catch (const UserError &e) {
        QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
    }
}

namespace {

// Workers (outer group) and products (inner group) with amounts; totals in
// both footers and the report footer.
void twoLevels(Layout &layout)
{
    // x and f are numeric, so they are summed and formatted as numbers; emptyReport shows f then
    // prints "0".
    layout.setNumericFields({QStringLiteral("x"), QStringLiteral("f")});
    // Groups are added outer first. The returned index ties each group header and footer below to
    // its group.
    const int w = layout.addGroup(QStringLiteral("w"));
    const int p = layout.addGroup(QStringLiteral("p"));
    layout.addBand(BandKind::ReportHeader, 10)->addLabel(QRectF(0, 0, 100, 10), QStringLiteral("Отчет"));
    Band *wh = layout.addBand(BandKind::GroupHeader, 8, w);
    wh->name = QStringLiteral("wHeader");
    wh->addField(QRectF(0, 0, 100, 8), QStringLiteral("w"));
    Band *ph = layout.addBand(BandKind::GroupHeader, 8, p);
    ph->name = QStringLiteral("pHeader");
    ph->addField(QRectF(0, 0, 100, 8), QStringLiteral("p"));
    Band *d = layout.addBand(BandKind::Detail, 5);
    d->addField(QRectF(0, 0, 50, 5), QStringLiteral("p"));
    d->addField(QRectF(50, 0, 50, 5), QStringLiteral("x"), QStringLiteral("#0.00"));
    Band *pf = layout.addBand(BandKind::GroupFooter, 5, p);
    pf->name = QStringLiteral("pFooter");
    pf->addField(QRectF(50, 0, 50, 5), QStringLiteral("sum(x)"), QStringLiteral("#0.00"));
    // x/1.2 is divided per row and then accumulated, so the footer shows the sum of the quotients.
    pf->addField(QRectF(100, 0, 50, 5), QStringLiteral("sum(x/1.2)"), QStringLiteral("#0.00"));
    Band *wf = layout.addBand(BandKind::GroupFooter, 5, w);
    wf->name = QStringLiteral("wFooter");
    wf->addField(QRectF(50, 0, 50, 5), QStringLiteral("sum(x)"), QStringLiteral("#0.00"));
    // The sum is taken over the group and f comes from the current row. For Иванов that is 3.31 +
    // 5 = 8.31.
    wf->addField(QRectF(100, 0, 50, 5), QStringLiteral("sum(x)+f"), QStringLiteral("#0.00"));
    Band *rf = layout.addBand(BandKind::ReportFooter, 6);
    rf->addLabel(QRectF(0, 0, 50, 6), QStringLiteral("Итого:"));
    rf->addField(QRectF(50, 0, 50, 6), QStringLiteral("sum(x)"), QStringLiteral("#0.00"));
    // f has no mask, so it prints in the general format: 0 as "0".
    rf->addField(QRectF(100, 0, 50, 6), QStringLiteral("f"));
    // The page footer holds the page number, which pageBreaks checks on every page.
    layout.addBand(BandKind::PageFooter, 6)->addPageNumber(QRectF(150, 0, 40, 6));
}

} // namespace

void TestReportEngine::groupsAndTotals()
{
    Layout layout;
    twoLevels(layout);
    const QStringList fields = {QStringLiteral("w"), QStringLiteral("p"), QStringLiteral("x"), QStringLiteral("f")};
    const TableSource rows(fields, {
                                       {"Иванов И.И.", "Болт", "1.10", "5"},
                                       {"Иванов И.И.", "Болт", "2.20", "5"},
                                       {"Иванов И.И.", "Гайка", "0.01", "5"},
                                       {"Петров П.П.", "Гайка", "10", "0"},
                                   });
    // prepare lays the rows out into pages. The dump shows each band by its name, or by its kind
    // when unnamed, with its texts joined by " | ".
    const Document doc = prepare(layout, rows);
    // Worked sums: Болт 1.10 + 2.20 = 3.30, and 1.10/1.2 + 2.20/1.2 = 2.75. Петров 10/1.2 = 8.333…
    // prints "8,33". The report total is 3.31 + 10 = 13.31, with the last row's f, 0.
    QCOMPARE(doc.dump(), QStringLiteral("=== page 1 ===\n"
                                        "reportHeader: Отчет\n"
                                        "wHeader: Иванов И.И.\n"
                                        "pHeader: Болт\n"
                                        "detail: Болт | 1,10\n"
                                        "detail: Болт | 2,20\n"
                                        "pFooter: 3,30 | 2,75\n"
                                        "pHeader: Гайка\n"
                                        "detail: Гайка | 0,01\n"
                                        "pFooter: 0,01 | 0,01\n"
                                        "wFooter: 3,31 | 8,31\n"
                                        "wHeader: Петров П.П.\n"
                                        "pHeader: Гайка\n"
                                        "detail: Гайка | 10,00\n"
                                        "pFooter: 10,00 | 8,33\n"
                                        "wFooter: 10,00 | 10,00\n"
                                        "reportFooter: Итого: | 13,31 | 0\n"
                                        "pageFooter: 1\n"));
}

void TestReportEngine::emptyReport()
{
    Layout layout;
    twoLevels(layout);
    // With no rows no group band is placed, only the report header, the report footer and the page
    // footer.
    const Document doc = prepare(layout, TableSource({"w", "p", "x", "f"}, {}));
    // An empty report still makes one page.
    QCOMPARE(doc.pageCount(), 1);
    // Totals and numeric fields print 0 (the sums over nothing); a text
    // field of no row prints nothing.
    QCOMPARE(doc.dump(), QStringLiteral("=== page 1 ===\n"
                                        "reportHeader: Отчет\n"
                                        "reportFooter: Итого: | 0,00 | 0\n"
                                        "pageFooter: 1\n"));
}

void TestReportEngine::pageBreaks()
{
    // 120 detail lines of 5 mm on 271 mm of a page (without the page
    // footer): every page ends with its number, none runs into the footer.
    Layout layout;
    // 120 rows where the worker changes every 40 (i / 40), giving three worker groups.
    twoLevels(layout);
    QVector<QVariantList> data;
    for (int i = 0; i < 120; ++i)
        data.append({QStringLiteral("Рабочий %1").arg(i / 40), QStringLiteral("Изделие"), QStringLiteral("1"), QStringLiteral("0")});
    const Document doc = prepare(layout, TableSource({"w", "p", "x", "f"}, data));
    QVERIFY(doc.pageCount() >= 3);
    // The top at which the page footer sits: every other band on the page must end at or above it.
    const double bottom = 297 - 10 - 6;
    int details = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const Page &page = doc.pages[p];
        QCOMPARE(page.bands.last().kind, BandKind::PageFooter);
        QCOMPARE(page.bands.last().texts(), QStringList{QString::number(p + 1)});
        QCOMPARE(page.bands.last().top, bottom);
        for (const PlacedBand &b : page.bands) {
            if (b.kind != BandKind::PageFooter)
                QVERIFY2(b.top + b.height <= bottom + 0.001, qPrintable(QStringLiteral("page %1").arg(p + 1)));
            details += b.kind == BandKind::Detail;
        }
    }
    QCOMPARE(details, 120);
    // The report footer's second text is sum(x): 120 rows of 1 print "120,00".
    QCOMPARE(texts(doc.find(BandKind::ReportFooter).value(0)).value(1), QStringLiteral("120,00"));
}

void TestReportEngine::keepTogether_data()
{
    QTest::addColumn<int>("rowsOfFirstGroup");
    QTest::addColumn<int>("pageOfSecondHeader");
    // After the first group 25 mm are left: the second header (10 mm)
    // would fit, but not with its footer (20 mm).
    QTest::newRow("header moves") << 21 << 2;
    // 35 mm left: header and footer fit.
    QTest::newRow("header stays") << 20 << 1;
}

void TestReportEngine::keepTogether()
{
    QFETCH(int, rowsOfFirstGroup);
    QFETCH(int, pageOfSecondHeader);
    Layout layout;
    // Heights: report header 6, group header 10, detail 10, group footer 20, page footer 6. The
    // data rows below vary only in how many rows the first group has.
    const int g = layout.addGroup(QStringLiteral("g"));
    layout.addBand(BandKind::ReportHeader, 6);
    layout.addBand(BandKind::GroupHeader, 10, g)->addField(QRectF(0, 0, 50, 10), QStringLiteral("g"));
    layout.addBand(BandKind::Detail, 10);
    layout.addBand(BandKind::GroupFooter, 20, g);
    layout.addBand(BandKind::PageFooter, 6);
    QVector<QVariantList> data;
    for (int i = 0; i < rowsOfFirstGroup; ++i)
        data.append({QStringLiteral("A")});
    data.append({QStringLiteral("B")});
    const Document doc = prepare(layout, TableSource({"g"}, data));
    const auto headers = doc.find(BandKind::GroupHeader);
    QCOMPARE(headers.size(), 2);
    // The band is found by address, because find returns pointers into the document's pages; page
    // stays 0 if it is never found.
    int page = 0;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const PlacedBand &b : doc.pages[p].bands)
            if (&b == headers[1])
                page = p + 1;
    QCOMPARE(page, pageOfSecondHeader);
}

namespace {

// Gives the 1-based page holding the band, matched by address, or 0 when it is absent, for example
// a null from value(0) on an empty list.
int pageOf(const Document &doc, const PlacedBand *band)
{
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const PlacedBand &b : doc.pages[p].bands)
            if (&b == band)
                return p + 1;
    return 0;
}

} // namespace

void TestReportEngine::headersStayWithTheirFirstLine_data()
{
    QTest::addColumn<int>("rowsOfFirstWorker");
    QTest::addColumn<int>("pageOfSecondWorker");
    // 20 mm left after the first worker: both headers of the second would
    // fit, but not with its first line, so neither stays at the foot.
    QTest::newRow("both headers move") << 22 << 2;
    // 30 mm: the headers and the first line fit.
    QTest::newRow("both headers stay") << 21 << 1;
}

void TestReportEngine::headersStayWithTheirFirstLine()
{
    QFETCH(int, rowsOfFirstWorker);
    QFETCH(int, pageOfSecondWorker);
    Layout layout;
    // Two nested groups with 10 mm headers, 10 mm details and 5 mm footers.
    const int w = layout.addGroup(QStringLiteral("w"));
    const int p = layout.addGroup(QStringLiteral("p"));
    layout.addBand(BandKind::ReportHeader, 1);
    layout.addBand(BandKind::GroupHeader, 10, w)->name = QStringLiteral("wHeader");
    layout.addBand(BandKind::GroupHeader, 10, p)->name = QStringLiteral("pHeader");
    layout.addBand(BandKind::Detail, 10);
    layout.addBand(BandKind::GroupFooter, 5, p);
    layout.addBand(BandKind::GroupFooter, 5, w);
    layout.addBand(BandKind::PageFooter, 6);
    QVector<QVariantList> data;
    for (int i = 0; i < rowsOfFirstWorker; ++i)
        data.append({QStringLiteral("Иванов"), QStringLiteral("Болт")});
    data.append({QStringLiteral("Петров"), QStringLiteral("Гайка")});
    const Document doc = prepare(layout, TableSource({"w", "p"}, data));
    const auto workers = doc.find(BandKind::GroupHeader, QStringLiteral("wHeader"));
    const auto products = doc.find(BandKind::GroupHeader, QStringLiteral("pHeader"));
    const auto details = doc.find(BandKind::Detail);
    QCOMPARE(workers.size(), 2);
    // The second worker's header, its product header and its first detail, which is the last
    // detail overall, must all share one page.
    QCOMPARE(pageOf(doc, workers[1]), pageOfSecondWorker);
    QCOMPARE(pageOf(doc, products[1]), pageOfSecondWorker);
    QCOMPARE(pageOf(doc, details.last()), pageOfSecondWorker);
}

void TestReportEngine::footerLinesKeptTogether_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pageOfFooter");
    // 20 mm left: the first line (5 mm) would fit alone, not with the
    // table under it (20 mm).
    QTest::newRow("both move") << 24 << 2;
    QTest::newRow("both stay") << 23 << 1;
}

void TestReportEngine::footerLinesKeptTogether()
{
    QFETCH(int, rows);
    QFETCH(int, pageOfFooter);
    Layout layout;
    const int g = layout.addGroup(QStringLiteral("g"));
    layout.addBand(BandKind::ReportHeader, 1);
    layout.addBand(BandKind::GroupHeader, 10, g);
    layout.addBand(BandKind::Detail, 10);
    Band *line = layout.addBand(BandKind::GroupFooter, 5, g);
    line->name = QStringLiteral("line");
    // keepWithNext ties this 5 mm line to the 20 mm footer after it, so the two are placed on the
    // same page.
    line->keepWithNext = true;
    layout.addBand(BandKind::GroupFooter, 20, g)->name = QStringLiteral("table");
    layout.addBand(BandKind::PageFooter, 6);
    QVector<QVariantList> data;
    for (int i = 0; i < rows; ++i)
        data.append({QStringLiteral("Иванов")});
    const Document doc = prepare(layout, TableSource({"g"}, data));
    const auto first = doc.find(BandKind::GroupFooter, QStringLiteral("line"));
    const auto table = doc.find(BandKind::GroupFooter, QStringLiteral("table"));
    QCOMPARE(pageOf(doc, first.value(0)), pageOfFooter);
    QCOMPARE(pageOf(doc, table.value(0)), pageOfFooter);
    // Whatever happens to the footers, every detail stays on page 1.
    QCOMPARE(pageOf(doc, doc.find(BandKind::Detail).last()), 1);
}

void TestReportEngine::pdfKeepsCyrillic()
{
    Layout layout;
    twoLevels(layout);
    const Document doc = prepare(layout, TableSource({"w", "p", "x", "f"}, {{"Щукин Ё.Ж.", "Гайка", "1", "0"}}));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("отчет.pdf"));
    QString why;
    QVERIFY2(doc.savePdf(file, &why), qPrintable(why));
    QProcess text;
    // Runs the external pdftotext tool, which must be installed; "-" sends the extracted text to
    // standard output.
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    QVERIFY(text.waitForFinished());
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("Щукин Ё.Ж.")) && out.contains(QStringLiteral("Итого:")), qPrintable(out));

    // A path through missing folders must fail, with the reason in Russian.
    QVERIFY(!doc.savePdf(dir.filePath(QStringLiteral("нет/такой/папки/отчет.pdf")), &why));
    QVERIFY2(why.contains(QStringLiteral("Не удалось")), qPrintable(why));
}

// Figures are put together from their characters' glyphs, with the font's
// pair kerning ("11"), at exactly the places shaping gives them: the same
// page drawn with texts that go through shaping (a blank at the end keeps a
// text from being taken for a figure) is the same picture.
void TestReportEngine::figuresPlacedAsShaped()
{
    // The figures mix digit pairs (for kerning), a minus, commas, points and inner blanks.
    const QStringList figures = {"1111", "-1 111,11", "11.17", "7 071,01", "0,1-1", "4.444,4"};
    const auto page = [&](const QString &end) {
        Document doc;
        doc.fontFamily = reportFontFamily();
        doc.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        // Two styles, 9 and 10 points, the second strong; each figure is drawn in both, side by
        // side.
        doc.styles = {TextStyle().size(9), TextStyle().size(10).strong()};
        Page p;
        PlacedBand band;
        for (int i = 0; i < figures.size(); ++i)
            for (int style = 0; style < 2; ++style)
                band.items.append(PlacedItem(PlacedItem::Text, quint16(style), QRectF(10 + 60 * style, 10 + 8 * i, 50, 6),
                                             figures[i] + end));
        p.bands.append(band);
        doc.pages.append(p);
        QImage image(1500, 800, QImage::Format_RGB32);
        image.setDotsPerMeterX(11811); // 300 dots per inch, as the PDF files
        image.setDotsPerMeterY(11811);
        image.fill(Qt::white);
        QPainter painter(&image);
        doc.paintPage(painter, 0);
        return image;
    };
    // put gets the bare figures; shaped gets them with a trailing blank, which sends them through
    // shaping.
    const QImage put = page(QString()), shaped = page(QStringLiteral(" "));
    // Appending "1" must change the picture, so the equality below cannot come from two blank
    // images.
    QVERIFY(put != page(QStringLiteral("1"))); // the picture shows the texts
    QCOMPARE(put, shaped);
}

// A PDF file that cannot be made or written: the reason in Russian, and
// nothing in English on the error output (Qt's painter warns when it cannot
// open its file).
void TestReportEngine::pdfFileFailures_data()
{
    // Names starting with "/" are used as they are; others are joined to the test folder.
    QTest::addColumn<QString>("name"); // in a folder of the test, or a path of its own
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such folder") << "нет/отчет.pdf" << "Не удалось создать файл %1: такой папки или файла нет";
    QTest::newRow("a file in place of the folder") << "файл/отчет.pdf"
                                                   << "Не удалось создать файл %1: часть пути не папка, а файл";
    QTest::newRow("a folder in place of the file") << "папка" << "Не удалось создать файл %1: на месте файла находится папка";
    // /dev/full is the system device on which every write fails for lack of space.
    QTest::newRow("full disk") << "/dev/full" << "Не удалось записать файл %1: на диске нет места";
}

void TestReportEngine::pdfFileFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    Layout layout;
    twoLevels(layout);
    const Document doc = prepare(layout, TableSource({"w", "p", "x", "f"}, {{"Щукин Ё.Ж.", "Гайка", "1", "0"}}));
    QTemporaryDir dir;
    // A plain file "файл" and a folder "папка" are made so that the names above can run into them.
    QFile plain(dir.filePath(QStringLiteral("файл")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("папка")));
    const QString file = name.startsWith(QLatin1Char('/')) ? name : dir.filePath(name);
    QString why;
    // Captures what is printed to the error output while it lives; it is read right after savePdf.
    ErrorOutput output;
    QVERIFY(!doc.savePdf(file, &why));
    const QString printed = output.text();
    // %1 is filled with the path in the platform's native separators.
    QCOMPARE(why, reason.arg(QDir::toNativeSeparators(file)));
    QVERIFY2(printed.isEmpty(), qPrintable(printed));
}

void TestReportEngine::preview()
{
    Layout layout;
    twoLevels(layout);
    QVector<QVariantList> data;
    for (int i = 0; i < 100; ++i)
        data.append({QStringLiteral("Рабочий"), QStringLiteral("Изделие"), QStringLiteral("1"), QStringLiteral("0")});
    const Document doc = prepare(layout, TableSource({"w", "p", "x", "f"}, data));
    int shown = 0;
    // The callback receives each dialog shown while the scope lives. shown counts them, and one is
    // expected.
    Modal::Scope scope([&](QDialog *dialog) {
        ++shown;
        auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog);
        auto *view = dialog->findChild<QPrintPreviewWidget *>();
        if (!preview || !view)
            return 0;
        view->updatePreview();
        // QCOMPARE and QVERIFY return from the function they are in when they fail. The
        // immediately called lambda gives them a void function, so the callback can still return
        // its int.
        [&] {
            QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
            QVERIFY(dialog->windowState() & Qt::WindowMaximized);
            QCOMPARE(view->pageCount(), doc.pageCount());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Отчет за май"));
        }();
        return 0;
    });
    ReportPreview::show(doc, QStringLiteral("   Отчет за май"));
    QCOMPARE(shown, 1);
}

// A report of several pages opens with the top of its first page in view,
// also after the window has been made larger.
void TestReportEngine::previewOpensAtTheTop()
{
    Layout layout;
    twoLevels(layout);
    QVector<QVariantList> data;
    for (int i = 0; i < 100; ++i)
        data.append({QStringLiteral("Рабочий"), QStringLiteral("Изделие"), QStringLiteral("1"), QStringLiteral("0")});
    const Document doc = prepare(layout, TableSource({"w", "p", "x", "f"}, data));
    QVERIFY(doc.pageCount() > 1);
    int scrolled = -1, top = -1, page = 0;
    Modal::Scope scope([&](QDialog *dialog) {
        auto *view = dialog->findChild<QPrintPreviewWidget *>();
        auto *pages = view ? view->findChild<QGraphicsView *>() : nullptr;
        if (!pages)
            return 0;
        // Leaves the maximized state and grows the window from 800×600 to 1300×700. qWait lets
        // each resize be handled before the scroll position is read.
        dialog->setWindowState(Qt::WindowNoState);
        dialog->resize(800, 600);
        dialog->show();
        QTest::qWait(50);
        dialog->resize(1300, 700);
        QTest::qWait(50);
        // The view is at the top when its vertical scroll value equals the bar's minimum.
        scrolled = pages->verticalScrollBar()->value();
        top = pages->verticalScrollBar()->minimum();
        page = view->currentPage();
        dialog->hide();
        return 0;
    });
    ReportPreview::show(doc, QStringLiteral("Отчет"));
    QCOMPARE(page, 1);
    QCOMPARE(scrolled, top);
}

void TestReportEngine::pdfFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // The name already ends in a point, so only "pdf" follows it.
    QTest::newRow("month") << "Декабрь 2026 г." << "Декабрь 2026 г.pdf";
    QTest::newRow("period") << "   Отчет по рабочим за период с 01.11.2026 по 01.12.2026"
                            << "Отчет по рабочим за период с 01.11.2026 по 01.12.2026.pdf";
    QTest::newRow("month-end's name") << "2026-12 Часы по дням" << "2026-12 Часы по дням.pdf";
    // "/" and ":" each become "-", so the name can never point into a folder.
    QTest::newRow("no folders") << "Цех 1/2: итог" << "Цех 1-2- итог.pdf";
    // A name of blanks only falls back to "Отчет.pdf".
    QTest::newRow("empty") << "  " << "Отчет.pdf";
}

void TestReportEngine::pdfFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(ReportPreview::pdfFileName(name), file);
}

// Rows over several pages: workers of many lines, a name too wide for its
// cell, a figure too wide for its cell, a worker whose text repeats.
static QVector<QVariantList> manyPages()
{
    QVector<QVariantList> data;
    for (int i = 0; i < 150; ++i) {
        // The first 140 rows change worker every 50 rows. The last 10 each get their own long
        // name, wider than its cell.
        const QString worker = i < 140 ? QStringLiteral("Рабочий %1").arg(i / 50)
                                       : QStringLiteral("Константинопольский-Переяславский Александр Вениаминович %1").arg(i);
        // Row 77 carries a 30-digit amount, far beyond what a double holds exactly.
        const QString amount = i == 77 ? QStringLiteral("123456789012345678901234567890.55") : QString::number(i % 7 + 0.25);
        // Every third row (i % 3 == 0) is a nut, so the product group changes often.
        data.append({worker, i % 3 ? QStringLiteral("Болт М8") : QStringLiteral("Гайка"), amount, QStringLiteral("2")});
    }
    return data;
}

// Pages handed over as they are laid out are the pages laid out all at
// once: the same bands, the same numbers, one page at a time.
void TestReportEngine::pagesHandedOverOneByOne()
{
    Layout layout;
    twoLevels(layout);
    const TableSource rows({"w", "p", "x", "f"}, manyPages());
    const Document whole = prepare(layout, rows);
    QVERIFY(whole.pageCount() >= 3);
    Document streamed;
    QVector<int> numbers;
    // The callback is handed a document holding a single page, with its number counting from 1.
    // styles is overwritten on each call, so the last set received must already be as large as the
    // whole document's.
    prepare(layout, rows, [&](const Document &d, int number) {
        QCOMPARE(d.pageCount(), 1);
        streamed.styles = d.styles;
        streamed.pages << d.pages.first();
        numbers << number;
    });
    QCOMPARE(streamed.dump(), whole.dump());
    QCOMPARE(streamed.styles.size(), whole.styles.size());
    QCOMPARE(numbers.size(), whole.pageCount());
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(numbers[i], i + 1);
}

// The PDF written page by page, each text shaped once, reads as the same
// pages drawn the plain way, text for text.
void TestReportEngine::streamedPdfPrintsAsPlainDrawing()
{
    Layout layout;
    twoLevels(layout);
    const TableSource rows({"w", "p", "x", "f"}, manyPages());
    QTemporaryDir dir;
    const QString streamed = dir.filePath(QStringLiteral("потоком.pdf")), plain = dir.filePath(QStringLiteral("просто.pdf")),
                  saved = dir.filePath(QStringLiteral("целиком.pdf"));
    QString why;
    // writePdf lays out and writes the pages as they are produced; a failure reason lands in why.
    QVERIFY2(writePdf(layout, rows, streamed, &why), qPrintable(why));
    const Document doc = prepare(layout, rows);
    // PlainPdf::write draws the same document the plain way as the reference; PlainPdf::text reads
    // the text back out of a file.
    QVERIFY(PlainPdf::write(doc, plain));
    QVERIFY2(doc.savePdf(saved, &why), qPrintable(why));
    const QString expected = PlainPdf::text(plain);
    QVERIFY2(expected.contains(QStringLiteral("Константинопольский")) && expected.contains(QStringLiteral("Рабочий 2")),
             qPrintable(expected));
    QCOMPARE(PlainPdf::text(streamed), expected);
    QCOMPARE(PlainPdf::text(saved), expected);
    // Nothing of the work is left beside the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A layout that cannot be printed leaves the file of that name as it was,
// and nothing beside it.
void TestReportEngine::streamedPdfLeavesEarlierFileOnFailure()
{
    Layout layout;
    twoLevels(layout);
    // A detail band that names an unknown field, so the layout fails with a UserError.
    layout.addBand(BandKind::Detail, 5)->addField(QRectF(0, 0, 50, 5), QStringLiteral("нет_такого_поля"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("отчет.pdf"));
    QFile earlier(file);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("прежний отчет");
    earlier.close();
    // The failure must surface as a UserError, after which the earlier content is unchanged and no
    // other file is left in the folder.
    QVERIFY_THROWS_EXCEPTION(UserError, writePdf(layout, TableSource({"w", "p", "x", "f"}, manyPages()), file));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("прежний отчет"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("отчет.pdf")});
}

QTEST_MAIN(TestReportEngine)
#include "tst_report_engine.moc"
