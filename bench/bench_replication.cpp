// The save of a shift position as the shift-entry dialog does it (one
// transaction: locks, duplicate check, insert, hours-sheet cell), timed N
// times on the server given; prints the median and the mean in ms.
//   bench_replication DATABASE SERVERS WORKER PRODUCT OPERATION N FIRST_DAY
// The positions fall on N successive days from FIRST_DAY (days after
// 1 January 2020), so rounds of one run never meet the duplicate rule.
#include "benchsupport.h"
#include "dberror.h"
#include "shiftentry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.size() != 7) {
        std::fputs("usage: bench_replication DATABASE SERVERS WORKER PRODUCT OPERATION N FIRST_DAY\n", stderr);
        return 2;
    }
    Bench::openProgramConnection({a[0], a[1]});
    const int n = a[5].toInt();
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        ShiftEntry::Position p;
        p.workerId = a[2].toInt();
        p.productId = a[3].toInt();
        p.operationId = a[4].toInt();
        p.unitPrice = 10;
        p.quantity = QStringLiteral("3");
        p.defects = QStringLiteral("0");
        p.hours = QStringLiteral("1");
        p.date = QDate(2020, 1, 1).addDays(a[6].toInt() + i);
        QElapsedTimer t;
        t.start();
        try {
            if (ShiftEntry::save(p, std::nullopt, QDate(2026, 12, 13)) != ShiftEntry::Outcome::Saved) {
                std::fprintf(stderr, "position %d was there already\n", i);
                return 1;
            }
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("%.2f %.2f\n", sorted[sorted.size() / 2], sum / ms.size());
    return 0;
}
