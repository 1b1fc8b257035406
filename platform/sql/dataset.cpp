#include "dataset.h"
#include "dberror.h"
#include "messages.h"
#include "sqltext.h"

#include <QCollator>
#include <algorithm>
#include <optional>
#include <vector>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>

namespace {

// The connection of that name. Qt counts a connection whose session was
// lost as closed, but its handle stays and is made to work again below; only
// a connection never opened, or closed by the program, has none.
// The calling thread's own connection in place of the program's (ThreadConnection).
thread_local QString t_mainConnection;

QString actualConnection(const QString &name)
{
    if (!t_mainConnection.isEmpty() && name == QLatin1String(kMainConnection))
        return t_mainConnection;
    return name;
}

StatementWatcher g_watcher;

// Sends one statement and waits for its result, in sight of the watcher.
PGresult *send(PGconn *conn, const QString &connection, const QString &sql, const QByteArray &text)
{
    if (g_watcher)
        g_watcher(actualConnection(connection), sql);
    return PQexec(conn, text.constData());
}

// Sends one statement without waiting for its result, in sight of the
// watcher; false when it could not be sent.
bool sendWithoutWaiting(PGconn *conn, const QString &connection, const QString &sql)
{
    if (g_watcher)
        g_watcher(actualConnection(connection), sql);
    return PQsendQuery(conn, sql.toUtf8().constData()) == 1;
}

QSqlDatabase connectionByName(const QString &name)
{
    QSqlDatabase db = QSqlDatabase::database(actualConnection(name), false);
    if (!db.isValid())
        throw DbError(QStringLiteral("Нет подключения к базе данных"));
    return db;
}

// Statements go straight to the server through the client library under
// the program's connection: one round trip, and the rows stay in the
// client library's buffer until the dataset is closed.
PGconn *handleOf(const QString &connection)
{
    QSqlDatabase db = connectionByName(connection);
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.isNull())
        throw DbError(QStringLiteral("Нет подключения к базе данных"));
    // Qt names the handle's type after the client library's struct.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        throw DbError(QStringLiteral("Подключение не к PostgreSQL"));
    PGconn *conn = *static_cast<PGconn *const *>(handle.data());
    if (!conn)
        throw DbError(QStringLiteral("Нет подключения к базе данных"));
    return conn;
}

