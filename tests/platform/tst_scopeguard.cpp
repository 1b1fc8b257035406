// The scope guard behind the closing of export queries and the restoring of
// list rows: its work runs once when the scope ends, also when an exception
// leaves the scope, and the exception goes on to its catcher.
#include "scopeguard.h"

#include <QTest>
#include <stdexcept>

class TestScopeGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsOnceWhenScopeEnds_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("at the closing brace") << false;
        QTest::newRow("by an exception") << true;
    }
    void runsOnceWhenScopeEnds()
    {
        QFETCH(bool, throws);
        int runs = 0;
        bool caught = false;
        try {
            const ScopeGuard guard([&runs] { ++runs; });
            if (throws)
                throw std::runtime_error("the export failed half-way");
            QCOMPARE(runs, 0); // not before its scope ends
        } catch (const std::runtime_error &) {
            caught = true;
            QCOMPARE(runs, 1); // already done when the catcher runs
        }
        QCOMPARE(caught, throws);
        QCOMPARE(runs, 1);
    }
};

QTEST_GUILESS_MAIN(TestScopeGuard)
#include "tst_scopeguard.moc"
