// What the payroll office reads of a batch run: the real program started as
// a cron job starts it (no desktop session, an English workstation and
// server), with a good server and with bad ones. Every line on its error
// output is Russian, apart from the names the user typed and the line of
// details for a technician.

#include "messages.h"
#include "testdb.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The words a user would take for English: Latin words outside the names a
// line quotes («…»), the paths and options the user typed and the lines of
// details for a technician. The spreadsheet application's name stays as it
// is.
QStringList englishWords(const QString &text)
{
    static const QRegularExpression quoted(QStringLiteral("«[^»]*»"));
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    static const QStringList names = {QStringLiteral("Microsoft"), QStringLiteral("Excel")};
    QStringList found;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QString::fromUtf16(Msg::kDetailLinePrefix)))
            continue;
        const QString plain = QString(line).remove(quoted);
        for (const QString &token : plain.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (token.contains(QLatin1Char('/')) || token.startsWith(QLatin1Char('-')))
                continue;
            for (auto it = latinWord.globalMatch(token); it.hasNext();) {
                const QString word = it.next().captured();
                if (!names.contains(word))
                    found << word;
            }
        }
    }
    return found;
}

} // namespace

class TestBatchOutput : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("batchoutput")};

private Q_SLOTS:
    void initTestCase()
    {
        // The server speaks English to the program's sessions, as an
        // unconfigured server does.
        db.execAsSuperuser(QStringLiteral("alter database %1 set lc_messages = 'C'").arg(db.name()));
    }

    void onlyRussian_data()
    {
        QTest::addColumn<QStringList>("args"); // @dir: a folder of the test, @db and @server: the test's database
        QTest::addColumn<QStringList>("change"); // a change of the database for this run and its undoing, or none
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");     // what the error output says, or empty: nothing
        const QStringList period = {"--from", "01.11.2026", "--to", "01.12.2026"};
        const QStringList good = {"--db", "@db", "--server", "@server"};
        const QStringList noBreak;
        QTest::newRow("export") << (QStringList{"export", "products"} << period << "--xlsx" << "@dir/сводка.xlsx" << good)
                                << noBreak << 0 << QString();
        QTest::newRow("report") << (QStringList{"report", "workers"} << period << "--pdf" << "@dir/отчет.pdf" << good)
                                << noBreak << 0 << QString();
        QTest::newRow("timesheet") << (QStringList{"export", "hours", "--month", "11", "--year", "2026", "--xlsx",
                                                   "@dir/табель.xlsx"} << good)
                                   << noBreak << 0 << QString();
        QTest::newRow("month-end") << (QStringList{"month-end", "--month", "11", "--year", "2026", "--dir", "@dir"} << good)
                                   << noBreak << 0 << QString();
        QTest::newRow("no server") << (QStringList{"export", "products"} << period << "--xlsx" << "@dir/сводка.xlsx"
                                                                         << "--db" << "@db" << "--server" << "@dir")
                                   << noBreak << 1 << "Подключение к БД отсутсвует!!!\nСервер базы данных не запущен";
        QTest::newRow("no such database")
            << (QStringList{"report", "workers"} << period << "--pdf" << "@dir/отчет.pdf" << "--db" << "t_no_such_base"
                                                 << "--server" << "@server")
            << noBreak << 1 << "Подключение к БД отсутсвует!!!\nБазы данных «t_no_such_base» на сервере нет";
        QTest::newRow("database of another version")
            << (QStringList{"export", "products"} << period << "--xlsx" << "@dir/сводка.xlsx" << good)
            << QStringList{"alter table accounts_dep.smena rename column kol_vo to qty",
                           "alter table accounts_dep.smena rename column qty to kol_vo"}
            << 1 << "В базе данных нет нужного столбца";
        QTest::newRow("workbook into a missing folder")
            << (QStringList{"export", "products"} << period << "--xlsx" << "@dir/нет/сводка.xlsx" << good) << noBreak
            << 1 << "сводка.xlsx: такой папки или файла нет";
        QTest::newRow("workbook onto a full disk")
            << (QStringList{"export", "products"} << period << "--xlsx" << "/dev/full" << good) << noBreak << 1
            << "/dev/full: на диске нет места";
        QTest::newRow("report into a missing folder")
            << (QStringList{"report", "products"} << period << "--pdf" << "@dir/нет/отчет.pdf" << good) << noBreak << 1
            << "отчет.pdf: такой папки или файла нет";
        QTest::newRow("report onto a full disk")
            << (QStringList{"report", "products"} << period << "--pdf" << "/dev/full" << good) << noBreak << 1
            << "/dev/full: на диске нет места";
        QTest::newRow("year twice") << (QStringList{"month-end", "--month", "12", "--year", "2026", "--year", "2025",
                                                    "--dir", "@dir"} << good)
                                    << noBreak << 2 << "Параметр --year указан дважды («2026» и «2025»)";
        QTest::newRow("period start twice")
            << (QStringList{"export", "products", "--from", "01.11.2026", "--from", "01.10.2026", "--to", "01.12.2026",
                            "--xlsx", "@dir/сводка.xlsx"} << good)
            << noBreak << 2 << "Параметр --from указан дважды («01.11.2026» и «01.10.2026»)";
    }
    void onlyRussian()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, change);
        QFETCH(int, code);
        QFETCH(QString, said);
        QTemporaryDir dir(QStringLiteral("/tmp/tabel-test-XXXXXX"));
        for (QString &a : args) {
            a.replace(QLatin1String("@dir"), dir.path());
            a.replace(QLatin1String("@db"), db.name());
            a.replace(QLatin1String("@server"), TestDb::socketDir());
        }
        if (!change.isEmpty())
            db.exec(change.first());

        // As a cron job on an English server starts it: no desktop session,
        // no display, the C locale.
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(TABEL_PROGRAM), args);
        const bool ended = program.waitForFinished(60000);
        if (!change.isEmpty())
            db.exec(change.last());
        QVERIFY(ended);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == code, qPrintable(errors));
        if (said.isEmpty())
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
        else
            QVERIFY2(errors.contains(said), qPrintable(errors));
        const QStringList english = englishWords(errors);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char(' ')) + QStringLiteral("\n") + errors));
    }

    // "--help" and "--version" answer in Russian on the standard output and
    // end well, on a machine without a display and without a database.
    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("said");
        QTest::newRow("help") << "--help" << "Работа без окна (для заданий конца месяца):";
        QTest::newRow("version") << "--version" << "Табель 1.0.0, сборка ";
    }
    void helpAndVersion()
    {
        QFETCH(QString, option);
        QFETCH(QString, said);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TABEL_PROGRAM), {option});
        QVERIFY(program.waitForFinished(20000));
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(errors));
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QVERIFY2(output.contains(said), qPrintable(output));
    }
};

QTEST_MAIN(TestBatchOutput)
#include "tst_batchoutput.moc"
