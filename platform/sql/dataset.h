#pragma once

#include "scopeguard.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

struct pg_result;
struct pg_conn;

// The rows of one statement as the server sent them: kept as they are and
// turned into values only when a value is asked for.
class ResultRows
{
public:
    explicit ResultRows(pg_result *result = nullptr);
    ~ResultRows();
    ResultRows(const ResultRows &) = delete;
    ResultRows &operator=(const ResultRows &) = delete;

    int rowCount() const;
    int columnCount() const;
    int affectedRows() const; // of an insert, update or delete
    QString columnName(int column) const;
    // Integers as int or qlonglong, dates as QDate, timestamps as QDateTime,
    // booleans as bool, numeric and floating columns as exact decimal text,
    // everything else as text; NULL as a null QVariant.
    QVariant value(int row, int column) const;
    QString text(int row, int column) const;
    bool isNull(int row, int column) const;

private:
    pg_result *m_result;
};

// The name of the program's one database connection.
inline constexpr const char *kMainConnection = "ADO_DB";

// While one lives, what the calling thread runs on the program's connection
// (kMainConnection) runs on the thread's own connection `name` instead: a
// batch that writes several files side by side gives each worker thread a
// connection of its own, and the code it runs stays as it is. Qt's
// connections belong to the thread that opened them.
class ThreadConnection
{
public:
    explicit ThreadConnection(const QString &name);
    ~ThreadConnection();
    ThreadConnection(const ThreadConnection &) = delete;
    ThreadConnection &operator=(const ThreadConnection &) = delete;

private:
    QString m_previous;
};

// A statement's text with the values of its :parameters, made where the
// statement is known and run where it is needed: by a Dataset or a Command
// (setStatement) or by selectValue. Values go in as parameters, never into
// the text.
struct Statement {
    QString sql;
    QHash<QString, QVariant> params; // by name, without the colon
};

// The rows of a statement read a block at a time through a cursor of the
// server, for a reader that goes through them once from the first (a report
// written to a file): memory holds two blocks, not the whole result. The
// rows come from one snapshot, in a read-only transaction of their own on
// the connection, which ends with the reader. Values as a Dataset gives
// them. Throws DbError.
//
// While the reader's rows are being used the server already computes and
// sends the next block: the program and the server work at the same time,
// and a statement that sends its first rows early is read in little more
// than the time of the slower of the two.
class BlockReader
{
public:
    BlockReader(const Statement &statement, const QString &connection = QString::fromLatin1(kMainConnection),
                int blockRows = 20000);
    ~BlockReader();
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;

    QStringList fieldNames() const { return m_fields; }
    // Whether row `row` (0-based) exists; reads the next block when the
    // row lies past the current one. Rows before the previous block are gone.
    bool hasRow(int row);
    QVariant value(int row, int column) const;

private:
    bool fetch();
    void askForNext();
    void end();
    pg_result *takeNext();

    QString m_connection;
    pg_conn *m_conn = nullptr;
    int m_blockRows;
    bool m_asked = false;    // the next block is asked for and not yet taken
    QStringList m_fields;
    std::unique_ptr<ResultRows> m_current, m_previous;
    int m_first = 0;         // row number of the current block's first row
    int m_previousFirst = 0;
    bool m_done = false;     // the last block has been read
    bool m_open = false;     // the transaction is open
};

// A query that reads every row of its result when it is opened (a static
// cursor) and then serves them from memory: a current row with a 1-based
// record number, locate by field value and a client-side filter over the rows
// already read. SQL text may carry named parameters (:name); every name used in
// the text must have a value before open(), or open() fails.
//
// Numeric and floating columns come back as exact decimal strings
// ("12.3400"), so money is never rounded on the way in.
class Dataset : public QObject
{
    Q_OBJECT
public:
    explicit Dataset(QObject *parent = nullptr);
    Dataset(const QString &sql, QObject *parent = nullptr);

