#pragma once

#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "testdb.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QThread>

#include <functional>

// Another workstation for the tests of work done at the same moment: a
// thread with a connection of its own to the test's database, doing one
// piece of work on it. What the work throws is kept in errors, as the text a
// user would read. Before it ends, the workstation hands its counts to the
// server's statistics, so TestDb::deadlocks() includes what it met. The
// thread is waited for when the workstation goes, so a test that stops early
// does not leave it running (a wait for a lock ends with the session's
// lock_timeout).
class Workstation : public QThread
{
public:
    Workstation(const TestDb &db, QString name, std::function<void(const QString &connection)> work)
        : m_db(db), m_name(std::move(name)), m_work(std::move(work))
    {
    }
    ~Workstation() override { wait(); }

    QStringList errors;

protected:
    void run() override
    {
        if (!Connection::open(m_name, Connection::connectionString(m_db.name(), TestDb::socketDir()))) {
            errors << QStringLiteral("no connection");
            return;
        }
        try {
            m_work(m_name);
        } catch (const UserError &e) {
            errors << e.message();
        } catch (const DbError &e) {
            errors << e.message();
        } catch (const std::exception &e) {
            errors << QString::fromUtf8(e.what());
        }
        try {
            selectValue(QStringLiteral("select pg_stat_force_next_flush()"), m_name);
        } catch (const DbError &e) {
            errors << e.message();
        }
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    const TestDb &m_db;
    QString m_name;
    std::function<void(const QString &)> m_work;
};
