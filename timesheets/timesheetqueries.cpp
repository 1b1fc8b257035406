/*
 * Builds the SQL text of the monthly timesheet queries and fills their named parameters for a
 * MonthRange. Most sheets come as a pair: a function that returns the statement and a bind
 * function that sets exactly the placeholders that statement names, so the two must be changed
 * together. Dates bound half-open ranges, from the month's first day up to but not including the
 * next month's first day. Two static tables map a variant or a kind to its window caption, query
 * name and layout flags. moneyText turns a total as the server sent it into the text the window
 * shows.
 */
#include "timesheetqueries.h"
#include "dataset.h"
#include "money.h"

namespace Timesheets {

namespace {

// Builds "coalesce(d1,0)+...+coalesce(d31,0)", a row's total hours. Without the coalesce, a single
// empty day would make the whole sum null.
QString dayColumnSum()
{
    QStringList terms;
    for (int d = 1; d <= 31; ++d)
        terms << QStringLiteral("coalesce(d%1,0)").arg(d);
    return terms.join(QLatin1Char('+'));
}

// Builds "sum(h.d1) as d1, ..., sum(h.d31) as d31": each day summed over the grouped rows, keeping
// its column name.
QString daySums()
{
    QStringList items;
    for (int d = 1; d <= 31; ++d)
        items << QStringLiteral("sum(h.d%1) as d%1").arg(d);
    return items.join(QStringLiteral(", "));
}

// Average and maintenance differ only in the kind, put inline into every f.id_o test and into the
// outer i_type filter. Each literal gets its own .arg before it is joined, so the text from
// daySums is never substituted. Rows are per worker and night flag. The average price is 0 when
// the hours sum to 0, which keeps the query from dividing by zero.
QString maintenanceSql(int kind)
{
    const QString k = QString::number(kind);
    return QStringLiteral(
               "select p.s_caption fio, p.id,h.i_type, case when h.i_night=0 then 'дн.' else 'ноч.' end as s_night, "
               "h.i_night, (select sum(f.cnt) from accounts_dep.fatigue f where f.d_date<:d_date1 and "
               "f.d_date>=:d_date2 and f.id_p=p.id and f.id_o=%1 and f.i_night=h.i_night) i_time, "
               "(select sum(f.cnt*f.price)::numeric(20,2) from accounts_dep.fatigue f where f.d_date<:d_date3 and "
               "f.d_date>=:d_date4 and f.id_p=p.id and f.id_o=%1 and f.i_night=h.i_night) f_price, "
               "(select case when coalesce(sum(f.cnt),0)::numeric(20,2)=0 then 0 else "
               "coalesce(sum((f.cnt*f.price))/sum(f.cnt),0)::numeric(20,2) end from accounts_dep.fatigue f where "
               "f.d_date<:d_date5 and f.d_date>=:d_date6 and f.id_p=p.id and f.id_o=%1 and f.i_night=h.i_night) "
               "average_price,")
               .arg(k)
        + daySums()
        + QStringLiteral(" from cmn_contractor.person p, accounts_dep.h_tabel h where h.year=:i_year and "
                         "h.month=:i_month and h.w_id=p.id and i_type=%1 group by p.id, p.s_caption, h.i_type, "
                         "h.i_night order by fio, p.id")
              .arg(k);
}

} // namespace

// The day sum is spliced in three times: as summ, as the zero test and as the divisor of the
// average price. For example, 8+8 = 16 hours with positions worth 400.00 gives 25.00. The shift
// goes in as text, not as a parameter.
QString shiftSheetSql(int shift)
{
    const QString sum = dayColumnSum();
    return QStringLiteral("select person.s_caption fio, (") + sum + QStringLiteral(") as summ, case when (") + sum
        + QStringLiteral(")=0 then 0 else (sum(s.cena*(kol_vo-brak))/(") + sum
        + QStringLiteral(")) end ::numeric(20,2) as average_price, sum(s.cena*(kol_vo-brak))::numeric(20,2) as "
                         "cena_all, h_tabel.* from accounts_dep.h_tabel, cmn_contractor.person, accounts_dep.smena s "
                         "where h_tabel.w_id=person.s_code::integer and h_tabel.smena=%1 and month=:mnth and "
                         "s.w_id = h_tabel.w_id and h_tabel.year=:yea and s.data >=:date1 and s.data <:date2 group by "
                         "person.s_caption,h_tabel.w_id,h_tabel.month,h_tabel.year,h_tabel.smena,h_tabel.id order by "
                         "fio, h_tabel.w_id")
              .arg(shift);
}

// mnth and yea pick the hours sheet rows. date1 and date2 bound the positions in smena to the
// month.
void bindShiftSheet(Dataset &query, const MonthRange &month)
{
    query.setParam(QStringLiteral("mnth"), month.month);
    query.setParam(QStringLiteral("yea"), month.year);
    query.setParam(QStringLiteral("date1"), month.first());
    query.setParam(QStringLiteral("date2"), month.next());
}

// The table is indexed by the enum's integer value, so its rows must stay in the enum's order:
// Piecework, General, Average, Maintenance.
const VariantInfo &variantInfo(Variant variant)
{
    static const VariantInfo infos[] = {
        {Variant::Piecework, QStringLiteral("Табель сделка (27)"), 9, QStringLiteral("H_Tabel0"), 238, false, true},
        {Variant::General, QStringLiteral("Общий табель (27)"), 17, QStringLiteral("H_Tabel_all"), 304, false, false},
        {Variant::Average, QStringLiteral("Табель ср. сдельная (27)"), 15, QStringLiteral("H_Tabel7778"), 208, true,
         true},
        {Variant::Maintenance, QStringLiteral("Табель хоз. работы (27)"), 14, QStringLiteral("H_Tabel7777"), 208, true,
         true},
    };
    return infos[int(variant)];
}

// Piecework reads only smena and only rows of i_type 0. General adds smena and fatigue, each
// coalesced to 0 so that a worker with only one source still gets a sum, and it splits neither by
// type nor by night.
QString sheetSql(Variant variant)
{
    switch (variant) {
    case Variant::Piecework:
        return QStringLiteral(
                   "select p.s_caption fio, p.id,h.i_type, (select sum(s.time) from accounts_dep.smena s where "
                   "s.data<:d_date1 and s.data>=:d_date2 and s.w_id=p.id) i_time, (select "
                   "sum((s.kol_vo-s.brak)*s.cena)::numeric(20,2)from accounts_dep.smena s where s.data<:d_date3 and "
                   "s.data>=:d_date4 and s.w_id=p.id) f_price, (select case when coalesce(sum(s.time),0)::numeric(20,2)=0 "
                   "then 0 else coalesce(sum((s.kol_vo-s.brak)*s.cena)/sum(time),0)::numeric(20,2) end from "
                   "accounts_dep.smena s where s.data<:d_date5 and s.data>=:d_date6 and s.w_id=p.id) average_price,")
            + daySums()
            + QStringLiteral(" from cmn_contractor.person p, accounts_dep.h_tabel h where h.year=:i_year and "
                             "h.month=:i_month and h.w_id=p.id and i_type=0 group by p.id, p.s_caption, h.i_type "
                             "order by fio, p.id");
    case Variant::General:
        return QStringLiteral(
                   "select p.s_caption fio, p.id, coalesce((select sum(s.time) from accounts_dep.smena s where "
                   "s.data<:d_date1 and s.data>=:d_date2 and s.w_id=p.id),0)+ coalesce((select sum(f.cnt) from "
                   "accounts_dep.fatigue f where f.d_date<:d_date7 and f.d_date>=:d_date8 and f.id_p=p.id),0) i_time, "
                   "coalesce((select sum((s.kol_vo-s.brak)*s.cena)::numeric(20,2)from accounts_dep.smena s where "
                   "s.data<:d_date3 and s.data>=:d_date4 and s.w_id=p.id),0)+ coalesce((select "
                   "sum(f.cnt*f.price)::numeric(20,2)from accounts_dep.fatigue f where f.d_date<:d_date5 and "
                   "f.d_date>=:d_date6 and f.id_p=p.id),0) f_price,")
            + daySums()
            + QStringLiteral(" from cmn_contractor.person p, accounts_dep.h_tabel h where h.year=:i_year and "
                             "h.month=:i_month and h.w_id=p.id group by p.id, p.s_caption order by fio, p.id");
    case Variant::Average:
        return maintenanceSql(7778);
    case Variant::Maintenance:
        return maintenanceSql(7777);
    }
    // A value outside the four variants gives an empty statement.
    return {};
}

// General's statement names d_date1 to d_date8, the others d_date1 to d_date6. Odd numbers get the
// next month's first day and even numbers the month's first day. This matches every subquery's "<
// odd and >= even". For March 2024, d_date1 is 2024-04-01 and d_date2 is 2024-03-01.
void bindSheet(Dataset &query, Variant variant, const MonthRange &month)
{
    query.setParam(QStringLiteral("i_month"), month.month);
    query.setParam(QStringLiteral("i_year"), month.year);
    const int dates = variant == Variant::General ? 8 : 6;
    for (int i = 1; i <= dates; ++i)
        query.setParam(QStringLiteral("d_date%1").arg(i), i % 2 ? month.next() : month.first());
}

// Every total counts only records with a positive quantity and price. Maintenance and Average
// share one statement and differ in id_o.
QString totalSql(Total total)
{
    switch (total) {
    case Total::Piecework:
        return QStringLiteral("select sum((s.kol_vo-s.brak)*s.cena)::numeric(100,2) as price from accounts_dep.smena s "
                              "where s.data<:d_date1 and s.data>=:d_date2 and s.cena>0 and s.kol_vo>0");
    case Total::Maintenance:
    case Total::Average:
        return QStringLiteral("select sum(f.cnt*f.price)::numeric(100,2) as price from accounts_dep.fatigue f where "
                              "f.d_date<:d_date1 and f.d_date>=:d_date2 and f.cnt>0 and f.price>0 and f.id_o=%1")
            .arg(total == Total::Maintenance ? 7777 : 7778);
    case Total::All:
        // A month without positions or without records still has a total:
        // the missing part counts as 0.
        return QStringLiteral(
            "select( (coalesce((select sum((s.kol_vo-s.brak)*s.cena) from accounts_dep.smena s where s.data<:d_date1 "
            "and s.data>=:d_date2 and s.cena>0 and s.kol_vo>0),0)+ coalesce((select sum(f.cnt*f.price) from "
            "accounts_dep.fatigue f where f.d_date<:d_date3 and f.d_date>=:d_date4 and f.cnt>0 and f.price>0),0))"
            "::numeric(20,2)) price");
    }
    // An unknown total gives an empty statement.
    return {};
}

// All names four dates, each of the others two, with the same odd/even rule as bindSheet.
void bindTotal(Dataset &query, Total total, const MonthRange &month)
{
    const int dates = total == Total::All ? 4 : 2;
    for (int i = 1; i <= dates; ++i)
        query.setParam(QStringLiteral("d_date%1").arg(i), i % 2 ? month.next() : month.first());
}

// Any kind other than 7777 gets the 7778 entry.
const GroupSheetInfo &groupSheetInfo(int kind)
{
    static const GroupSheetInfo infos[] = {
        {7777, QStringLiteral("Табель по ном. гр. хоз. работы (31)"), QStringLiteral("H_Tabel_7777"),
         QStringLiteral("ХОЗ. РАБОТЫ")},
        {7778, QStringLiteral("Табель по ном. гр. ср. сдельная (31)"), QStringLiteral("H_Tabel_7778"),
         QStringLiteral("СР. СДЕЛЬНАЯ")},
    };
    return infos[kind == 7777 ? 0 : 1];
}

// The tabs between the day columns are plain whitespace to the server. Every %1 sits in one
// literal and takes the kind.
QString groupSheetSql(int kind)
{
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QStringLiteral("sum(h.d%1)\tas\td%1").arg(d);
    // A worker's hours and amount of a group and shift, his average price of
    // a shift and the group's month amount, all workers together, are each
    // summed once per key and joined to the rows: summed again for every
    // row they took time that grew faster than the factory.
    return QStringLiteral(
               "select distinct Trim(i.s_caption) as s_nom, Trim(p.s_caption) as fio, h.id_nom, case when "
               "h.i_night=0 then 'дн.' else 'ноч.' end as s_night, h.i_night, t.i_time, t2.f_price, "
               "coalesce(a.average_price,0) as average_price, g.f_price_nom,")
        + days.join(QStringLiteral(",\t"))
        + QStringLiteral(
              ", p.id, h.i_type from cmn_contractor.person p, accounts_dep.h_tabel h left join (select "
              "f3.id_nom, sum(coalesce(f3.cnt*f3.price,0))::numeric(20,2) as f_price_nom from "
              "accounts_dep.fatigue f3 where f3.d_date<:d_date7 and f3.d_date>=:d_date8 and f3.id_o=%1 "
              "group by f3.id_nom) g on g.id_nom=h.id_nom "
              "left join (select f.id_p, f.i_night, f.id_nom, sum(f.cnt) as i_time from accounts_dep.fatigue f "
              "where f.d_date<:d_date1 and f.d_date>=:d_date2 and f.id_o=%1 group by f.id_p, f.i_night, f.id_nom) t "
              "on t.id_p=h.w_id and t.i_night=h.i_night and t.id_nom=h.id_nom "
              "left join (select f.id_p, f.i_night, f.id_nom, sum(f.cnt*f.price)::numeric(20,2) as f_price "
              "from accounts_dep.fatigue f where f.d_date<:d_date3 and f.d_date>=:d_date4 and f.id_o=%1 "
              "group by f.id_p, f.i_night, f.id_nom) t2 on t2.id_p=h.w_id and t2.i_night=h.i_night and "
              "t2.id_nom=h.id_nom "
              "left join (select f.id_p, f.i_night, case when coalesce(sum(f.cnt),0)::numeric(20,2)=0 then 0 else "
              "coalesce(sum((f.cnt*f.price))/sum(f.cnt),0)::numeric(20,2) end as average_price from "
              "accounts_dep.fatigue f where f.d_date<:d_date5 and f.d_date>=:d_date6 and f.id_o=%1 "
              "group by f.id_p, f.i_night) a on a.id_p=h.w_id and a.i_night=h.i_night, "
              "cmn_classifier.item i where h.year=:i_year and h.month=:i_month and h.w_id=p.id and "
              "i_type=%1 and h.id_nom=i.id group by p.id, p.s_caption, h.i_type, h.i_night, h.id_nom, "
              "i.s_caption, g.f_price_nom, t.i_time, t2.f_price, a.average_price order by s_nom, fio, p.id")
              .arg(kind);
}

// The statement names all eight dates. d_date7 and d_date8 bound the group's month amount.
void bindGroupSheet(Dataset &query, const MonthRange &month)
{
    query.setParam(QStringLiteral("i_month"), month.month);
    query.setParam(QStringLiteral("i_year"), month.year);
    for (int i = 1; i <= 8; ++i)
        query.setParam(QStringLiteral("d_date%1").arg(i), i % 2 ? month.next() : month.first());
}

// Each source is summed per worker, group and day, and then again per worker and group. sum_all_12
// is the sum divided by 1.2: 1200.00 gives 1000.00. The order by group caption, name and number
// keeps each group's rows together.
QString payrollSql()
{
    // The day amounts of the two sources are put together with UNION ALL: a
    // plain UNION would drop a worker's piecework of a day that happens to
    // equal the same day's maintenance work in the same group.
    return QStringLiteral(
        "select slct.fio, slct.tab_no, slct.s_caption s_nom, slct.id id_nom, sum(slct.sum)::numeric(15,2) sum_all, "
        "(sum(slct.sum)/1.2)::numeric(15,2) sum_all_12 from (SELECT p.fio, p.id tab_no, i.s_caption, i.id, "
        "sum(nf.f_sum)::numeric(15,2) AS sum, nf.d_date FROM accounts_dep.v_nom_f nf, cmn_classifier.item i, "
        "accounts_dep.person p WHERE i.id = nf.id_nom AND p.id::numeric = nf.id_p::numeric and nf.d_date<:data2 "
        "and nf.d_date>=:data1 GROUP BY i.id, i.s_caption, p.id, p.fio, nf.d_date UNION ALL SELECT p.fio, p.id tab_no, "
        "i.s_caption, i.id, sum(ns.f_sum)::numeric(15,2) AS sum, ns.d_date FROM accounts_dep.v_nom_s ns, "
        "cmn_classifier.item i, accounts_dep.person p WHERE i.id::numeric = ns.id_nom::numeric AND p.id = ns.id_p and "
        "ns.d_date<:data4 and ns.d_date>=:data3 GROUP BY i.id, i.s_caption, p.id, p.fio, ns.d_date) slct group by "
        "slct.tab_no, slct.fio, slct.s_caption, slct.id order by slct.s_caption, slct.fio, slct.tab_no;");
}

// The order is reversed from the other binds: here odd numbers get the month's first day, because
// the statement tests ">= :data1" and "< :data2".
void bindPayroll(Dataset &query, const MonthRange &month)
{
    for (int i = 1; i <= 4; ++i)
        query.setParam(QStringLiteral("data%1").arg(i), i % 2 ? month.first() : month.next());
}

// Only month and year: the statement has no date range.
void bindHoursByDay(Dataset &query, const MonthRange &month)
{
    query.setParam(QStringLiteral("mnth"), month.month);
    query.setParam(QStringLiteral("yea"), month.year);
}

// The recursion stops once the subquery finds no larger year and returns null. The outer filter
// drops that null row, and an empty sheet gives no rows.
QString yearsSql()
{
    // The years through the index on (year, month), one look-up per year,
    // instead of reading the whole hours sheet: a skip from each year to
    // the next.
    return QStringLiteral(
        "with recursive y(year) as (select min(ht.year) from accounts_dep.h_tabel ht union all select (select "
        "min(ht.year) from accounts_dep.h_tabel ht where ht.year>y.year) from y where y.year is not null) "
        "select year from y where year is not null order by year");
}

// Empty stays empty, and text that cannot be parsed is shown as it came. Otherwise the result
// always has two decimals with a decimal comma: a parsed 1234.5 becomes "1234,50".
QString moneyText(const QString &serverText)
{
    if (serverText.isEmpty())
        return {};
    const auto n = Money::parse(serverText);
    if (!n)
        return serverText;
    return formatNumber(*n, QStringLiteral("#0.00"), QLatin1Char(','));
}

} // namespace Timesheets
