// How a server address becomes the client library's hosts and ports, and
// which server each use of a connection asks for.
#include "connection.h"

#include <QTest>

class TestServerList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Hosts and ports are comma-joined lists matched by position; a host without a usable port
    // gets 5432, whether it has none, a non-numeric one or one above 65535; brackets are stripped
    // from IPv6 hosts; a bare IPv6 address is not split at its colons; and a socket folder stays a
    // single host.
    void servers_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("hosts");
        QTest::addColumn<QString>("ports");
        QTest::newRow("one host") << "db1" << "db1" << "5432";
        QTest::newRow("primary and standby") << "db1,db2" << "db1,db2" << "5432,5432";
        QTest::newRow("spaces after commas") << "db1, db2" << "db1,db2" << "5432,5432";
        QTest::newRow("own ports") << "10.0.0.5:5433,db2" << "10.0.0.5,db2" << "5433,5432";
        QTest::newRow("IPv6 in brackets") << "[fd00::2]:5433,[fd00::3]" << "fd00::2,fd00::3" << "5433,5432";
        QTest::newRow("bare IPv6") << "fd00::2" << "fd00::2" << "5432";
        QTest::newRow("socket folder") << "/tmp/tabel-0123456789" << "/tmp/tabel-0123456789" << "5432";
        QTest::newRow("not a port") << "db1:x" << "db1" << "5432";
        QTest::newRow("port out of range") << "db1:70000" << "db1" << "5432";
        // An empty server gives empty hosts and ports.
        QTest::newRow("built-in default") << "" << "" << "";
    }
    void servers()
    {
        QFETCH(QString, server);
        QFETCH(QString, hosts);
        QFETCH(QString, ports);
        const Connection::Servers s = Connection::servers(server);
        QCOMPARE(s.hosts, hosts);
        QCOMPARE(s.ports, ports);
    }

    void uses()
    {
        using Connection::Use;
        const Connection::Servers two = Connection::servers(QStringLiteral("db1,db2:5433"));
        // With several hosts, writing asks for read-write and reading prefers a standby.
        QCOMPARE(Connection::serverOptions(two, Use::Writing), QStringLiteral("port=5432,5433;target_session_attrs=read-write"));
        QCOMPARE(Connection::serverOptions(two, Use::Reading), QStringLiteral("port=5432,5433;target_session_attrs=prefer-standby"));
        const Connection::Servers one = Connection::servers(QStringLiteral("db2"));
        // A single host reads from any server.
        QCOMPARE(Connection::serverOptions(one, Use::Reading), QStringLiteral("port=5432;target_session_attrs=any"));
        // No server: nothing that would swallow the next option.
        QCOMPARE(Connection::serverOptions(Connection::servers(QString()), Use::Writing),
                 QStringLiteral("target_session_attrs=read-write"));
        // The use travels in the connection string.
        QCOMPARE(Connection::parse(Connection::connectionString(QStringLiteral("kesh_erp"), QStringLiteral("db1,db2"),
                                                                Use::Reading)).use,
                 Use::Reading);
        // Without an explicit use the connection string carries Writing, and parsing gives the
        // server list back unchanged.
        const Connection::Target t =
            Connection::parse(Connection::connectionString(QStringLiteral("kesh_erp"), QStringLiteral("db1,db2")));
        QCOMPARE(t.use, Use::Writing);
        QCOMPARE(t.server, QStringLiteral("db1,db2"));
    }
};

QTEST_MAIN(TestServerList)
#include "tst_serverlist.moc"
