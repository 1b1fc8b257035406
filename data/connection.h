#pragma once

#include <QString>
#include <QList>
#include <QStringList>

// The program's connection: built from its two command-line arguments (the
// database name and the server address) or the built-in settings, in the
// form of an ODBC connection string, which other tools of the factory read
// too, then mapped onto the PostgreSQL client.
namespace Connection {

// A setting of the server's that every session of the program has,
// from its start and again after a reconnect.
struct Setting {
    QString name;
    QString value;
};
QList<Setting> sessionSettings();

// The client library's options of the connection, the session settings
// among them.
QString connectOptions();

// The fixed parts of the connection.
QString builtInDatabase();   // "kesh_erp"
QString builtInServer();     // chosen when the program is built
int port();                  // 5432

// How a connection is used. A connection for reading (exports and printed
// reports) may go to a standby server, and its sessions refuse every write;
// its string carries "ReadOnly=1".
enum class Use { Writing, Reading };

// The whole connection string for a database on a server.
QString connectionString(const QString &database, const QString &server, Use use = Use::Writing);

// The string the program uses for its command-line arguments (without the
// program name): both only when the second is present and not empty.
QString connectionStringFromArguments(const QStringList &arguments);

// The DATABASE= and SERVER= values of a connection string.
struct Target {
    QString database;
    QString server;
    Use use = Use::Writing;
};
Target parse(const QString &connectionString);

// The database account a connection logs in with. An empty user or
// password is the PostgreSQL client's usual choice: PGUSER (else the
// operating-system user), PGPASSWORD, else the password file ~/.pgpass.
struct Account {
    QString user;
    QString password;
};

// The account of the program before the login: it may only read and write
// the version row (the build check at start-up).
Account startupAccount();

// How the workstation names itself to the server (application_name): its
// host name and operating-system user, as the change history shows them.
QString workstationName();

// The encryption the connection asks for, from the workstation's setting
// file (TABEL_CONFIG, else /etc/tabel/tabel.conf; lines "sslmode = require",
// "sslrootcert = /path/root.crt"): "prefer" without one. `error` is a
// Russian sentence when the file asks for something the program does not
// know; the connection is then not made.
struct Tls {
    QString mode = QStringLiteral("prefer");
    QString rootCertificate;
    QString error;
};
Tls tlsSetting();

// The servers of a server address: one server, or several separated by
// commas ("db1,db2"), each a host name, an IPv4 address, an IPv6 address in
// brackets or the folder of a Unix socket, with ":port" after it where the
// port is not 5432 ("db1:5433,[fd00::2]:5433"). The client library tries
// them in order and keeps the first that suits the connection's use: for
// writing the one that accepts writes (the primary), for reading a standby
// where there is one.
struct Servers {
    QString hosts; // "db1,db2"
    QString ports; // "5432,5433"
};
Servers servers(const QString &server);

// The client library's options that choose among the servers.
QString serverOptions(const Servers &servers, Use use);

// Opens a connection under the given name (kMainConnection for the
// program's own). A server that is a folder is taken as the directory of
// the server's Unix socket. False with the reason on failure: a Russian
// sentence, and the client library's own words on a second line.
// The account is the environment's (Account{}) unless one is given.
bool open(const QString &connectionName, const QString &connectionString, QString *error = nullptr);
bool open(const QString &connectionName, const QString &connectionString, const Account &account,
          QString *error = nullptr);

// The program's own connection to a database on a server, with the
// environment's account (batch commands, tests, benchmarks).
bool openMainConnection(const QString &database, const QString &server, QString *error = nullptr);

// The program's own connection for reading only (exports, printed reports):
// it may be a standby, and a write on it is refused by the server.
bool openReadingConnection(const QString &database, const QString &server, QString *error = nullptr);

// Another connection like the program's own (its database, server, account,
// password and options), opened under `name` in the calling thread, which
// alone may use it: for work done side by side on other threads. False with
// the reason, as open() gives it.
bool openCopy(const QString &name, QString *error = nullptr);
// Closes and forgets a connection openCopy() made, in the same thread.
void closeCopy(const QString &name);

} // namespace Connection

// Shorthand used by the batch reports.
inline bool openMainConnection(const QString &database, const QString &server, QString *error)
{
    return Connection::openMainConnection(database, server, error);
}
