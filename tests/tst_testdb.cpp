// The tests' own database helper: a test program whose server is not
// running, or does not answer, fails within seconds and says why, instead
// of hanging until the test's time-out.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestTestDb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unreachableServerFailsAtOnce_data()
    {
        QTest::addColumn<bool>("socket");
        QTest::newRow("no server") << false;
        QTest::newRow("server that does not answer") << true;
    }
    void unreachableServerFailsAtOnce()
    {
        QFETCH(bool, socket);
        QTemporaryDir dir(QStringLiteral("/tmp/tabel-test-XXXXXX")); // socket paths must stay short
        // A socket that takes connections into its queue and never answers,
        // as a server that hangs.
        int listener = -1;
        if (socket) {
            listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(QDir(dir.path()).filePath(QStringLiteral(".s.PGSQL.5432")));
            qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
            QVERIFY(bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
            QVERIFY(listen(listener, 16) == 0);
        }
        QProcess test;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TABEL_TEST_SOCKET_DIR"), dir.path());
        test.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        test.start(QStringLiteral(TABEL_SOME_TEST));
        const bool ended = test.waitForFinished(30000);
        const qint64 took = clock.elapsed();
        if (!ended) {
            test.kill();
            test.waitForFinished();
        }
        if (listener >= 0)
            close(listener);
        QVERIFY2(ended, "the test program waited for its server for 30 s");
        QVERIFY2(took < 15000, qPrintable(QStringLiteral("%1 ms").arg(took)));
        QVERIFY(test.exitStatus() == QProcess::CrashExit || test.exitCode() != 0);
        const QString said = QString::fromLocal8Bit(test.readAllStandardError());
        QVERIFY2(said.contains(dir.path()), qPrintable(said));
    }
};

QTEST_MAIN(TestTestDb)
#include "tst_testdb.moc"