    // Which connection to run on (the program's own by default).
    void setConnectionName(const QString &name) { m_connection = name; }
    QString connectionName() const { return m_connection; }

    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void clearSql() { setSql(QString()); }
    void addSql(const QString &line);

    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name.toLower()); }
    // The statement's text, and its values in place of every parameter
    // value set before.
    void setStatement(const Statement &statement);
    // The statement with the values set so far (for a BlockReader).
    Statement statement() const { return {m_sql, m_params}; }

    void open();   // throws DbError
    void close();
    void reopen() { refresh(); }
    // Reads the rows again and only then replaces the old ones: when the
    // read fails (the server unreachable), the list still shows what it had.
    // Throws DbError.
    void refresh();
    bool isOpen() const { return m_open; }

    // Rows as the filter lets them through.
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.isEmpty(); }
    int recNo() const { return m_current + 1; } // 0 when empty or closed
    void setRecNo(int recNo);                   // clamped to the rows there are
    void first() { setRecNo(1); }
    void last() { setRecNo(recordCount()); }
    void next();
    void prior();
    bool isFirst() const { return m_current <= 0; }
    bool isLast() const { return m_current >= recordCount() - 1; }

    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString &field) const; // -1 when absent; case-insensitive
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }

    // Values of the current row; an invalid QVariant when there is none.
    QVariant value(const QString &field) const;
    QString text(const QString &field) const { return value(field).toString(); }
    int intValue(const QString &field) const { return value(field).toInt(); }
    double doubleValue(const QString &field) const { return value(field).toDouble(); }
    bool isNull(const QString &field) const;

    // Values of a row by its 0-based place among the visible rows.
    QVariant valueAt(int row, int column) const;
    QVariant valueAt(int row, const QString &field) const;

    // Moves to the first visible row whose field equals the value (compared as
    // text, numbers by value); false and no move when there is none.
    bool locate(const QString &field, const QVariant &value);

    // Client-side filter: conditions "field like 'pattern'" ('%' or '*' any
    // text, case-insensitive), "field = value", "field <> value", joined by
    // "and". Quotes inside a pattern are doubled, as in SQL.
    void setFilter(const QString &filter);
    QString filter() const { return m_filter; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    // "field like '<text>%'" with the text's quotes doubled.
    static QString likeFilter(const QString &field, const QString &pattern);

    // Client-side order of the rows read, kept over filters and re-reads:
    // by a field (numbers by value, dates by date, text as a Russian
    // dictionary orders it, empty values first), or, with an empty field,
    // the order the server sent. The current row stays current.
    void setSort(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    QString sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

Q_SIGNALS:
    void rowsReset();             // opened, closed or filtered
    void currentChanged(int recNo);

private:
    struct Condition {
        int column = -1;
        enum Kind { Like, Equal, NotEqual } kind = Equal;
        QString value;
    };

    void applyFilter();
    void sortVisible();
    bool matches(int row, const QVector<Condition> &conds) const;
    QVector<Condition> parseFilter() const;

    QString m_connection = QString::fromLatin1(kMainConnection);
    QString m_sql;
    QHash<QString, QVariant> m_params;
    bool m_open = false;
    QStringList m_fields;
    std::shared_ptr<const ResultRows> m_rows;
    int rowTotal() const { return m_rows ? m_rows->rowCount() : 0; }
    QVector<int> m_visible;
    int m_current = -1;
    QString m_filter;
    bool m_filtered = false;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// Closes the dataset when the scope ends, however it ends: for work that
// opens a query of its own and must not leave it open.
[[nodiscard]] inline auto closeAtExit(Dataset &dataset)
{
    return ScopeGuard([&dataset] { dataset.close(); });
}

// Puts the dataset back on the row it is on now when the scope ends,
// however it ends: for work that walks the rows of a list the user sees.
[[nodiscard]] inline auto keepRowAtExit(Dataset &dataset)
{
    return ScopeGuard([&dataset, recNo = dataset.recNo()] { dataset.setRecNo(recNo); });
}

// A statement that returns no rows; the same parameters as Dataset.
class Command
{
public:
    explicit Command(const QString &sql = {}) : m_sql(sql) {}
    explicit Command(const Statement &statement) { setStatement(statement); }

    void setConnectionName(const QString &name) { m_connection = name; }
    void setSql(const QString &sql) { m_sql = sql; }
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value) { m_params.insert(name.toLower(), value); }
    // As Dataset::setStatement.
    void setStatement(const Statement &statement);

    // Runs the statement; the number of rows it touched. Throws DbError.
    int execute();

private:
    QString m_connection = QString::fromLatin1(kMainConnection);
    QString m_sql;
    QHash<QString, QVariant> m_params;
};

// Sees every statement the program sends to a server, as it is sent (a
// statement sent again after a reconnect is seen again), with the name of
// the connection it goes to: benchmarks count a save's round trips or keep a
// month-end's statements to replay them. Called on the sending thread, so a
// watcher of work done side by side guards its own state. Set before the
// work starts; none (an empty function) by default.
using StatementWatcher = std::function<void(const QString &connection, const QString &sql)>;
void watchStatements(StatementWatcher watcher);

// Runs one statement on a connection and hands back the first column of its
// first row (invalid when no row). Throws DbError.
QVariant selectValue(const QString &sql, const QString &connection = QString::fromLatin1(kMainConnection));
QVariant selectValue(const Statement &statement, const QString &connection = QString::fromLatin1(kMainConnection));

// The names of the :parameters of a statement, in order of first use, outside
// quoted text, comments and "::" casts.
QStringList parameterNames(const QString &sql);

// The statement with every :parameter replaced by its value as a literal
// (text quoted, dates in ISO form, numbers with "."). One round trip instead
// of prepare, execute and deallocate. Throws DbError for a name without a
// value: it would otherwise silently become NULL.
QString withParameters(const QString &sql, const QHash<QString, QVariant> &params);

// Work that must happen together or not at all. Rolled back when destroyed
// without commit(), so an exception between the statements undoes them.
class Transaction
{
public:
    explicit Transaction(const QString &connection = QString::fromLatin1(kMainConnection));
    ~Transaction();
    void commit();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Runs work in a transaction of its own and commits it; returns what
    // work returns. For a unit of work that can be sent again from its start
    // (a save, a delete): when the server cancels the transaction for
    // another workstation's sake (isConflict: a deadlock, a serialization
    // failure), everything is rolled back and work runs once more from its
    // start; cancelled again, it throws DbError with kConflictMessage and
    // nothing is written. Any other error rolls back and passes through as
    // it is. Inside a transaction already open on the connection, work is a
    // piece of a bigger unit: a conflict passes through to that unit.
    template<typename Work>
    static auto run(Work &&work, const QString &connection = QString::fromLatin1(kMainConnection));

private:
    static void runAgainOnConflict(const std::function<void()> &work, const QString &connection);

    QString m_connection;
    bool m_done = false;
    bool m_outermost = true; // no transaction was open on the connection before
};

template<typename Work>
auto Transaction::run(Work &&work, const QString &connection)
{
    using Result = std::invoke_result_t<Work &>;
    if constexpr (std::is_void_v<Result>) {
        runAgainOnConflict(work, connection);
    } else {
        std::optional<Result> result;
        runAgainOnConflict([&] { result.emplace(work()); }, connection);
        return std::move(*result);
    }
}
