#pragma once

#include "connection.h"
#include "role.h"

#include <QString>

// The login: the word typed is a password, and the database decides whom it
// opens. The program holds none of the words; the shared words are the
// passwords of five login roles (db/roles.sql), a personal account is a
// login role of its own. Either belongs to one of the program's four groups,
// which make its role.
namespace Login {

// The login roles whose passwords are the shared words, in the order tried.
QStringList sharedLoginRoles();

// The role of a group of the program ("tabel_full", …), None for another.
Role roleOfGroup(const QString &group);

// The program's role of the account a connection is logged in as: its
// first group of full access, payroll office, master, storekeeper; None when
// it belongs to none.
Role roleOfSession(const QString &connection);

struct Outcome {
    enum Kind { Accepted, Refused, Failed } kind = Refused;
    Role role = Role::None;
    Connection::Account account;
    QString message; // Russian, for Refused and Failed
};

// Tries the word as the password of `user` or, with no user, of each shared
// login role in turn, on the database and server of the connection string.
// Accepted: kMainConnection is logged in as that account from now on.
// Refused: no account took the word (the login window's "Введены неверные
// данные."), or the account is in no group of the program. Failed: the
// server could not be asked (the reason in Russian); kMainConnection is
// then as it was.
Outcome logIn(const QString &connectionString, const QString &user, const QString &word);

} // namespace Login
