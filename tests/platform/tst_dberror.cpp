// What a user reads when the database refuses: a Russian sentence for every
// error code the server may send, whatever language the server speaks, and
// for every reason a connection cannot be made; the server's or the client
// library's own words only on a second line for a technician.

#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "errordisplay.h"
#include "messages.h"
#include "testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <new>
#include <optional>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kDetail = QString::fromUtf16(Msg::kDetailLinePrefix);

bool hasLatin(const QString &text)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return text.contains(latin);
}

// The user's sentence: the text without its detail line.
QString sentenceOf(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

// The text without the names it quotes («…»: a socket, a server, a file).
QString withoutNames(QString text)
{
    static const QRegularExpression quoted(QStringLiteral("«[^»]*»"));
    return text.remove(quoted);
}

QString detailOf(const QString &text)
{
    const QString second = text.section(QLatin1Char('\n'), 1);
    return second.startsWith(kDetail) ? second.mid(kDetail.size()) : QString();
}

// A Unix socket at dir/.s.PGSQL.5432 that takes connections into its queue
// and never answers (a server that hangs), or, closed at once, a socket file
// nobody listens on (a server that crashed).
class FakeServer
{
public:
    FakeServer(const QString &dir, bool listening)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(QDir(dir).filePath(QStringLiteral(".s.PGSQL.5432")));
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        if (bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            qFatal("cannot make the socket %s", path.constData());
        if (listening)
            listen(m_fd, 16);
        else {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~FakeServer()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

private:
    int m_fd = -1;
};

} // namespace

class TestDbError : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("dberror")};

private Q_SLOTS:
    void initTestCase()
    {
        // The server speaks English to this database's sessions, as an
        // unconfigured server does.
        db.execAsSuperuser(QStringLiteral("alter database %1 set lc_messages = 'C'").arg(db.name()));
        QVERIFY(Connection::openMainConnection(db.name(), TestDb::socketDir()));
        QCOMPARE(db.value(QStringLiteral("show lc_messages")).toString(), QStringLiteral("C"));
        db.exec(QStringLiteral("create temp table positions(id int primary key, qty int not null check (qty > 0), "
                               "amount numeric(10,2))"));
        db.exec(QStringLiteral("insert into positions values (1, 5, 10)"));
    }

    // Every class of the server's codes and the codes the program meets:
    // a Russian sentence of its own (not the general one), and the server's
    // words below it where a technician needs them.
    void sentences_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("meaning"); // a word of the sentence; empty: the class's own sentence
        QTest::addColumn<bool>("detail");
        // The codes a clerk or the program meets.
        QTest::newRow("unique violation") << "23505" << "уже есть" << true;
        QTest::newRow("foreign key") << "23503" << "связана с другими данными" << true;
        QTest::newRow("check violation") << "23514" << "вне допустимых пределов" << true;
        QTest::newRow("not null") << "23502" << "обязательное значение" << true;
        QTest::newRow("numeric overflow") << "22003" << "Число слишком велико" << true;
        QTest::newRow("invalid text") << "22P02" << "ожидалось число, дата" << true;
        QTest::newRow("division by zero") << "22012" << "Деление на ноль" << true;
        QTest::newRow("serialization") << "40001" << "одновременно изменила другая рабочая станция" << false;
        QTest::newRow("deadlock") << "40P01" << "действием другой рабочей станции" << false;
        QTest::newRow("lock timeout") << "55P03" << "сейчас изменяет другая рабочая станция" << false;
        QTest::newRow("query canceled") << "57014" << "прерван" << true;
        QTest::newRow("admin shutdown") << "57P01" << "остановлен администратором" << false;
        QTest::newRow("insufficient privilege") << "42501" << "Недостаточно прав" << true;
        QTest::newRow("undefined table") << "42P01" << "нет нужной таблицы" << true;
        QTest::newRow("undefined column") << "42703" << "нет нужного столбца" << true;
        QTest::newRow("disk full") << "53100" << "кончилось место на диске" << true;
        QTest::newRow("out of memory") << "53200" << "не хватило памяти" << true;
        QTest::newRow("too many connections") << "53300" << "слишком много программ" << false;
        QTest::newRow("read-only standby") << "25006" << "только читает" << true;
        QTest::newRow("closed month") << "TB001" << "Месяц закрыт" << true;
        QTest::newRow("connection failure") << "08006" << "Связь с сервером" << true;
        QTest::newRow("connection refused by server") << "08004" << "Связь с сервером" << true;
        // Every other class.
        for (const char *code : {"01000", "02000", "03000", "09000", "0A000", "0B000", "0F000", "0L000", "0P000",
                                 "0Z000", "20000", "21000", "22000", "23000", "24000", "25000", "26000", "27000",
                                 "28000", "2B000", "2D000", "2F000", "34000", "38000", "39000", "3B000", "3D000",
                                 "3F000", "40000", "42000", "44000", "53000", "54000", "55000", "57000", "58000",
                                 "72000", "F0000", "HV000", "P0000", "XX000"})
            QTest::newRow(code) << code << QString() << true;
    }
    void sentences()
    {
        QFETCH(QString, code);
        QFETCH(QString, meaning);
        QFETCH(bool, detail);
        const QString server = QStringLiteral("some words of the server");
        const QString text = serverErrorText(code, server);
        const QString general = sentenceOf(serverErrorText(QStringLiteral("ZZ999"), server));
        QVERIFY2(!hasLatin(sentenceOf(text)), qPrintable(text));
        QVERIFY2(sentenceOf(text) != general, qPrintable(text));
        if (!meaning.isEmpty())
            QVERIFY2(sentenceOf(text).contains(meaning), qPrintable(text));
        if (detail)
            QCOMPARE(detailOf(text), QStringLiteral("some words of the server (код %1)").arg(code));
        else
            QCOMPARE(text, sentenceOf(text));
    }

    // A code no table knows, or none at all: the general Russian sentence,
    // and the server's words below it.
    void unknownCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("detail");
        QTest::newRow("unknown class") << "ZZ999" << "odd failure (код ZZ999)";
        QTest::newRow("no code") << "" << "odd failure";
    }
    void unknownCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, detail);
        const QString text = serverErrorText(code, QStringLiteral("odd failure"));
        QCOMPARE(sentenceOf(text), QStringLiteral("Сервер базы данных сообщил об ошибке; действие не выполнено."));
        QCOMPARE(detailOf(text), detail);
    }

    // Real refusals of a server that speaks English: the user reads Russian,
    // the technician the server's words and code; the error box shows the
    // same.
    void serverRefusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<QString>("serverWords");
        QTest::newRow("division by zero") << "select 10 / (qty - 5) from positions" << "22012" << "Деление на ноль"
                                          << "division by zero";
        QTest::newRow("check violation") << "insert into positions values (2, -1, 0)" << "23514"
                                         << "вне допустимых пределов" << "violates check constraint";
        QTest::newRow("unique violation") << "insert into positions values (1, 1, 0)" << "23505" << "уже есть"
                                          << "duplicate key";
        QTest::newRow("not null") << "insert into positions values (3, null, 0)" << "23502" << "обязательное значение"
                                  << "null value";
        QTest::newRow("numeric overflow") << "update positions set amount = 100000000 where id = 1" << "22003"
                                          << "Число слишком велико" << "numeric field overflow";
        QTest::newRow("invalid text") << "select 'пять'::int" << "22P02" << "ожидалось число" << "invalid input syntax";
        QTest::newRow("undefined table") << "select * from accounts_dep.nosuch" << "42P01" << "нет нужной таблицы"
                                         << "does not exist";
        QTest::newRow("undefined column") << "select nosuch from positions" << "42703" << "нет нужного столбца"
                                          << "does not exist";
        QTest::newRow("insufficient privilege") << "select * from pg_authid" << "42501" << "Недостаточно прав"
                                                << "permission denied";
        QTest::newRow("query canceled") << "select pg_cancel_backend(pg_backend_pid()), pg_sleep(5)" << "57014"
                                        << "прерван" << "canceling statement";
        QTest::newRow("English words of a function") << "do $$ begin raise exception 'period is closed'; end $$"
                                                     << "P0001" << "функции или триггере" << "period is closed";
    }
    void serverRefusals()
    {
        QFETCH(QString, sql);
        QFETCH(QString, code);
        QFETCH(QString, meaning);
        QFETCH(QString, serverWords);
        try {
            Command(sql).execute();
            QFAIL("the server did not refuse");
        } catch (const DbError &e) {
            QCOMPARE(e.sqlState(), code);
            QVERIFY2(e.serverText().contains(serverWords), qPrintable(e.serverText()));
            QVERIFY2(!hasLatin(sentenceOf(e.message())), qPrintable(e.message()));
            QVERIFY2(sentenceOf(e.message()).contains(meaning), qPrintable(e.message()));
            QVERIFY2(detailOf(e.message()).contains(serverWords) && detailOf(e.message()).contains(code),
                     qPrintable(e.message()));
            QCOMPARE(QString::fromUtf8(e.what()), e.message());
            Msg::Recorder boxes;
            ErrorDisplay::show(e);
            QCOMPARE(boxes.texts(), QStringList{e.message()});
        }
    }

    // A sentence the database's own function or trigger raises in Russian
    // was written for the user: it is the message itself, with no line of
    // details, whatever its code.
    void databaseOwnWords_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("raise") << "raise_exception";
        QTest::newRow("raise with a code of its own") << "unique_violation";
    }
    void databaseOwnWords()
    {
        QFETCH(QString, code);
        try {
            Command(QStringLiteral("do $$ begin raise exception 'Код 17 уже занят другим лицом' using errcode = '%1'; "
                                   "end $$")
                        .arg(code))
                .execute();
            QFAIL("the server did not refuse");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("Код 17 уже занят другим лицом"));
        }
    }

    // A failure the program did not foresee reaches the error box in
    // Russian too; a sentence of the program's own stays as it is.
    void unforeseenFailures()
    {
        Msg::Recorder boxes;
        ErrorDisplay::show(std::bad_alloc());
        ErrorDisplay::show(std::runtime_error("Нет места в таблице"));
        QCOMPARE(boxes.texts(), (QStringList{"Внутренняя ошибка программы; действие не выполнено.\n" + kDetail
                                                 + "std::bad_alloc",
                                             "Нет места в таблице"}));
    }

    // The connection cannot be made: the reason in Russian, the client
    // library's words below it; a server that does not answer is given up
    // within seconds.
    void connectionFailures_data()
    {
        QTest::addColumn<QString>("server"); // "missing", "stale", "silent" or the test cluster
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("no server") << "missing" << db.name() << "не запущен: нет его сокета";
        QTest::newRow("crashed server") << "stale" << db.name() << "не принимает подключения";
        QTest::newRow("server that does not answer") << "silent" << db.name() << "не ответил вовремя";
        QTest::newRow("no such database") << "cluster" << "t_no_such_database" << "Базы данных «t_no_such_database» на сервере нет";
    }
    void connectionFailures()
    {
        QFETCH(QString, server);
        QFETCH(QString, database);
        QFETCH(QString, meaning);
        QTemporaryDir dir(QStringLiteral("/tmp/tabel-test-XXXXXX")); // socket paths must stay short
        std::optional<FakeServer> fake;
        QString address = dir.path();
        if (server == QLatin1String("cluster"))
            address = TestDb::socketDir();
        else if (server != QLatin1String("missing"))
            fake.emplace(dir.path(), server == QLatin1String("silent"));
        QElapsedTimer clock;
        clock.start();
        QString why;
        QVERIFY(!Connection::open(QStringLiteral("failing"), Connection::connectionString(database, address), &why));
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(!hasLatin(withoutNames(sentenceOf(why))), qPrintable(why));
        QVERIFY2(sentenceOf(why).contains(meaning), qPrintable(why));
        QVERIFY2(!detailOf(why).isEmpty() && hasLatin(detailOf(why)), qPrintable(why)); // the library's own words
        QSqlDatabase::removeDatabase(QStringLiteral("failing"));
    }

    // The client library's reasons that this machine cannot produce (its
    // texts as libpq 15 gives them).
    void clientReasons_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("no such host")
            << "could not translate host name \"db-server.local\" to address: Name or service not known"
            << "Сервер базы данных «db-server.local» не найден в сети: проверьте его имя.";
        QTest::newRow("refused")
            << "connection to server at \"db-server.local\" (10.0.0.5), port 5432 failed: Connection refused\n"
               "\tIs the server running on that host and accepting TCP/IP connections?"
            << "Сервер базы данных «db-server.local» не принимает подключения: он не запущен или закрыт для рабочих станций.";
        QTest::newRow("timeout") << "connection to server at \"10.0.0.5\", port 5432 failed: timeout expired"
                                 << "Сервер базы данных не ответил вовремя: он перегружен, завис или недоступен по сети. Сервер: «10.0.0.5», порт 5432.";
        QTest::newRow("wrong password")
            << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  password authentication failed for user \"sys\""
            << "Сервер базы данных не принял пароль пользователя «sys». Сервер: «10.0.0.5», порт 5432.";
        QTest::newRow("too many clients")
            << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  sorry, too many clients already"
            << "К серверу базы данных подключено слишком много программ. Повторите позже или сообщите администратору. Сервер: «10.0.0.5», порт 5432.";
        QTest::newRow("reserved slots")
            << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  remaining connection slots are reserved "
               "for non-replication superuser connections"
            << "К серверу базы данных подключено слишком много программ. Повторите позже или сообщите администратору. Сервер: «10.0.0.5», порт 5432.";
        QTest::newRow("starting up")
            << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  the database system is starting up"
            << "Сервер базы данных ещё запускается. Повторите через минуту. Сервер: «10.0.0.5», порт 5432.";
        QTest::newRow("no route") << "connection to server at \"10.0.0.5\", port 5432 failed: No route to host"
                                  << "Сервер базы данных «10.0.0.5» недоступен по сети: нет пути до него.";
        QTest::newRow("not allowed")
            << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  no pg_hba.conf entry for host "
               "\"10.0.0.9\", user \"sys\", database \"kesh_erp\", no encryption"
            << "Сервер базы данных не разрешает подключение с этой рабочей станции. Сервер: «10.0.0.5», порт 5432.";
        QTest::newRow("in another language") << "подключиться к серверу не удалось"
                                             << "Не удалось подключиться к серверу базы данных.";
    }
    void clientReasons()
    {
        QFETCH(QString, message);
        QFETCH(QString, sentence);
        const QString text = connectionFailureText(message);
        QCOMPARE(sentenceOf(text), sentence);
        QCOMPARE(detailOf(text), message.simplified());
    }

    // A primary and its standby in one server address: every server tried
    // is named with its own reason, the library's words below.
    void severalServers()
    {
        const QString message = QStringLiteral(
            "connection to server at \"db1\" (10.0.0.5), port 5432 failed: Connection refused\n"
            "\tIs the server running on that host and accepting TCP/IP connections?\n"
            "connection to server at \"db2\" (10.0.0.6), port 5433 failed: session is read-only\n");
        const QStringList lines = connectionFailureText(message).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("Не удалось подключиться ни к одному из серверов базы данных:"));
        QCOMPARE(lines[1], QStringLiteral("«db1», порт 5432 — Сервер базы данных «db1» не принимает подключения: он не "
                                          "запущен или закрыт для рабочих станций."));
        QCOMPARE(lines[2], QStringLiteral("«db2», порт 5433 — Сервер базы данных — резервный, он только читает; записи "
                                          "принимает основной."));
        QCOMPARE(lines[3], kDetail + message.simplified());
    }
};

QTEST_MAIN(TestDbError)
#include "tst_dberror.moc"
