/*
 * Maps each of the four period reports to its layout, its query, the number of its date parameters
 * and its title prefix. It then binds a period and a product-kind filter to that query.
 * report(kind) uses the program-wide form globals and creates each one on first use with qApp as
 * its parent; newForm together with report(kind, form) gives a separate form owned by the caller.
 * The product summary export lives here too: it opens its query before the workbook and writes one
 * sheet row for each result row.
 */
#include "periodreports.h"
#include "Unit16.h"
#include "Unit17.h"
#include "Unit20.h"
#include "Unit21.h"
#include "dataset.h"
#include "excelwriter.h"
#include "money.h"

#include <QGuiApplication>
#include <QLocale>

namespace PeriodReports {

namespace {

template <class Form>
Form *ensure(Form *&global)
{
    // Each global form is created once, as a child of the application, and reused afterwards.
    if (!global)
        global = new Form(qApp);
    return global;
}

} // namespace

namespace {

// The number of date parameters and the title prefix of each report.
ReportRun describe(Kind kind)
{
    // These counts must match the :dataN placeholders in each form's query; for Workers, 12 means
    // data1 through data12.
    switch (kind) {
    case Kind::Workers: return {nullptr, nullptr, 12, QStringLiteral("   Отчет по рабочим за период с ")};
    case Kind::Products: return {nullptr, nullptr, 2, QStringLiteral("   Отчет по продукции за период с ")};
    case Kind::WorkersDetailed:
        return {nullptr, nullptr, 22, QStringLiteral("   Детальный отчет по рабочим за период с ")};
    case Kind::ProductsDetailed:
        return {nullptr, nullptr, 2, QStringLiteral("   Детальный отчет по продукции за период с ")};
    }
    // Reached only for a value outside the enum, which yields a run whose pointers are null.
    return {};
}

} // namespace

ReportForm *newForm(Kind kind)
{
    switch (kind) {
    case Kind::Workers: return new TForm16;
    case Kind::Products: return new TForm17;
    case Kind::WorkersDetailed: return new TForm20;
    case Kind::ProductsDetailed: return new TForm21;
    }
    return nullptr;
}

ReportRun report(Kind kind, ReportForm *form)
{
    ReportRun r = describe(kind);
    r.form = form;
    // The run's query belongs to the form, so it is valid only while the form exists.
    r.query = form->query();
    return r;
}

ReportRun report(Kind kind)
{
    ReportForm *form = nullptr;
    switch (kind) {
    case Kind::Workers: form = ensure(Form16); break;
    case Kind::Products: form = ensure(Form17); break;
    case Kind::WorkersDetailed: form = ensure(Form20); break;
    case Kind::ProductsDetailed: form = ensure(Form21); break;
    }
    return report(kind, form);
}

void setPeriod(Dataset &query, int dateParameters, const QDate &from, const QDate &to)
{
    // For example, 3 parameters give data1 = from, data2 = to and data3 = from.
    for (int i = 1; i <= dateParameters; ++i)
        query.setParam(QStringLiteral("data%1").arg(i), i % 2 == 1 ? from : to);
}

void setProductKind(Dataset &query, int productKind)
{
    // The filter is on the naimen column of the rows read; any number other than FinishedProducts
    // or Blanks turns it off.
    switch (productKind) {
    case FinishedProducts:
        query.setFilter(QStringLiteral("naimen=0"));
        query.setFiltered(true);
        break;
    case Blanks:
        query.setFilter(QStringLiteral("naimen=1"));
        query.setFiltered(true);
        break;
    default:
        query.setFiltered(false);
        break;
    }
}

QString title(const QString &prefix, const QDate &from, const QDate &to)
{
    const QString form = QStringLiteral("dd.MM.yyyy");
    return prefix + from.toString(form) + QStringLiteral(" по ") + to.toString(form);
}

void bind(const ReportRun &r, const QDate &from, const QDate &to, int productKind)
{
    // The query is closed first so the new parameters take effect on its next open.
    r.query->close();
    setPeriod(*r.query, r.dateParameters, from, to);
    setProductKind(*r.query, productKind);
    r.form->titleLabel()->setCaption(title(r.titlePrefix, from, to));
}

void prepare(const ReportRun &r, const QDate &from, const QDate &to, int productKind)
{
    bind(r, from, to, productKind);
    r.form->prepareFromServer();
}

QString productExportSql()
{
    // kolvo is the quantity net of defects, and mass is the product's massa times that quantity;
    // the period is data1 inclusive to data2 exclusive.
    return QStringLiteral(
        "select sum(smena.kol_vo-smena.brak)::numeric as kolvo, vid_oper.vid, izdel.nom, oper.naimen, "
        "color,izdel.massa*sum(smena.kol_vo-smena.brak) as mass  from accounts_dep.smena,accounts_dep.izdel,"
        "accounts_dep.vid_oper, accounts_dep.oper where izdel.id=smena.i_id and vid_oper.id=oper.vid and "
        "oper.id=smena.o_id and smena.data<:data2 and smena.data>=:data1  group by izdel.nom,color, oper.naimen, "
        "vid_oper.vid, izdel.massa order by izdel.nom");
}

QString progressCaption(int done, int total)
{
    return QStringLiteral("Excel (%1 из %2)").arg(done).arg(total);
}

bool exportProducts(Dataset &XLS_Rep, ExcelWriter &writer, const QDate &from, const QDate &to, int productKind,
                    const std::function<void(const QString &)> &setCaption)
{
    XLS_Rep.close();
    XLS_Rep.setParam(QStringLiteral("data1"), from);
    XLS_Rep.setParam(QStringLiteral("data2"), to);
    setProductKind(XLS_Rep, productKind);
    // The closer closes XLS_Rep on every exit, including a DbError from open() and the early
    // return of false.
    const auto closer = closeAtExit(XLS_Rep);
    XLS_Rep.open();

    // The query opens before the workbook, so a failed read leaves no workbook behind.
    if (!openExport(writer, WhileFilling::AsItIs))
        return false;
    const int total = XLS_Rep.recordCount();
    if (setCaption)
        setCaption(progressCaption(0, total));

    const QStringList heading = {QStringLiteral("Наименование"), QStringLiteral("Операция"),
                                 QStringLiteral("Вид продукции"), QStringLiteral("Коробки"), QStringLiteral("Кол-во")};
    for (int c = 0; c < heading.size(); ++c)
        writer.WriteCell(1, c + 1, 1, heading[c], false, false, false);

    // The mass column is written with the current locale's decimal point.
    const QChar point = QLocale().decimalPoint().at(0);
    const auto number = [](const QVariant &v) {
        // A null value, or one that cannot be parsed, is written as zero.
        return v.isNull() ? ::Money() : ::Money::parse(v.toString()).value_or(::Money());
    };
    for (int i = 0; i < total; ++i) {
        // Row 1 holds the heading, so result row i goes to sheet row i + 2.
        const int row = i + 2;
        QString operation = XLS_Rep.valueAt(i, QStringLiteral("vid")).toString();
        const int color = XLS_Rep.valueAt(i, QStringLiteral("color")).toInt();
        // Colour 0 or below adds nothing, 1 adds "(грунт)", and any higher number is shown as it
        // is.
        if (color > 0)
            operation += color == 1 ? QStringLiteral(" (грунт)") : QStringLiteral(" (цвет: %1)").arg(color);
        // Only naimen 0 counts as finished; every other value is shown as blanks.
        const bool finished = XLS_Rep.valueAt(i, QStringLiteral("naimen")).toInt() == 0;
        const QVariant mass = XLS_Rep.valueAt(i, QStringLiteral("mass"));
        writer.WriteCell(1, 1, row, XLS_Rep.valueAt(i, QStringLiteral("nom")).toString(), false, false, false);
        writer.WriteCell(1, 2, row, operation, false, false, false);
        writer.WriteCell(1, 3, row, finished ? QStringLiteral("Готовая продукция") : QStringLiteral("Заготовки"), false,
                         false, false);
        writer.WriteCell(1, 4, row, number(mass).toGeneral(point), false, false, false);
        writer.WriteCell(1, 5, row, number(XLS_Rep.valueAt(i, QStringLiteral("kolvo"))).toFixed(0), false, false, false);
        if (setCaption)
            setCaption(progressCaption(i + 1, total));
    }
    // WriteCell results are ignored here; only the handover of the workbook decides the result.
    return writer.SetVisible(true) != -1;
}

} // namespace PeriodReports