// The user reads the Russian sentence of the error's code. A text raised by
// a RAISE of the database's own functions or triggers was written for the
// user and may be that sentence itself.
[[noreturn]] void throwServerError(PGconn *conn, PGresult *result, const QString &sql)
{
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString message = QString::fromUtf8(primary ? primary : result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    const char *source = result ? PQresultErrorField(result, PG_DIAG_SOURCE_FUNCTION) : nullptr;
    const bool raised = source && qstrcmp(source, "exec_stmt_raise") == 0;
    PQclear(result);
    throw DbError::fromServer(state, message, sql, raised);
}

bool failed(PGresult *result)
{
    const ExecStatusType status = PQresultStatus(result);
    return status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY;
}

// A new session in place of a lost one, under the same handle, so the
// connection object and every dataset stay as they are. The session settings
// travel with the connection's parameters and so come back with it.
bool reconnect(PGconn *conn)
{
    PQreset(conn);
    return PQstatus(conn) == CONNECTION_OK;
}

// The sentences of a lost connection. The client library's own texts are
// English and say nothing a clerk can act on; when no server could be
// reached, its account of each server it tried follows in Russian.
[[noreturn]] void throwLost(DbLost kind, const QString &sql, PGconn *conn = nullptr)
{
    QString text;
    switch (kind) {
    case DbLost::NoServer:
        text = QStringLiteral("Нет связи с сервером базы данных. Проверьте сеть и повторите действие через минуту.");
        if (conn && PQstatus(conn) != CONNECTION_OK && *PQerrorMessage(conn)) {
            // The Russian lines only: the library's own words are for the
            // administrator, who sees them when the program starts.
            const QString why = connectionFailureText(QString::fromUtf8(PQerrorMessage(conn)));
            text += QLatin1Char('\n') + why.section(QLatin1Char('\n') + QString::fromUtf16(Msg::kDetailLinePrefix), 0, 0);
        }
        break;
    case DbLost::NotSaved:
        text = QStringLiteral("Связь с сервером базы данных прервалась во время записи. Изменение не сохранено, "
                              "повторите его.");
        break;
    case DbLost::MaybeNotSaved:
        text = QStringLiteral("Связь с сервером базы данных прервалась во время записи. Изменение могло не "
                              "сохраниться: проверьте и при необходимости повторите его.");
        break;
    }
    throw DbError(text, sql, QString::fromLatin1(kConnectionLostState));
}

// Runs a statement. A connection found broken is made again first. When it
// breaks under the statement: a read outside a transaction is sent once more
// on the new session; a write is not, since it may or may not have been
// done, and inside a transaction everything before it is gone with the old
// session.
enum class Retry { ReadOnly, Never, Commit };

PGresult *runStatement(const QString &connection, const QString &sql, Retry retry)
{
    PGconn *conn = handleOf(connection);
    // Between transactions, first read what the server may have sent
    // meanwhile: a server that restarted or ended the session has said so
    // and closed the socket. The session is then made again before the
    // statement is sent, so even a write goes through as if nothing happened.
    // (The server's farewell and the end of the stream may take two reads.)
    for (int read = 0; read < 2 && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE; ++read)
        PQconsumeInput(conn);
    if (PQstatus(conn) != CONNECTION_OK && !reconnect(conn))
        throwLost(DbLost::NoServer, sql, conn);
    const PGTransactionStatusType before = PQtransactionStatus(conn);
    const bool inTransaction = before == PQTRANS_INTRANS || before == PQTRANS_INERROR;
    const QByteArray text = sql.toUtf8();
    PGresult *result = send(conn, connection, sql, text);
    if (!failed(result))
        return result;
    if (PQstatus(conn) == CONNECTION_OK)
        throwServerError(conn, result, sql);

    PQclear(result);
    const bool back = reconnect(conn);
    if (retry == Retry::Commit)
        throwLost(DbLost::MaybeNotSaved, sql);
    if (inTransaction)
        throwLost(DbLost::NotSaved, sql);
    if (!back)
        throwLost(retry == Retry::ReadOnly ? DbLost::NoServer : DbLost::MaybeNotSaved, sql, conn);
    if (retry != Retry::ReadOnly)
        throwLost(DbLost::MaybeNotSaved, sql);
    result = send(conn, connection, sql, text);
    if (!failed(result))
        return result;
    if (PQstatus(conn) != CONNECTION_OK) {
        PQclear(result);
        throwLost(DbLost::NoServer, sql);
    }
    throwServerError(conn, result, sql);
}

// A statement that only reads, so sending it again does no harm: a select
// (or show) that locks nothing.
bool readsOnly(const QString &sql)
{
    QStringView s = QStringView(sql).trimmed();
    while (s.startsWith(u'('))
        s = s.mid(1).trimmed();
    const bool select = s.startsWith(u"select", Qt::CaseInsensitive) || s.startsWith(u"show", Qt::CaseInsensitive);
    return select && !sql.contains(QLatin1String("for update"), Qt::CaseInsensitive)
        && !sql.contains(QLatin1String("for share"), Qt::CaseInsensitive)
        && !sql.contains(QLatin1String("nextval"), Qt::CaseInsensitive)
        && !sql.contains(QLatin1String("pg_advisory"), Qt::CaseInsensitive);
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    bool okA = false, okB = false;
    const double da = a.toString().toDouble(&okA);
    const double db = b.toString().toDouble(&okB);
    if (okA && okB)
        return da == db;
    return a.toString() == b.toString();
}

// A letter as a search compares it: without regard to case, and "ё" as
// "е" (names are written both ways: "Ковалев" must find "Ковалёв").
QChar searchFolded(QChar c)
{
    const QChar folded = c.toCaseFolded();
    return folded == u'ё' ? QChar(u'е') : folded;
}

// LIKE with '%' or '*' for any text, compared without regard to letter case
// and with "ё" read as "е".
bool likeMatch(QStringView text, QStringView pattern)
{
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'%' || pattern[p] == u'*')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && searchFolded(pattern[p]) == searchFolded(text[t])) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == u'%' || pattern[p] == u'*'))
        ++p;
    return p == pattern.size();
}

} // namespace

