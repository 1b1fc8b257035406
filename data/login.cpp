/*
 * Checks a typed word by logging in with it on a separate probe connection, asking the server
 * which of the program's groups that account belongs to, and only then logging kMainConnection in
 * as the same account. Every path that ends before that last step closes the probe connection
 * first. When no candidate account is accepted, serverAnswers decides whether the word was wrong
 * or the server was lost.
 */
#include "login.h"
#include "dataset.h"
#include "dberror.h"

#include <QSqlDatabase>

namespace Login {
namespace {

// Every candidate is tried under this one connection name, and Connection::open closes the
// previous attempt before reconnecting.
const char kProbe[] = "tabel_login_probe";

struct Group {
    const char *name;
    Role role;
};
// In the order a member of several takes its role.
constexpr Group kGroups[] = {{"tabel_full", Role::FullAccess},
                             {"tabel_payroll", Role::PayrollOffice},
                             {"tabel_master", Role::Master},
                             {"tabel_store", Role::Storekeeper}};

// Whether the server still answers the program (as the account it is
// logged in as): then a refused password is a wrong word, not a lost server.
bool serverAnswers()
{
    try {
        // Any database error, whatever its cause, counts as the server not answering.
        return selectValue(QStringLiteral("select 1")).toInt() == 1;
    } catch (const DbError &) {
        return false;
    }
}

} // namespace

QStringList sharedLoginRoles()
{
    return {QStringLiteral("tabel_word_full1"), QStringLiteral("tabel_word_full2"), QStringLiteral("tabel_word_payroll"),
            QStringLiteral("tabel_word_master"), QStringLiteral("tabel_word_store")};
}

Role roleOfGroup(const QString &group)
{
    for (const Group &g : kGroups)
        if (group == QLatin1String(g.name))
            return g.role;
    return Role::None;
}

Role roleOfSession(const QString &connection)
{
    // The numbers in the values list rank the groups in kGroups order, so a member of several
    // groups gets the lowest-numbered one. The join drops any group name that has no role on the
    // server.
    const QVariant group = selectValue(
        QStringLiteral("select g.name from (values ('tabel_full', 1), ('tabel_payroll', 2), ('tabel_master', 3), "
                       "('tabel_store', 4)) g(name, n) join pg_roles r on r.rolname = g.name "
                       "where pg_has_role(current_user, r.oid, 'MEMBER') order by g.n limit 1"),
        connection);
    return roleOfGroup(group.toString());
}

Outcome logIn(const QString &connectionString, const QString &user, const QString &word)
{
    Outcome outcome;
    QList<Connection::Account> candidates;
    // Given a user name, only that account is tried; otherwise the shared roles are tried in order
    // and the first to accept wins. For example, the payroll word is refused by full1 and full2,
    // then opens tabel_word_payroll.
    if (!user.isEmpty())
        candidates.append({user, word});
    else
        for (const QString &role : sharedLoginRoles())
            candidates.append({role, word});

    const QString probe = QString::fromLatin1(kProbe);
    QString lastError;
    bool accepted = false;
    // An empty word is no password: the client library would take one from
    // the environment instead.
    if (!word.isEmpty()) {
        for (const Connection::Account &account : candidates) {
            if (Connection::open(probe, connectionString, account, &lastError)) {
                outcome.account = account;
                accepted = true;
                break;
            }
        }
    }
    if (!accepted) {
        QSqlDatabase::database(probe, false).close();
        // An empty word never reaches the server, so it always ends as Refused; lastError holds
        // only the last candidate's reason.
        if (!word.isEmpty() && !serverAnswers()) {
            outcome.kind = Outcome::Failed;
            outcome.message = lastError;
            return outcome;
        }
        outcome.message = QStringLiteral("Введены неверные данные.");
        return outcome;
    }

    try {
        // The question goes over the probe connection, logged in as the accepted account.
        outcome.role = roleOfSession(probe);
    } catch (const DbError &e) {
        QSqlDatabase::database(probe, false).close();
        outcome.kind = Outcome::Failed;
        outcome.message = e.message();
        return outcome;
    }
    QSqlDatabase::database(probe, false).close();
    // Kind stays at its default, Refused.
    if (outcome.role == Role::None) {
        outcome.message = QStringLiteral("Пользователь «%1» не входит ни в одну группу программы: "
                                         "администратору базы нужно включить его в tabel_full, tabel_payroll, "
                                         "tabel_master или tabel_store.")
                              .arg(outcome.account.user);
        return outcome;
    }
    QString error;
    // kMainConnection is first touched here, with the account the probe accepted.
    if (!Connection::open(QString::fromLatin1(kMainConnection), connectionString, outcome.account, &error)) {
        outcome.kind = Outcome::Failed;
        outcome.message = error;
        return outcome;
    }
    outcome.kind = Outcome::Accepted;
    return outcome;
}

} // namespace Login
