#pragma once

#include <QString>
#include <stdexcept>

// A statement the server refused, or a connection that failed. What the user
// reads (message()) is always a Russian sentence; the server's own words,
// often English, are kept for a technician (serverText()) and shown only as
// a second line where they help.
class DbError : public std::runtime_error
{
public:
    // An error the program words itself (a lost connection, a statement
    // without a parameter's value): the message is shown as it is.
    DbError(const QString &message, const QString &statement = {}, const QString &sqlState = {})
        : DbError(message, statement, sqlState, QString())
    {
    }

    // An error the server reported: its code, its primary message and the
    // statement. The message becomes the Russian sentence of the code
    // (serverErrorText). `ownWords`: the text was raised by the database's
    // own functions or triggers, written for the user.
    static DbError fromServer(const QString &sqlState, const QString &serverText, const QString &statement = {},
                              bool ownWords = false);

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    // The server's five-character error code ("55P03" for a lock wait that
    // ran out); empty when the error did not come from the server.
    QString sqlState() const { return m_sqlState; }
    // The server's own words; empty for the program's own errors.
    QString serverText() const { return m_serverText; }

private:
    DbError(const QString &message, const QString &statement, const QString &sqlState, const QString &serverText)
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement), m_sqlState(sqlState),
          m_serverText(serverText)
    {
    }

    QString m_message;
    QString m_statement;
    QString m_sqlState;
    QString m_serverText;
};

// What the user reads of a server error: the Russian sentence of its code
// (a specific code, else its class, else a general sentence) and, where the
// server's words help a technician, a second line
// "Подробности для администратора: <server text> (код <code>)"
// (Msg::withDetailLine).
// `ownWords` as in DbError::fromServer: a plainly Russian text the
// database's own code raised is the sentence itself.
QString serverErrorText(const QString &sqlState, const QString &serverText, bool ownWords = false);

// The Russian reason of a connection that could not be made, from the client
// library's message (its English texts are recognised: no such host, refused,
// no socket, timeout, wrong password, no such database, too many clients, …),
// with the message itself as the detail line.
QString connectionFailureText(const QString &clientMessage);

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
// The change touched a closed month (raised by the database with a sentence
// naming the month).
inline bool isClosedMonth(const DbError &e)
{
    return e.sqlState() == QLatin1String("TB001");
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

// The sentence for a field that keeps whole numbers but got something else
// ("1,5", "2.5", "12 шт"): the typed text is named, nothing is guessed from
// it (a dropped comma would turn 1,5 hours into 15).
QString notWholeNumberMessage(const QString &field, const QString &typed);