namespace {

// Walks the statement and calls `found` for every :name outside quoted text,
// comments and "::" casts, with the name's place and length (colon included).
template<typename Found>
void scanParameters(const QString &sql, Found found)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') { // quoted text or a quoted name
            const QChar quote = c;
            for (++i; i < n && sql[i] != quote; ++i) {}
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') { // comment to the end of the line
            while (i < n && sql[i] != u'\n')
                ++i;
            continue;
        }
        if (c != u':')
            continue;
        if (i + 1 < n && sql[i + 1] == u':') { // a cast
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
            ++j;
        if (j > i + 1)
            found(i, j - i);
        i = j - 1;
    }
}

// A value as an SQL literal that means the same whatever the session's
// settings: dates in ISO form, numbers with ".", text quoted.
QString literal(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: {
        const QString number = value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float
            ? SqlText::number(value.toDouble())
            : value.toString();
        // A negative number after "-" would start a comment.
        return number.startsWith(QLatin1Char('-')) ? QLatin1Char('(') + number + QLatin1Char(')') : number;
    }
    default:
        return SqlText::quoted(value.toString());
    }
}

} // namespace

namespace {

// Parameter values by their names in lower case, as the statements look
// them up.
QHash<QString, QVariant> lowered(const QHash<QString, QVariant> &params)
{
    QHash<QString, QVariant> out;
    out.reserve(params.size());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        out.insert(it.key().toLower(), it.value());
    return out;
}

} // namespace

QStringList parameterNames(const QString &sql)
{
    QStringList names;
    scanParameters(sql, [&](qsizetype at, qsizetype length) {
        const QString name = sql.mid(at + 1, length - 1);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    });
    return names;
}

QString withParameters(const QString &sql, const QHash<QString, QVariant> &params)
{
    QString out;
    out.reserve(sql.size() + 64);
    qsizetype copied = 0;
    scanParameters(sql, [&](qsizetype at, qsizetype length) {
        const QString name = sql.mid(at + 1, length - 1).toLower();
        const auto it = params.constFind(name);
        if (it == params.constEnd())
            throw DbError(QStringLiteral("Не задано значение параметра :%1").arg(name), sql);
        out += QStringView(sql).mid(copied, at - copied);
        out += literal(it.value());
        copied = at + length;
    });
    out += QStringView(sql).mid(copied);
    return out;
}

Dataset::Dataset(QObject *parent) : QObject(parent) {}

Dataset::Dataset(const QString &sql, QObject *parent) : QObject(parent), m_sql(sql) {}

void Dataset::setSql(const QString &sql)
{
    m_sql = sql;
}

void Dataset::addSql(const QString &line)
{
    if (!m_sql.isEmpty())
        m_sql += QLatin1Char('\n');
    m_sql += line;
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toLower(), value);
}

void Dataset::setStatement(const Statement &statement)
{
    m_sql = statement.sql;
    m_params = lowered(statement.params);
}

void Dataset::open()
{
    if (!m_open)
        refresh();
}

void Dataset::refresh()
{
    // The new rows are read first: when that fails, the old ones stay.
    const QString text = withParameters(m_sql, m_params);
    auto rows = std::make_shared<const ResultRows>(
        runStatement(m_connection, text, readsOnly(text) ? Retry::ReadOnly : Retry::Never));
    QStringList fields;
    for (int i = 0; i < rows->columnCount(); ++i)
        fields << rows->columnName(i);
    m_fields = fields;
    m_rows = std::move(rows);
    m_open = true;
    applyFilter();
}

