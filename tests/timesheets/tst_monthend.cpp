// The month-end command: every file of the month in one folder, or nothing.
#include "factory.h"
#include "monthend.h"
#include "testdb.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestMonthEnd : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("monthend")};
    Factory f{db};
    const BatchConnector connected = [](const QString &, const QString &, QString *) { return true; };
    int smirnova = 0;

    static QStringList visibleFiles(const QString &dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    static QStringList run(const QString &dir, int month = 11)
    {
        return {QStringLiteral("month-end"), QStringLiteral("--month"), QString::number(month), QStringLiteral("--year"),
                QStringLiteral("2026"), QStringLiteral("--dir"), dir};
    }
    // The names of a month's files, sorted as a folder lists them.
    static QStringList monthFiles(const MonthRange &month)
    {
        QStringList names;
        for (const MonthEnd::Output &o : MonthEnd::outputs())
            names << MonthEnd::fileName(o, month);
        names.sort();
        return names;
    }
    static QString pdfText(const QString &path)
    {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        return text.waitForFinished() ? QString::fromUtf8(text.readAllStandardOutput()) : QString();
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

        // December 2026 of a second worker, with records on its first and
        // last day; around it rows that differ in one key: the first day of
        // January, the same December a year before, November's last day of
        // the first worker.
        smirnova = f.worker(QStringLiteral("Смирнова Анна Петровна"));
        f.position({smirnova, product, op, QDate(2026, 12, 1), 2, 10, 3, 0, 6});
        f.position({smirnova, product, op, QDate(2026, 12, 31), 2, 10, 4, 0, 7});
        f.record({smirnova, 7778, group, QDate(2026, 12, 1), 3, QStringLiteral("50")});
        f.record({smirnova, 7778, group, QDate(2026, 12, 31), 5, QStringLiteral("50")});
        f.position({smirnova, product, op, QDate(2027, 1, 1), 2, 10, 100, 0, 5});
        f.record({smirnova, 7778, group, QDate(2027, 1, 1), 9, QStringLiteral("50")});
        f.position({smirnova, product, op, QDate(2025, 12, 31), 2, 10, 200, 0, 4});
        f.record({smirnova, 7778, group, QDate(2025, 12, 1), 6, QStringLiteral("50")});
        f.record({worker, 7777, group, QDate(2026, 11, 30), 2, QStringLiteral("120")});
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

    // A year's files sort by month: the month has two digits.
    void fileNamesSortByMonth()
    {
        QStringList names;
        for (int m = 1; m <= 12; ++m)
            names << MonthEnd::fileName(MonthEnd::outputs().first(), MonthRange(2026, m));
        QCOMPARE(names[2], QStringLiteral("2026-03 Табель по времени.xlsx"));
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(sorted, names);
    }

    // December: the rebuilds take the month's first and last day, and the
    // period reports count the 31st; January's first day and November's
    // last are not the month's.
    void monthsFirstAndLastDay()
    {
        QTemporaryDir dir;
        QCOMPARE(MonthEnd::run(run(dir.path(), 12), connected), 0);
        const auto cell = [&](const QString &key, int day) {
            return db.value(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=%2 and month=12 and year=2026 and %3")
                                .arg(day)
                                .arg(smirnova)
                                .arg(key));
        };
        QCOMPARE(cell(QStringLiteral("smena=2"), 1).toInt(), 6);
        QCOMPARE(cell(QStringLiteral("smena=2"), 31).toInt(), 7);
        QCOMPARE(cell(QStringLiteral("smena=0 and i_type=7778"), 1).toInt(), 3);
        QCOMPARE(cell(QStringLiteral("smena=0 and i_type=7778"), 31).toInt(), 5);
        QCOMPARE(db.value(QStringLiteral("select count(*) from accounts_dep.h_tabel where month=12 and year=2026")).toInt(), 2);

        // 3 and 4 pieces at 10, 3 and 5 hours at 50: 70 and 400 (January's
        // first day would add 1000 and 450, the year before 2000 and 300,
        // November's last day a second worker).
        const QDir folder(dir.path());
        const std::pair<QString, QString> totals[] = {
            {QStringLiteral("Отчет по рабочим"), QStringLiteral("Смирнова А\\.П\\.(.|\\n)*Итого: +470,00 +391,67")},
            {QStringLiteral("Отчет по рабочим подробный"), QStringLiteral("Смирнова А\\.П\\.(.|\\n)*Итого: +21,00 +470,00 +391,67")},
            {QStringLiteral("Отчет по продукции"), QStringLiteral("Итого: +7 +7\\n")},
            {QStringLiteral("Отчет по продукции подробный"), QStringLiteral("Итого: +0 +7 +7 +70,00\\n")},
        };
        for (const auto &[report, total] : totals) {
            const QString text = pdfText(folder.filePath(QStringLiteral("2026-12 %1.pdf").arg(report)));
            QVERIFY2(text.contains(QRegularExpression(total)), qPrintable(report + QLatin1Char('\n') + text));
            QVERIFY2(!text.contains(QStringLiteral("Кузнецов")), qPrintable(report));
        }
    }
};

QTEST_MAIN(TestMonthEnd)
#include "tst_monthend.moc"
