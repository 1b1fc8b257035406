#include "testdb.h"
#include "connection.h"
#include "dataset.h"

#include <QHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

const QString kAdmin = QStringLiteral("tabel_test_admin");
// The tests' own connection as the owner of the tables: fixtures and checks
// go through it, whatever account the program's connection has logged in as.
const QString kOwner = QStringLiteral("tabel_test_owner");

// The tests' programs connect as the owner sys, as the payroll office's
// administrator runs the batch commands: the account the usual way of
// PostgreSQL clients, unless the environment names another.
// Where a fixture or check runs when the test names no connection: the
// program's own while it is the environment's account (the owner, as
// TestDb opened it), so temporary tables and session settings are shared;
// the owner's own once the program has logged in as another account (its
// start-up account, a login word's role).
QString ownerConnection()
{
    const QString main = QString::fromLatin1(kMainConnection);
    if (QSqlDatabase::contains(main) && QSqlDatabase::database(main, false).userName().isEmpty())
        return main;
    return kOwner;
}

[[maybe_unused]] const bool g_ownerAccount = [] {
    if (qEnvironmentVariableIsEmpty("PGUSER")) {
        qputenv("PGUSER", "sys");
        qputenv("PGPASSWORD", "pelvuxa");
    }
    return true;
}();
QString g_cluster = QStringLiteral(TABEL_TEST_CLUSTER);

// A test program whose server is not running, or does not answer, fails
// within these seconds with the reason instead of hanging until its
// time-out.
constexpr int kConnectSeconds = 5;

void runClusterScript(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(TABEL_CLUSTER_SCRIPT)} + arguments);
    if (!p.waitForFinished(180000) || p.exitCode() != 0)
        qFatal("cluster.sh %s failed", qPrintable(arguments.join(QLatin1Char(' '))));
}

QSqlDatabase admin()
{
    if (QSqlDatabase::contains(kAdmin))
        return QSqlDatabase::database(kAdmin);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kAdmin);
    db.setHostName(TestDb::socketDir());
    db.setPort(5432);
    db.setUserName(QStringLiteral("postgres"));
    db.setDatabaseName(QStringLiteral("postgres"));
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(kConnectSeconds));
    if (!db.open())
        qFatal("cannot reach the test cluster at %s within %d s (is the db_start fixture run?): %s",
               qPrintable(TestDb::socketDir()), kConnectSeconds, qPrintable(db.lastError().text()));
    return db;
}

void adminExec(const QString &sql)
{
    QSqlQuery q(admin());
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

} // namespace

QString TestDb::socketDir()
{
    static QHash<QString, QString> dirs;
    QString &dir = dirs[g_cluster];
    // The shared cluster's server may be given elsewhere (a test of these
    // helpers points it at a server that does not answer).
    if (dir.isEmpty() && g_cluster == QLatin1String(TABEL_TEST_CLUSTER))
        dir = qEnvironmentVariable("TABEL_TEST_SOCKET_DIR");
    if (dir.isEmpty()) {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(TABEL_CLUSTER_SCRIPT), QStringLiteral("sockdir"), g_cluster});
        p.waitForFinished();
        dir = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        if (dir.isEmpty())
            qFatal("no socket directory for the test cluster");
    }
    return dir;
}

void TestDb::useOwnCluster(const QString &dir)
{
    if (QSqlDatabase::contains(kAdmin))
        QSqlDatabase::removeDatabase(kAdmin);
    g_cluster = dir;
    runClusterScript({QStringLiteral("start"), dir});
    runClusterScript({QStringLiteral("template"), dir});
}

void TestDb::stopServer()
{
    runClusterScript({QStringLiteral("stop"), g_cluster});
}

void TestDb::startServer()
{
    runClusterScript({QStringLiteral("start"), g_cluster});
    // The tests' own connection as the owner comes back with the server.
    if (QSqlDatabase::contains(kOwner)) {
        QSqlDatabase owner = QSqlDatabase::database(kOwner, false);
        owner.close();
        if (!owner.open())
            qFatal("cannot open the test database again: %s", qPrintable(owner.lastError().text()));
    }
}

TestDb::TestDb(const QString &name) : m_name(QStringLiteral("t_") + name.toLower())
{
    adminExec(QStringLiteral("drop database if exists %1 with (force)").arg(m_name));
    adminExec(QStringLiteral("create database %1 template tabel_template owner sys").arg(m_name));
    QString error;
    if (!Connection::openMainConnection(m_name, socketDir(), &error))
        qFatal("cannot open the test database: %s", qPrintable(error));
    if (!Connection::open(kOwner, Connection::connectionString(m_name, socketDir()), &error))
        qFatal("cannot open the test database: %s", qPrintable(error));
}

TestDb::~TestDb()
{
    for (const QString &c : QSqlDatabase::connectionNames())
        if (c != kAdmin)
            QSqlDatabase::database(c, false).close();
}

void TestDb::execAsSuperuser(const QString &sql) const
{
    adminExec(sql);
}

QString TestDb::openExtraConnection(const QString &connectionName) const
{
    QString error;
    if (!Connection::open(connectionName, Connection::connectionString(m_name, socketDir()), &error))
        qFatal("cannot open another connection: %s", qPrintable(error));
    return connectionName;
}

void TestDb::exec(const QString &sql, const QString &connection) const
{
    QSqlQuery q(QSqlDatabase::database(connection.isEmpty() ? ownerConnection() : connection));
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QVariant TestDb::value(const QString &sql, const QString &connection) const
{
    return selectValue(sql, connection.isEmpty() ? ownerConnection() : connection);
}

qint64 TestDb::deadlocks() const
{
    exec(QStringLiteral("select pg_stat_clear_snapshot()"));
    return value(QStringLiteral("select deadlocks from pg_stat_database where datname=current_database()")).toLongLong();
}

int TestDb::advisoryLocks(const QString &condition) const
{
    return value(QStringLiteral("select count(*) from pg_locks where locktype='advisory' and database=(select oid from "
                                "pg_database where datname=current_database()) and (%1)")
                     .arg(condition))
        .toInt();
}
