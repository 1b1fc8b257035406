#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "buildconfig.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>

#include <pwd.h>
#include <unistd.h>

namespace Connection {
namespace {

// Quoted for the client library's connection options.
QString optionValue(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

Account startupAccount()
{
    // Opens nothing but accounts_dep.ver (db/roles.sql).
    return {QStringLiteral("tabel_start"), QStringLiteral("tabel-start")};
}

QString workstationName()
{
    QString user;
    if (const passwd *pw = getpwuid(geteuid()))
        user = QString::fromLocal8Bit(pw->pw_name);
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    // The server keeps 63 bytes of printable ASCII.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    QString name = QString::fromLocal8Bit(host) + QLatin1Char('/') + user;
    QString ascii;
    for (const QChar c : name)
        ascii += (c.unicode() >= 32 && c.unicode() < 127 && c != QLatin1Char(';')) ? c : QLatin1Char('?');
    return ascii.left(63);
}

Tls tlsSetting()
{
    Tls tls;
    QString path = qEnvironmentVariable("TABEL_CONFIG");
    if (path.isEmpty())
        path = QStringLiteral("/etc/tabel/tabel.conf");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return tls;
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        static const QStringList modes{QStringLiteral("prefer"), QStringLiteral("require"), QStringLiteral("verify-ca"),
                                       QStringLiteral("verify-full")};
        if (key == QLatin1String("sslmode") && modes.contains(value)) {
            tls.mode = value;
        } else if (key == QLatin1String("sslrootcert") && !value.isEmpty()) {
            tls.rootCertificate = value;
        } else {
            // A typo must not quietly weaken the connection.
            tls.error = QStringLiteral("Неверная строка %1 в файле настроек %2: «%3». Допустимо: sslmode = prefer, "
                                       "require, verify-ca или verify-full; sslrootcert = путь к корневому сертификату.")
                            .arg(lineNumber)
                            .arg(path, line);
            return tls;
        }
    }
    if (tls.mode.startsWith(QLatin1String("verify")) && tls.rootCertificate.isEmpty())
        tls.error = QStringLiteral("В файле настроек %1 для sslmode = %2 нужен корневой сертификат сервера: "
                                   "строка «sslrootcert = путь к файлу».")
                        .arg(path, tls.mode);
    return tls;
}

QList<Setting> sessionSettings()
{
    return {
        // Text literals are made by doubling quotes only: backslashes in them
        // are ordinary characters.
        {QStringLiteral("standard_conforming_strings"), QStringLiteral("on")},
        // Some statements send bare dates as DD.MM.YYYY.
        {QStringLiteral("datestyle"), QStringLiteral("ISO,DMY")},
        // A save waits at most this long behind another workstation that
        // writes the same worker's month, then the user is told.
        {QStringLiteral("lock_timeout"), QStringLiteral("5s")},
        // The program never waits for the user inside a transaction: one left
        // open by a frozen workstation is ended and its locks freed.
        {QStringLiteral("idle_in_transaction_session_timeout"), QStringLiteral("30s")},
        // Compiling the month's report statements takes longer than running them.
        {QStringLiteral("jit"), QStringLiteral("off")},
        // Double-precision prices and amounts as the 15 digits they hold
        // ("4291.56", not "4291.5599999999995"), so printed sums agree.
        {QStringLiteral("extra_float_digits"), QStringLiteral("0")},
        // The server notices a workstation that vanished from the network
        // and frees what its session held.
        {QStringLiteral("tcp_keepalives_idle"), QStringLiteral("30")},
        {QStringLiteral("tcp_keepalives_interval"), QStringLiteral("10")},
        {QStringLiteral("tcp_keepalives_count"), QStringLiteral("3")},
    };
}

QString connectOptions()
{
    // The settings travel in the connection's start-up message, so the
    // client library sends them again whenever it reconnects.
    QStringList options;
    for (const Setting &s : sessionSettings())
        options << QStringLiteral("-c %1=%2").arg(s.name, s.value);
    // Encrypted whenever the server offers it; the workstation's setting
    // may demand it, and a server certificate signed by the factory's root.
    const Tls tls = tlsSetting();
    QString encryption = QStringLiteral("sslmode=") + tls.mode + QLatin1Char(';');
    if (!tls.rootCertificate.isEmpty())
        encryption += QStringLiteral("sslrootcert=") + optionValue(tls.rootCertificate) + QLatin1Char(';');
    return encryption + QStringLiteral("connect_timeout=5;application_name=") + optionValue(workstationName())
        + QStringLiteral(";"
                         // The workstation notices a server that vanished from
                         // the network within a minute instead of waiting for ever.
                         "keepalives=1;keepalives_idle=30;keepalives_interval=10;keepalives_count=3;"
                         "tcp_user_timeout=60000;options='")
        + options.join(QLatin1Char(' ')) + QLatin1Char('\'');
}

QString builtInDatabase() { return QStringLiteral("kesh_erp"); }
QString builtInServer() { return QStringLiteral(TABEL_DEFAULT_SERVER); }
int port() { return 5432; }

QString connectionString(const QString &database, const QString &server, Use use)
{
    return QStringLiteral("DRIVER={PostgreSQL UNICODE};DATABASE=") + database + QStringLiteral(";SERVER=") + server
        + QStringLiteral(";PORT=5432;SSLmode=prefer;")
        + (use == Use::Reading ? QStringLiteral("ReadOnly=1;") : QStringLiteral("ReadOnly=0;"))
        + QStringLiteral("Protocol=7.4;FakeOidIndex=0;ShowOidColumn=0;RowVersioning=0;ShowSystemTables=0;"
                         "Fetch=100;UnknownSizes=0;MaxVarcharSize=255;MaxLongVarcharSize=8190;")
        + QStringLiteral("Debug=0;CommLog=0;UseDeclareFetch=0;TextAsLongVarchar=1;UnknownsAsLongVarchar=0;"
                         "BoolsAsChar=1;Parse=0;ExtraSysTablePrefixes=;LFConversion=1;UpdatableCursors=1;")
        + QStringLiteral("TrueIsMinus1=0;BI=0;ByteaAsLongVarBinary=1;UseServerSidePrepare=1;LowerCaseIdentifier=0;"
                         "D6=-101;OptionalErrors=0;XaOpt=1");
}

QString connectionStringFromArguments(const QStringList &arguments)
{
    const QString server = arguments.value(1);
    if (server.isEmpty())
        return connectionString(builtInDatabase(), builtInServer());
    return connectionString(arguments.value(0), server);
}

Target parse(const QString &cs)
{
    Target t;
    for (const QString &part : cs.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toUpper();
        if (key == QLatin1String("DATABASE"))
            t.database = part.mid(eq + 1);
        else if (key == QLatin1String("SERVER"))
            t.server = part.mid(eq + 1);
        else if (key == QLatin1String("READONLY"))
            t.use = part.mid(eq + 1).trimmed() == QLatin1String("1") ? Use::Reading : Use::Writing;
    }
    return t;
}

Servers servers(const QString &server)
{
    QStringList hosts, ports;
    for (const QString &entry : server.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString one = entry.trimmed();
        QString host = one;
        QString portText;
        if (one.startsWith(QLatin1Char('['))) {
            // [fd00::2] or [fd00::2]:5433
            const qsizetype close = one.indexOf(QLatin1Char(']'));
            host = one.mid(1, close > 0 ? close - 1 : -1);
            if (close > 0 && one.mid(close + 1).startsWith(QLatin1Char(':')))
                portText = one.mid(close + 2);
        } else if (!one.startsWith(QLatin1Char('/')) && one.count(QLatin1Char(':')) == 1) {
            // A socket folder or a bare IPv6 address keeps its colons.
            const qsizetype colon = one.indexOf(QLatin1Char(':'));
            host = one.left(colon);
            portText = one.mid(colon + 1);
        }
        bool ok = false;
        const int p = portText.toInt(&ok);
        hosts << host;
        ports << QString::number(ok && p > 0 && p < 65536 ? p : port());
    }
    return {hosts.join(QLatin1Char(',')), ports.join(QLatin1Char(','))};
}

QString serverOptions(const Servers &servers, Use use)
{
    // No server at all: the client library's own default, its port too.
    QString options = servers.ports.isEmpty() ? QString() : QStringLiteral("port=") + servers.ports + QLatin1Char(';');
    if (use == Use::Writing)
        return options + QStringLiteral("target_session_attrs=read-write");
    // A list names the primary and its standbys: reading goes to a standby
    // where one answers, and to the primary only when none does.
    return options + (servers.hosts.contains(QLatin1Char(',')) ? QStringLiteral("target_session_attrs=prefer-standby")
                                                               : QStringLiteral("target_session_attrs=any"));
}

namespace {
// The connection options of a use: a session for reading refuses writes
// from its start-up message on, so also after every reconnect.
QString optionsFor(const Servers &list, Use use)
{
    QString options = connectOptions();
    if (use == Use::Reading)
        options.replace(QLatin1String("options='"), QLatin1String("options='-c default_transaction_read_only=on "));
    return options + QLatin1Char(';') + serverOptions(list, use);
}
} // namespace

bool open(const QString &connectionName, const QString &cs, QString *error)
{
    return open(connectionName, cs, Account{}, error);
}

bool open(const QString &connectionName, const QString &cs, const Account &account, QString *error)
{
    const Target target = parse(cs);
    const Tls tls = tlsSetting();
    if (!tls.error.isEmpty()) {
        if (error)
            *error = tls.error;
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                                 : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.close();
        db.setDatabaseName(target.database);
        const Servers list = servers(target.server);
        db.setHostName(list.hosts);
        db.setPort(-1); // each server's port is among the options
        db.setUserName(account.user);
        db.setPassword(account.password);
        db.setConnectOptions(optionsFor(list, target.use));
        if (!db.open()) {
            // The client library's reason, in Russian, with its own words
            // for a technician.
            if (error) {
                const QSqlError e = db.lastError();
                *error = connectionFailureText(e.databaseText().isEmpty() ? e.text() : e.databaseText());
            }
            return false;
        }
    }
    return true;
}

bool openMainConnection(const QString &database, const QString &server, QString *error)
{
    return open(QString::fromLatin1(kMainConnection), connectionString(database, server), error);
}

bool openReadingConnection(const QString &database, const QString &server, QString *error)
{
    return open(QString::fromLatin1(kMainConnection), connectionString(database, server, Use::Reading), error);
}

bool openCopy(const QString &name, QString *error)
{
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(QString::fromLatin1(kMainConnection), name);
        if (db.open())
            return true;
        if (error) {
            const QSqlError e = db.lastError();
            *error = connectionFailureText(e.databaseText().isEmpty() ? e.text() : e.databaseText());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return false;
}

void closeCopy(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace Connection
