// The month-end command: every file of the month in one folder, or nothing.
#include "factory.h"
#include "monthend.h"
#include "testdb.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestMonthEnd : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("monthend")};
    Factory f{db};
    const BatchConnector connected = [](const QString &, const QString &, QString *) { return true; };

    static QStringList visibleFiles(const QString &dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    static QStringList run(const QString &dir)
    {
        return {QStringLiteral("month-end"), QStringLiteral("--month"), QStringLiteral("11"), QStringLiteral("--year"),
                QStringLiteral("2026"), QStringLiteral("--dir"), dir};
    }

private Q_SLOTS:
    void initTestCase()
    {
        const int group = f.group(QStringLiteral("Литьё"));
        const int product = f.product(QStringLiteral("КР-1"), group);
        const int op = f.operation(product, f.kind(QStringLiteral("Сварка")), 0, {10});
        const int worker = f.worker(QStringLiteral("Кузнецов Пётр Ильич"));
        for (int day : {2, 3, 30})
            f.position({worker, product, op, QDate(2026, 11, day), 1, 10, 5, 0, 8});
        f.record({worker, 7777, group, QDate(2026, 11, 4), 4, QStringLiteral("120")});
    }

    // Every file, named after the month, readable; the hours sheet rebuilt.
    void writesEveryFile()
    {
        QTemporaryDir dir;
        QCOMPARE(MonthEnd::run(run(dir.path()), connected), 0);
        QStringList expected;
        for (const MonthEnd::Output &o : MonthEnd::outputs())
            expected << MonthEnd::fileName(o, MonthRange(2026, 11));
        expected.sort();
        QCOMPARE(visibleFiles(dir.path()), expected); // and no temporary folder left
        QVERIFY(expected.contains(QStringLiteral("2026-11 Табель сделка.xlsx")));
        for (const QString &name : expected)
            QVERIFY2(QFileInfo(QDir(dir.path()).filePath(name)).size() > 0, qPrintable(name));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QDir(dir.path()).filePath(QStringLiteral("2026-11 Часы по дням.pdf")), QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Ноябрь 2026 г.")));
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where month=11 and year=2026")).toInt(), 2);
    }

    // A failure on the way leaves the folder as it was; so does a folder
    // nobody may write into (even root may not write into /proc).
    void failsCleanly()
    {
        QTemporaryDir dir;
        QFile old(QDir(dir.path()).filePath(QStringLiteral("2026-11 Табель сделка.xlsx")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("прошлый раз");
        old.close();
        // The payroll timesheet's view is gone: its workbook fails late in the run.
        db.exec(QStringLiteral("alter view accounts_dep.v_nom_s rename to v_nom_s_away"));
        const int code = MonthEnd::run(run(dir.path()), connected);
        db.exec(QStringLiteral("alter view accounts_dep.v_nom_s_away rename to v_nom_s"));
        QCOMPARE(code, 1);
        QCOMPARE(visibleFiles(dir.path()), QStringList{QStringLiteral("2026-11 Табель сделка.xlsx")});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(old.readAll()), QStringLiteral("прошлый раз"));

        QCOMPARE(MonthEnd::run(run(QStringLiteral("/proc")), connected), 1);
        QCOMPARE(MonthEnd::run(run(dir.filePath(QStringLiteral("нет такой папки"))), connected), 1);
        QCOMPARE(MonthEnd::run({QStringLiteral("month-end"), QStringLiteral("--month"), QStringLiteral("13"),
                                QStringLiteral("--year"), QStringLiteral("2026"), QStringLiteral("--dir"), dir.path()},
                               connected),
                 2);
    }
};

QTEST_MAIN(TestMonthEnd)
#include "tst_monthend.moc"
