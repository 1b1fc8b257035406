#pragma once

#include <QString>
#include <stdexcept>

// A statement the server refused, or a connection that failed. Carries the
// server's text and the statement so that the error display can show both.
class DbError : public std::runtime_error
{
public:
    DbError(const QString &message, const QString &statement = {}, const QString &sqlState = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement), m_sqlState(sqlState)
    {
    }

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    // The server's five-character error code ("55P03" for a lock wait that
    // ran out); empty when the error did not come from the server.
    QString sqlState() const { return m_sqlState; }

private:
    QString m_message;
    QString m_statement;
    QString m_sqlState;
};

// The server's error code of a lost connection; the texts say what became
// of the user's action.
inline constexpr const char *kConnectionLostState = "08006";
enum class DbLost {
    NoServer,      // no connection could be made
    NotSaved,      // cut off inside a transaction: nothing of it was kept
    MaybeNotSaved, // a single write or a commit cut off: it may have been done
};
inline bool isConnectionLost(const DbError &e) { return e.sqlState() == QLatin1String(kConnectionLostState); }

// The server cancelled a transaction to let another workstation's through:
// a serialization failure (40001) or a deadlock (40P01). The same work run
// again from its start usually goes through (Transaction::run).
inline bool isConflict(const DbError &e)
{
    return e.sqlState() == QLatin1String("40001") || e.sqlState() == QLatin1String("40P01");
}
inline const QString kConflictMessage = QStringLiteral(
    "Другая рабочая станция в это же время изменяла те же данные. Ничего не сохранено, попробуйте ещё раз.");

// Bad input found by the program itself before anything is written. Shown to
// the user in a plain Russian sentence.
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