void Dataset::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_rows.reset();
    m_visible.clear();
    m_current = -1;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(0);
}

void Dataset::setRecNo(int recNo)
{
    const int target = m_visible.isEmpty() ? -1 : std::clamp(recNo, 1, recordCount()) - 1;
    if (target == m_current)
        return;
    m_current = target;
    Q_EMIT currentChanged(m_current + 1);
}

void Dataset::next()
{
    if (m_current + 1 < recordCount())
        setRecNo(m_current + 2);
}

void Dataset::prior()
{
    if (m_current > 0)
        setRecNo(m_current);
}

int Dataset::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Dataset::value(const QString &field) const
{
    return m_current < 0 ? QVariant() : valueAt(m_current, field);
}

bool Dataset::isNull(const QString &field) const
{
    return value(field).isNull();
}

QVariant Dataset::valueAt(int row, int column) const
{
    if (row < 0 || row >= m_visible.size() || column < 0 || column >= m_fields.size())
        return {};
    return m_rows->value(m_visible[row], column);
}

QVariant Dataset::valueAt(int row, const QString &field) const
{
    return valueAt(row, fieldIndex(field));
}

bool Dataset::locate(const QString &field, const QVariant &value)
{
    const int column = fieldIndex(field);
    if (column < 0)
        return false;
    for (int row = 0; row < m_visible.size(); ++row) {
        if (sameValue(m_rows->value(m_visible[row], column), value)) {
            setRecNo(row + 1);
            return true;
        }
    }
    return false;
}

QString Dataset::likeFilter(const QString &field, const QString &pattern)
{
    QString escaped = pattern;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return field + QLatin1String(" like '") + escaped + QLatin1String("%'");
}

void Dataset::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    if (m_filtered)
        applyFilter();
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    applyFilter();
}

