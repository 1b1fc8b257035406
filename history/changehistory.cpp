/*
 * Turns accounts_dep.change_history into SQL for the history window and the export, and runs the
 * command-line export. kTitles maps what the database keeps (actions, tables as kinds, account
 * groups, column names and "table.column" names) to Russian names. titles() adds d1..d31 to them
 * and serves both the lookups made in C++ and the JSON that the statements bind as :titles, so the
 * server translates names inside the query. whereOf builds the condition shared by all three
 * statements, and fieldsOf pairs the keys of an entry's old_values and new_values. exportHistory
 * writes the export rows into an ExcelWriter workbook, and runBatch checks the command-line
 * options, connects and writes the same export to a file.
 */
#include "changehistory.h"
#include "batch.h"
#include "excelwriter.h"
#include "sqltext.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace ChangeHistory {
namespace {

// key is read as Latin-1 and title as UTF-16 when the hash is built.
struct Title {
    const char *key;
    const char16_t *title;
};

// The names the window and the export show for what the database keeps:
// "column" for every table, "table.column" where a table means another
// thing by it, "action:…", "kind:…" and the account's group, "group:…".
constexpr Title kTitles[] = {
    {"action:insert", u"Добавление"},
    {"action:update", u"Изменение"},
    {"action:delete", u"Удаление"},
    {"action:rebuild", u"Перестройка табеля"},
    {"kind:accounts_dep.smena", u"Позиции смен"},
    {"kind:accounts_dep.fatigue", u"Хоз. работы и ср. сдельная"},
    {"kind:accounts_dep.norm", u"Цены"},
    {"kind:accounts_dep.oper", u"Операции"},
    {"kind:cmn_gds_and_srv.gds_and_srv", u"Изделия"},
    {"kind:accounts_dep.person", u"Рабочие"},
    {"kind:accounts_dep.vid_oper", u"Виды операций"},
    {"kind:cmn_classifier.item", u"Номенклатурные группы"},
    {"kind:accounts_dep.h_tabel", u"Табель (часы)"},
    {"group:tabel_full", u"Полный доступ"},
    {"group:tabel_payroll", u"Бухгалтерия"},
    {"group:tabel_master", u"Мастер"},
    {"group:tabel_store", u"Кладовщик"},
    {"id", u"Номер"},
    {"data", u"Дата"},
    {"smena", u"Смена"},
    {"w_id", u"Рабочий"},
    {"i_id", u"Изделие"},
    {"o_id", u"Операция"},
    {"cena", u"Цена"},
    {"kol_vo", u"Количество"},
    {"brak", u"Брак"},
    {"color", u"Цвет"},
    {"time", u"Часы"},
    {"vvod", u"Введено"},
    {"ok", u"Утверждение"},
    {"prize", u"Премия"},
    {"id_doc", u"Документ"},
    {"id_doc_item", u"Строка документа"},
    {"f_gds_qty_use", u"Расход материала"},
    {"id_gds_use", u"Материал"},
    {"id_cons_use", u"Потребитель"},
    {"id_p", u"Рабочий"},
    {"id_o", u"Вид работ"},
    {"id_nom", u"Номенклатурная группа"},
    {"d_date", u"Дата"},
    {"i_mnth", u"Месяц"},
    {"i_year", u"Год"},
    {"i_smena", u"Смена"},
    {"cnt", u"Часы"},
    {"price", u"Цена"},
    {"accounts_dep.fatigue.price", u"Цена часа"},
    {"i_holiday", u"Выходной"},
    {"i_night", u"Ночь"},
    {"norma", u"Норма"},
    {"vid", u"Вид операции"},
    {"naimen", u"Стадия"},
    {"cena_new", u"Новая цена"},
    {"fio", u"Ф.И.О."},
    {"s_staffpos_hl", u"Должность"},
    {"s_caption", u"Наименование"},
    {"s_description", u"Описание"},
    {"id_msm_bs", u"Единица измерения"},
    {"massa", u"Масса"},
    {"id_class_item", u"Номенклатурная группа"},
    {"id_classifier", u"Классификатор"},
    {"id_level", u"Уровень"},
    {"id_parent", u"Родитель"},
    {"s_code", u"Код"},
    {"d_excluded_date", u"Дата исключения"},
    {"b_excluded", u"Исключена"},
    {"month", u"Месяц"},
    {"year", u"Год"},
    {"i_type", u"Вид работ"},
    {"строк", u"Строк"},
};

// The hash is built once, on the first call, in a function-local static; a key inserted a second
// time keeps only its later title.
const QHash<QString, QString> &titles()
{
    static const QHash<QString, QString> all = [] {
        QHash<QString, QString> t;
        for (const Title &x : kTitles)
            t.insert(QString::fromLatin1(x.key), QString::fromUtf16(x.title));
        // These are the hour sheet's day columns: "d5" becomes "День 5".
        for (int d = 1; d <= 31; ++d)
            t.insert(QStringLiteral("d%1").arg(d), QStringLiteral("День %1").arg(d));
        return t;
    }();
    return all;
}

// The same names for the server, which puts them beside the values: one
// JSON object, a parameter of the statement.
QString titlesJson()
{
    QJsonObject o;
    const QHash<QString, QString> &t = titles();
    for (auto it = t.cbegin(); it != t.cend(); ++it)
        o.insert(it.key(), it.value());
    // Compact JSON keeps the parameter on one line; the statements cast it with ::jsonb.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A field's name by the titles: the table's own, the common one, or the
// column's.
QString fieldSql(const QString &table, const QString &field)
{
    // ->> yields null for a missing key, so coalesce falls through to the next choice. For table
    // accounts_dep.fatigue and key price, "accounts_dep.fatigue.price" gives "Цена часа"; for
    // accounts_dep.norm no such key exists, so "price" gives "Цена"; an unknown key stays the
    // column's own name. Both arguments are spliced in as SQL text, so they must be column
    // expressions, not values.
    return QStringLiteral("coalesce(:titles::jsonb ->> (%1 || '.' || %2), :titles::jsonb ->> %2, %2)").arg(table, field);
}

// The condition of a filter on the history h, with its values.
QString whereOf(const Filter &f, QHash<QString, QVariant> &values)
{
    // Each set member adds one condition and binds its value into the caller's hash, next to
    // :titles already there. A filter with nothing set gives "true", so "where true" is still
    // valid.
    QStringList where;
    if (!f.table.isEmpty()) {
        where << QStringLiteral("h.table_name = :table");
        values.insert(QStringLiteral("table"), f.table);
    }
    if (!f.rowKey.isEmpty()) {
        where << QStringLiteral("h.row_key = :row_key");
        values.insert(QStringLiteral("row_key"), f.rowKey);
    }
    // The change's moment against the period's days at the server's
    // midnight; the record's day against the days themselves.
    const QString column = f.byRecordDay ? QStringLiteral("h.day") : QStringLiteral("h.at");
    if (f.from) {
        where << column + QStringLiteral(" >= to_date(:date_from, 'DD.MM.YYYY')");
        values.insert(QStringLiteral("date_from"), SqlText::date(*f.from));
    }
    if (f.to) {
        where << column + QStringLiteral(" < to_date(:date_to, 'DD.MM.YYYY')");
        values.insert(QStringLiteral("date_to"), SqlText::date(*f.to));
    }
    if (f.worker) {
        where << QStringLiteral("(h.worker = :worker or h.worker_before = :worker)");
        values.insert(QStringLiteral("worker"), *f.worker);
    }
    return where.isEmpty() ? QStringLiteral("true") : where.join(QStringLiteral(" and "));
}

// The columns of an entry, as the window and the export show them.
QString entryColumns()
{
    // The text uses :titles and the alias p, so it only works inside a query that joins
    // accounts_dep.person as p and binds titles. concat_ws skips nulls: an entry without a worker
    // gives '', and a worker with no person row gives the number alone.
    return QStringLiteral(
        "h.id, to_char(h.at, 'DD.MM.YYYY HH24:MI:SS') as at, h.account, "
        "coalesce(:titles::jsonb ->> ('group:' || h.account_group), h.account_group, '') as account_group, "
        "coalesce(h.workstation, '') as workstation, coalesce(host(h.client_addr), 'локально') as address, "
        "coalesce(:titles::jsonb ->> ('action:' || h.action), h.action) as action, "
        "coalesce(:titles::jsonb ->> ('kind:' || h.table_name), h.table_name) as kind, h.row_key, "
        "concat_ws(' ', h.worker, p.fio) as worker, to_char(h.day, 'DD.MM.YYYY') as day");
}

// A value as the program shows it: dates DD.MM.YYYY, a moment with its
// time, decimals with the comma; the digits themselves as the row held them.
QString readable(const QString &v)
{
    // Value text is matched in order: 'YYYY-MM-DD' alone becomes DD.MM.YYYY, a moment with 'T'
    // gets its time, and a decimal like '-12.50' becomes '-12,50'. Integers, other text and null
    // go through unchanged, since a null fails every match and falls to else.
    return QStringLiteral("case when %1 ~ '^\\d{4}-\\d{2}-\\d{2}$' then to_char(%1::date, 'DD.MM.YYYY') "
                          "when %1 ~ '^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}' then to_char(%1::timestamp, 'DD.MM.YYYY HH24:MI:SS') "
                          "when %1 ~ '^-?\\d+\\.\\d+$' then replace(%1, '.', ',') else %1 end")
        .arg(v);
}

// The fields of the entry h, old value beside new one.
QString fieldsOf()
{
    // The full join keeps keys that exist on one side only, as in an insert or a delete, with the
    // other side null. "is distinct from" counts null against a value as changed and null against
    // null as unchanged. The text uses h from the enclosing query.
    return QStringLiteral("select coalesce(o.key, n.key) as key, ") + readable(QStringLiteral("o.value"))
        + QStringLiteral(" as before, ") + readable(QStringLiteral("n.value"))
        + QStringLiteral(" as after, o.value is distinct from n.value as changed "
                         "from jsonb_each_text(h.old_values) o full join jsonb_each_text(h.new_values) n on n.key = o.key");
}

// Writes the cells across columns from 1. It stops at the first write that does not return 1 and
// writes nothing when *ok is already false, so a chain of calls stops after the first failure.
void addRow(ExcelWriter &writer, int row, const QStringList &cells, bool bold, bool *ok)
{
    for (int c = 0; c < cells.size() && *ok; ++c)
        *ok = writer.WriteCell(1, c + 1, row, cells[c], true, false, bold) == 1;
}

} // namespace

QList<Kind> kinds()
{
    QList<Kind> all;
    for (const Title &t : kTitles) {
        const QString key = QString::fromLatin1(t.key);
        // The five characters of "kind:" are cut off: "kind:accounts_dep.smena" gives the table
        // "accounts_dep.smena".
        if (key.startsWith(QLatin1String("kind:")))
            all.append({key.mid(5), QString::fromUtf16(t.title)});
    }
    return all;
}

QString kindTitle(const QString &table)
{
    return titles().value(QStringLiteral("kind:") + table, table);
}

QString actionTitle(const QString &action)
{
    return titles().value(QStringLiteral("action:") + action, action);
}

// The same order as fieldSql, done in C++: the table's own title, then the common one, then the
// column itself.
QString fieldTitle(const QString &table, const QString &column)
{
    const QHash<QString, QString> &t = titles();
    return t.value(table + QLatin1Char('.') + column, t.value(column, column));
}

Filter positionFilter(int positionId)
{
    Filter f;
    f.table = QString::fromLatin1(kPositionsTable);
    // row_key is compared as text, so the id is passed as its decimal digits. No period is set, so
    // the whole history of the position is read.
    f.rowKey = QString::number(positionId);
    return f;
}

Statement entriesStatement(const Filter &filter)
{
    QHash<QString, QVariant> values{{QStringLiteral("titles"), titlesJson()}};
    const QString where = whereOf(filter, values);
    // The changed column lists the titles of the changed fields, joined by ", " in key order, for
    // updates only. string_agg over no rows is null, so inserts and deletes get ''. h.id orders
    // entries that share a moment.
    return {QStringLiteral("select ") + entryColumns()
                + QStringLiteral(", coalesce((select string_agg(") + fieldSql(QStringLiteral("h.table_name"), QStringLiteral("f.key"))
                + QStringLiteral(", ', ' order by f.key) from (") + fieldsOf()
                + QStringLiteral(") f where f.changed and h.action = 'update'), '') as changed "
                                 "from accounts_dep.change_history h left join accounts_dep.person p on p.id = h.worker where ")
                + where + QStringLiteral(" order by h.at, h.id"),
            values};
}

Statement fieldsStatement(qint64 entryId)
{
    // changed is true only for updates, because a full join against missing old or new values
    // marks every field of an insert or a delete as differing. The changed fields come first, and
    // a missing value shows as ''.
    return {QStringLiteral("select ") + fieldSql(QStringLiteral("h.table_name"), QStringLiteral("f.key"))
                + QStringLiteral(" as field, coalesce(f.before, '') as before, coalesce(f.after, '') as after, "
                                 "f.changed and h.action = 'update' as changed "
                                 "from accounts_dep.change_history h cross join lateral (")
                + fieldsOf() + QStringLiteral(") f where h.id = :id order by f.changed desc, f.key"),
            {{QStringLiteral("titles"), titlesJson()}, {QStringLiteral("id"), entryId}}};
}

Statement exportStatement(const Filter &filter)
{
    QHash<QString, QVariant> values{{QStringLiteral("titles"), titlesJson()}};
    const QString where = whereOf(filter, values);
    // The join condition keeps only the changed fields of an update and every field of other
    // actions. Being a left join, it still gives an entry whose fields all fail the condition one
    // row, with empty field, before and after.
    return {QStringLiteral("select ") + entryColumns() + QStringLiteral(", ")
                + fieldSql(QStringLiteral("h.table_name"), QStringLiteral("f.key"))
                + QStringLiteral(" as field, coalesce(f.before, '') as before, coalesce(f.after, '') as after "
                                 "from accounts_dep.change_history h left join accounts_dep.person p on p.id = h.worker "
                                 "left join lateral (")
                + fieldsOf() + QStringLiteral(") f on h.action <> 'update' or f.changed where ") + where
                + QStringLiteral(" order by h.at, h.id, f.changed desc, f.key"),
            values};
}

bool exportHistory(const Filter &filter, const QString &title, ExcelWriter &writer)
{
    // The query runs before the workbook is opened, so a DbError leaves no workbook behind.
    Dataset rows;
    rows.setStatement(exportStatement(filter));
    rows.open();
    writer.setDocumentName(QStringLiteral("История изменений"));
    if (writer.OpenWorkbook(QString()) != 1)
        return false;
    // heads and fields match by position, 13 each; fields are the column aliases of
    // exportStatement.
    static const QStringList heads{QStringLiteral("Когда"),      QStringLiteral("Пользователь"), QStringLiteral("Группа"),
                                   QStringLiteral("Рабочее место"), QStringLiteral("Адрес"),        QStringLiteral("Действие"),
                                   QStringLiteral("Вид записи"), QStringLiteral("Запись"),       QStringLiteral("Рабочий"),
                                   QStringLiteral("Дата записи"), QStringLiteral("Поле"),         QStringLiteral("Было"),
                                   QStringLiteral("Стало")};
    static const QStringList fields{QStringLiteral("at"),      QStringLiteral("account"), QStringLiteral("account_group"),
                                    QStringLiteral("workstation"), QStringLiteral("address"), QStringLiteral("action"),
                                    QStringLiteral("kind"),    QStringLiteral("row_key"), QStringLiteral("worker"),
                                    QStringLiteral("day"),     QStringLiteral("field"),   QStringLiteral("before"),
                                    QStringLiteral("after")};
    bool ok = true;
    // The title goes to row 1 and the headings to row 3, leaving row 2 empty; data row r goes to
    // sheet row r + 4.
    addRow(writer, 1, {title}, true, &ok);
    addRow(writer, 3, heads, true, &ok);
    // The loop ends at the first failed write, and ok stays false.
    for (int r = 0; r < rows.recordCount() && ok; ++r) {
        QStringList cells;
        for (const QString &f : fields)
            cells << rows.valueAt(r, f).toString();
        addRow(writer, r + 4, cells, false, &ok);
    }
    // The widths fit the texts once, after the last row.
    for (int c = 1; c <= heads.size() && ok; ++c)
        ok = writer.WriteCell(1, c, 3, heads[c - 1], true, true, true) == 1;
    return ok && writer.SetVisible(true) == 1;
}

bool handles(const QStringList &arguments)
{
    // Only a first argument of exactly "history" selects this command.
    return !arguments.isEmpty() && arguments.first() == QLatin1String("history");
}

namespace {

QString usage()
{
    return QStringLiteral("Использование:\n"
                          "  tabel history --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--worker N] --xlsx ФАЙЛ\n"
                          "        [--db БАЗА --server СЕРВЕР]\n"
                          "Период — по дню изменения; дата «--to» в период не входит.");
}

// The format is strict: a day or month without its leading zero is not a valid date. A missing
// option gives empty text and the same error, with code 2.
QDate dateOption(const QHash<QString, QString> &options, const QString &name)
{
    const QString text = options.value(name);
    const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        throw BatchFailure{QStringLiteral("Неверная дата «%1» в %2: нужна дата вида ДД.ММ.ГГГГ").arg(text, name), 2};
    return d;
}

} // namespace

int runBatch(const QStringList &arguments)
{
    return runBatchCommand([&](BatchMessages &output) -> int {
        // The command word "history" is dropped before the options are parsed.
        QStringList args = arguments.mid(1);
        const QHash<QString, QString> options = parseBatchOptions(
            args,
            {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--worker"), QStringLiteral("--xlsx"),
             QStringLiteral("--db"), QStringLiteral("--server")},
            usage());
        // Missing options are reported before any date is parsed, together with the usage text.
        for (const QString &r : {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--xlsx")})
            if (options.value(r).isEmpty())
                throw BatchFailure{QStringLiteral("Не указан параметр %1.\n").arg(r) + usage(), 2};
        Filter filter;
        // The batch never sets byRecordDay or a table, so it always filters by the day of the
        // change and covers every kind.
        filter.from = dateOption(options, QStringLiteral("--from"));
        filter.to = dateOption(options, QStringLiteral("--to"));
        // The same rule as the window: equal dates would be an empty period.
        if (*filter.to <= *filter.from)
            throw BatchFailure{QStringLiteral("Дата «--to» должна быть позже даты «--from»."), 2};
        if (options.contains(QStringLiteral("--worker"))) {
            bool ok = false;
            const int worker = options.value(QStringLiteral("--worker")).toInt(&ok);
            if (!ok || worker <= 0)
                throw BatchFailure{
                    QStringLiteral("Неверный номер рабочего «%1»: нужно целое число больше нуля.").arg(options.value(QStringLiteral("--worker"))),
                    2};
            filter.worker = worker;
        }
        requireGuiApplication();
        QString why;
        if (!connectBatchDatabaseForReading(options.value(QStringLiteral("--db")), options.value(QStringLiteral("--server")), &why))
            throw BatchFailure{QStringLiteral("Подключение к БД отсутсвует!!!\n") + why, 1};
        // A relative --xlsx path is taken from the current directory.
        const QString file = QDir::current().absoluteFilePath(options.value(QStringLiteral("--xlsx")));
        QString title = QStringLiteral("История изменений с %1 по %2 (не включая)")
                            .arg(filter.from->toString(QStringLiteral("dd.MM.yyyy")), filter.to->toString(QStringLiteral("dd.MM.yyyy")));
        if (filter.worker)
            title += QStringLiteral(", рабочий %1").arg(*filter.worker);
        const bool done = writeWorkbookFile(file, [&](ExcelWriter &writer) { return exportHistory(filter, title, writer); });
        // Errors reported through output fail the run even when the workbook was written.
        if (!done || output.errors > 0)
            throw BatchFailure{QStringLiteral("Выгрузка не выполнена"), 1};
        return 0;
    });
}

} // namespace ChangeHistory
