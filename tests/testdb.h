#pragma once

#include <QString>
#include <QVariant>

// A database of its own for one test program, made from the template that
// the test fixture loads with the schema (and nothing else). The program's
// connection (kMainConnection) is opened on it exactly as the program opens
// it from its two command-line arguments. A server out of reach ends the
// test program within seconds, with the reason (the environment variable
// TABEL_TEST_SOCKET_DIR puts the shared cluster's socket elsewhere).
class TestDb
{
public:
    // Drops a leftover database of the same name, creates it from the
    // template and opens the main connection on it.
    explicit TestDb(const QString &name);
    ~TestDb();

    QString name() const { return m_name; }
    static QString socketDir(); // the private cluster's socket directory

    // For a test that stops and starts its server: a private cluster of its
    // own in `dir` (started, with the template loaded), used by every TestDb
    // made afterwards. stopServer() and startServer() act on it.
    static void useOwnCluster(const QString &dir);
    static void stopServer();
    static void startServer();

    // Opens another connection to the same database (for concurrency tests).
    QString openExtraConnection(const QString &connectionName) const;

    // Runs a statement as the cluster's superuser on its maintenance
    // database (settings of this test's database: `alter database … set …`).
    void execAsSuperuser(const QString &sql) const;

    // Runs statements (several separated by ';' allowed); fails the test on
    // error. Without a connection they run as the tables' owner: on the
    // program's connection while it is the owner's, on the test's own once
    // the program has logged in as another account.
    void exec(const QString &sql, const QString &connection = {}) const;
    // First column of the first row, or an invalid QVariant (the owner's
    // connection unless another is named).
    QVariant value(const QString &sql, const QString &connection = {}) const;

    // Advisory locks in this test's database (other test programs share the
    // cluster) that meet the condition on pg_locks ("granted", "not granted",
    // "granted and mode='ExclusiveLock'").
    int advisoryLocks(const QString &condition) const;

    // Deadlocks the server has broken in this database so far, as far as
    // the sessions have reported them (a Workstation reports before it ends).
    qint64 deadlocks() const;

private:
    QString m_name;
};