QVector<Dataset::Condition> Dataset::parseFilter() const
{
    // Conditions joined by "and": field, operator, then a quoted text or a
    // bare word. An unknown field matches nothing.
    QVector<Condition> conds;
    const QString &f = m_filter;
    qsizetype i = 0;
    const qsizetype n = f.size();
    auto skipSpace = [&] { while (i < n && f[i].isSpace()) ++i; };
    while (true) {
        skipSpace();
        if (i >= n)
            break;
        qsizetype start = i;
        while (i < n && (f[i].isLetterOrNumber() || f[i] == u'_' || f[i] == u'.'))
            ++i;
        Condition c;
        c.column = fieldIndex(f.mid(start, i - start));
        skipSpace();
        if (f.mid(i, 4).compare(QLatin1String("like"), Qt::CaseInsensitive) == 0) {
            c.kind = Condition::Like;
            i += 4;
        } else if (f.mid(i, 2) == QLatin1String("<>") || f.mid(i, 2) == QLatin1String("!=")) {
            c.kind = Condition::NotEqual;
            i += 2;
        } else if (i < n && f[i] == u'=') {
            c.kind = Condition::Equal;
            i += 1;
        } else {
            c.column = -2; // not understood: nothing passes
            conds << c;
            break;
        }
        skipSpace();
        if (i < n && f[i] == u'\'') {
            ++i;
            while (i < n) {
                if (f[i] == u'\'') {
                    if (i + 1 < n && f[i + 1] == u'\'') {
                        c.value += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                c.value += f[i++];
            }
        } else {
            start = i;
            while (i < n && !f[i].isSpace())
                ++i;
            c.value = f.mid(start, i - start);
        }
        conds << c;
        skipSpace();
        if (f.mid(i, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0)
            i += 3;
        else
            break;
    }
    return conds;
}

bool Dataset::matches(int row, const QVector<Condition> &conds) const
{
    for (const Condition &c : conds) {
        if (c.column < 0)
            return false;
        const QVariant v = m_rows->value(row, c.column);
        switch (c.kind) {
        case Condition::Like:
            if (v.isNull() || !likeMatch(v.toString(), c.value))
                return false;
            break;
        case Condition::Equal:
            if (!sameValue(v, c.value))
                return false;
            break;
        case Condition::NotEqual:
            if (sameValue(v, c.value))
                return false;
            break;
        }
    }
    return true;
}

void Dataset::applyFilter()
{
    m_visible.clear();
    if (m_open) {
        m_visible.reserve(rowTotal());
        const bool on = m_filtered && !m_filter.trimmed().isEmpty();
        const QVector<Condition> conds = on ? parseFilter() : QVector<Condition>();
        for (int row = 0; row < rowTotal(); ++row)
            if (!on || matches(row, conds))
                m_visible.append(row);
        sortVisible();
    }
    m_current = m_visible.isEmpty() ? -1 : 0;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_current + 1);
}

void Dataset::sortVisible()
{
    const int column = m_sortField.isEmpty() ? -1 : fieldIndex(m_sortField);
    if (column < 0) {
        std::sort(m_visible.begin(), m_visible.end());
        return;
    }
    // One kind of key for the whole column, so that the order is one order:
    // numbers when every value is a number, dates, or else words.
    enum class Key { Number, Date, Word } key = Key::Number;
    for (int row : std::as_const(m_visible)) {
        const QVariant v = m_rows->value(row, column);
        if (v.isNull())
            continue;
        const int type = v.metaType().id();
        if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
            key = Key::Date;
            break;
        }
        bool number = false;
        v.toString().toDouble(&number);
        if (!number) {
            key = Key::Word;
            break;
        }
    }
    // Each row's key is made once: a comparison then costs no conversion.
    QCollator words{QLocale(QLocale::Russian, QLocale::Russia)};
    words.setCaseSensitivity(Qt::CaseInsensitive);
    words.setNumericMode(true); // "Гайка М8" before "Гайка М10"
    struct Keyed {
        int row;
        bool null;
        double number;
        std::optional<QCollatorSortKey> word;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(m_visible.size());
    for (int row : std::as_const(m_visible)) {
        const QVariant v = m_rows->value(row, column);
        Keyed k{row, v.isNull(), 0, std::nullopt};
        if (!k.null) {
            switch (key) {
            case Key::Number: k.number = v.toString().toDouble(); break;
            case Key::Date: k.number = double(v.toDateTime().toMSecsSinceEpoch()); break;
            case Key::Word: k.word = words.sortKey(v.toString().trimmed()); break;
            }
        }
        keyed.push_back(std::move(k));
    }
    const auto less = [key](const Keyed &x, const Keyed &y) {
        if (x.null || y.null)
            return x.null && !y.null;
        return key == Key::Word ? x.word->compare(*y.word) < 0 : x.number < y.number;
    };
    // Equal keys keep the server's order, in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        return m_sortOrder == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
    for (qsizetype i = 0; i < m_visible.size(); ++i)
        m_visible[i] = keyed[size_t(i)].row;
}

void Dataset::setSort(const QString &field, Qt::SortOrder order)
{
    m_sortField = field;
    m_sortOrder = order;
    if (!m_open)
        return;
    const int underlying = m_current >= 0 ? m_visible[m_current] : -1;
    sortVisible();
    m_current = underlying < 0 ? (m_visible.isEmpty() ? -1 : 0) : int(m_visible.indexOf(underlying));
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_current + 1);
}

void Command::setStatement(const Statement &statement)
{
    m_sql = statement.sql;
    m_params = lowered(statement.params);
}

int Command::execute()
{
    const ResultRows result(runStatement(m_connection, withParameters(m_sql, m_params), Retry::Never));
    return result.affectedRows();
}

void watchStatements(StatementWatcher watcher)
{
    g_watcher = std::move(watcher);
}

QVariant selectValue(const QString &sql, const QString &connection)
{
    const ResultRows result(runStatement(connection, sql, readsOnly(sql) ? Retry::ReadOnly : Retry::Never));
    return result.rowCount() > 0 && result.columnCount() > 0 ? result.value(0, 0) : QVariant();
}

QVariant selectValue(const Statement &statement, const QString &connection)
{
    return selectValue(withParameters(statement.sql, lowered(statement.params)), connection);
}

Transaction::Transaction(const QString &connection) : m_connection(connection)
{
    const PGTransactionStatusType before = PQtransactionStatus(handleOf(m_connection));
    m_outermost = before != PQTRANS_INTRANS && before != PQTRANS_INERROR;
    // Nothing is done yet: a lost connection may be made again here.
    PQclear(runStatement(m_connection, QStringLiteral("begin"), Retry::ReadOnly));
}

void Transaction::runAgainOnConflict(const std::function<void()> &work, const QString &connection)
{
    for (int run = 1;; ++run) {
        bool outermost = true;
        try {
            Transaction tx(connection);
            outermost = tx.m_outermost;
            work();
            tx.commit();
            return;
        } catch (const DbError &e) {
            // Rolled back by now, by the server or by the transaction's end.
            if (!isConflict(e) || !outermost)
                throw;
            if (run > 1)
                throw DbError(kConflictMessage, e.statement(), e.sqlState());
        }
    }
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    QSqlDatabase db = QSqlDatabase::database(actualConnection(m_connection), false);
    if (!db.isValid() || !db.isOpen())
        return;
    const QVariant handle = db.driver()->handle();
    PGconn *conn = handle.isValid() ? *static_cast<PGconn *const *>(handle.data()) : nullptr;
    // A lost session has rolled back by itself; the next statement makes a new one.
    if (conn && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE)
        PQclear(send(conn, m_connection, QStringLiteral("rollback"), QByteArrayLiteral("rollback")));
}

void Transaction::commit()
{
    m_done = true;
    PQclear(runStatement(m_connection, QStringLiteral("commit"), Retry::Commit));
}

namespace {
QString fetchText(int rows)
{
    return QStringLiteral("fetch forward %1 from tabel_rows").arg(rows);
}
// How many rows are used between two looks at what the server has sent.
constexpr int kRowsBetweenReads = 256;
} // namespace

BlockReader::BlockReader(const Statement &statement, const QString &connection, int blockRows)
    : m_connection(connection), m_blockRows(std::max(1, blockRows))
{
    PQclear(runStatement(m_connection, QStringLiteral("begin transaction read only"), Retry::ReadOnly));
    m_open = true;
    try {
        m_conn = handleOf(m_connection);
        // The whole result is read: the plan for all of it, not for its first rows.
        PQclear(runStatement(m_connection, QStringLiteral("set local cursor_tuple_fraction = 1"), Retry::Never));
        PQclear(runStatement(m_connection,
                             QStringLiteral("declare tabel_rows no scroll cursor for ")
                                 + withParameters(statement.sql, statement.params),
                             Retry::Never));
        fetch();
        for (int c = 0; c < m_current->columnCount(); ++c)
            m_fields << m_current->columnName(c);
    } catch (const DbError &) {
        // A statement refused leaves no transaction behind on the connection.
        end();
        throw;
    }
}

BlockReader::~BlockReader()
{
    end();
}

void BlockReader::end()
{
    m_current.reset();
    m_previous.reset();
    if (!m_open)
        return;
    m_open = false;
    // A block asked for and not needed any more is read to its end first:
    // the connection takes the next statement only then.
    if (m_asked) {
        try {
            PQclear(takeNext());
        } catch (const DbError &) {
            // Refused or lost: the rollback below ends what is left.
        }
    }
    try {
        PQclear(runStatement(m_connection, QStringLiteral("rollback"), Retry::Never));
    } catch (const DbError &) {
        // A lost session has ended its transaction by itself.
    }
}

void BlockReader::askForNext()
{
    if (!sendWithoutWaiting(m_conn, m_connection, fetchText(m_blockRows)))
        throwLost(DbLost::NoServer, fetchText(m_blockRows), m_conn);
    m_asked = true;
}

pg_result *BlockReader::takeNext()
{
    m_asked = false;
    PGresult *result = PQgetResult(m_conn); // waits for the whole block
    for (PGresult *after; (after = PQgetResult(m_conn));)
        PQclear(after);
    if (result && !failed(result))
        return result;
    if (PQstatus(m_conn) != CONNECTION_OK) {
        PQclear(result);
        throwLost(DbLost::NoServer, fetchText(m_blockRows), m_conn);
    }
    throwServerError(m_conn, result, fetchText(m_blockRows));
}

bool BlockReader::fetch()
{
    auto block = std::make_unique<ResultRows>(m_asked ? takeNext()
                                                      : runStatement(m_connection, fetchText(m_blockRows), Retry::Never));
    if (m_current) {
        m_previousFirst = m_first;
        m_first += m_current->rowCount();
    }
    m_previous = std::move(m_current);
    m_current = std::move(block);
    if (m_current->rowCount() < m_blockRows)
        m_done = true;
    else
        askForNext(); // computed by the server while this block is used
    return m_current->rowCount() > 0;
}

bool BlockReader::hasRow(int row)
{
    while (row >= m_first + m_current->rowCount()) {
        if (m_done || !fetch())
            return false;
    }
    // Take in what the server has sent of the next block so far, so that it
    // never waits for room to send more.
    if (m_asked && (row - m_first) % kRowsBetweenReads == 0)
        PQconsumeInput(m_conn);
    return row >= (m_previous ? m_previousFirst : m_first);
}

QVariant BlockReader::value(int row, int column) const
{
    if (row >= m_first && row < m_first + m_current->rowCount())
        return m_current->value(row - m_first, column);
    if (m_previous && row >= m_previousFirst && row < m_first)
        return m_previous->value(row - m_previousFirst, column);
    return QVariant();
}

ThreadConnection::ThreadConnection(const QString &name) : m_previous(t_mainConnection)
{
    t_mainConnection = name;
}

ThreadConnection::~ThreadConnection()
{
    t_mainConnection = m_previous;
}

ResultRows::ResultRows(pg_result *result) : m_result(result) {}

ResultRows::~ResultRows()
{
    PQclear(m_result);
}

int ResultRows::rowCount() const
{
    return m_result ? PQntuples(m_result) : 0;
}

int ResultRows::columnCount() const
{
    return m_result ? PQnfields(m_result) : 0;
}

int ResultRows::affectedRows() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result)).toInt() : 0;
}

QString ResultRows::columnName(int column) const
{
    return QString::fromUtf8(PQfname(m_result, column));
}

bool ResultRows::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column);
}

QString ResultRows::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

QVariant ResultRows::value(int row, int column) const
{
    if (PQgetisnull(m_result, row, column))
        return QVariant(QMetaType::fromType<QString>());
    const char *raw = PQgetvalue(m_result, row, column);
    const int length = PQgetlength(m_result, row, column);
    // Type numbers of the server's built-in types.
    switch (PQftype(m_result, column)) {
    case 16: // bool
        return raw[0] == 't';
    case 21: // int2
    case 23: // int4
        return QByteArray::fromRawData(raw, length).toInt();
    case 20: // int8
        return QByteArray::fromRawData(raw, length).toLongLong();
    case 1082: // date
        return QDate::fromString(QString::fromLatin1(raw, length), Qt::ISODate);
    case 1114: // timestamp
        return QDateTime::fromString(QString::fromLatin1(raw, length).left(19), Qt::ISODate);
    default: // numeric and floating values stay exact decimal text
        return QString::fromUtf8(raw, length);
    }
}
