// A workstation of the server tests: the program's connection and its own
// saves and lists, driven from a script.
//
//   workstation save DB SERVERS WORKER PRODUCT OPERATION STOPFILE
//       saves one shift position after another (day i of 2026 for the i-th)
//       until STOPFILE exists. Prints "saved I MS" for each save the program
//       confirmed and "message MS TEXT" for each message a user would have
//       read; after a message the same position is saved again a second
//       later, as a foreman presses "Запись" once more: what was typed stays.
//   workstation saveone DB SERVERS WORKER PRODUCT OPERATION DD.MM.YYYY
//       saves one position of that day; prints "saved" or the message.
//   workstation daysheet DB SERVERS DD.MM.YYYY
//       opens the day sheet's list of shift 1 of that day and prints its
//       row count and workers.
//   workstation export DB SERVERS
//       opens a connection for reading and tries a write on it.
#include "Unit6.h"
#include "connection.h"
#include "login.h"
#include "dataset.h"
#include "dberror.h"
#include "shiftentry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {

QTextStream out(stdout);

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

ShiftEntry::Position position(const QStringList &a, const QDate &day)
{
    ShiftEntry::Position p;
    p.workerId = a[2].toInt();
    p.productId = a[3].toInt();
    p.operationId = a[4].toInt();
    p.unitPrice = 10;
    p.quantity = QStringLiteral("3");
    p.defects = QStringLiteral("0");
    p.hours = QStringLiteral("1");
    p.date = day;
    p.shift = 1;
    return p;
}

int saveOne(const QStringList &a)
{
    QString why;
    if (!Connection::openMainConnection(a[0], a[1], &why)) {
        out << "message " << why.simplified() << Qt::endl;
        return 1;
    }
    try {
        ShiftEntry::save(position(a, QDate::fromString(a[5], QStringLiteral("dd.MM.yyyy"))), std::nullopt,
                         QDate(2026, 12, 13));
        out << "saved" << Qt::endl;
        return 0;
    } catch (const DbError &e) {
        out << "message " << e.message().simplified() << Qt::endl;
    } catch (const UserError &e) {
        out << "message " << e.message().simplified() << Qt::endl;
    }
    return 1;
}

int save(const QStringList &a)
{
    QString why;
    if (!Connection::openMainConnection(a[0], a[1], &why)) {
        out << "message " << now() << ' ' << why.simplified() << Qt::endl;
        return 1;
    }
    const QString stop = a[5];
    for (int i = 0; !QFile::exists(stop) && i < 365;) {
        const ShiftEntry::Position p = position(a, QDate(2026, 1, 1).addDays(i));
        try {
            const ShiftEntry::Outcome o = ShiftEntry::save(p, std::nullopt, QDate(2026, 12, 13));
            out << (o == ShiftEntry::Outcome::Saved ? "saved " : "duplicate ") << i << ' ' << now() << Qt::endl;
            ++i;
            QThread::msleep(50);
        } catch (const DbError &e) {
            out << "message " << now() << ' ' << e.message().simplified() << Qt::endl;
            QThread::msleep(1000);
        } catch (const UserError &e) {
            out << "message " << now() << ' ' << e.message().simplified() << Qt::endl;
            QThread::msleep(1000);
        }
    }
    return 0;
}

int daySheet(const QStringList &a)
{
    TDataModule6 module;
    QString why;
    if (!module.connectDatabase({a[0], a[1]}, &why)) {
        out << "message " << why.simplified() << Qt::endl;
        return 1;
    }
    // As the program after its login: the storekeeper's word (the server's
    // roles have the shipped words).
    const Login::Outcome login = Login::logIn(module.connectionString(), QString(), QStringLiteral("gelvo"));
    if (login.kind != Login::Outcome::Accepted) {
        out << "message " << login.message.simplified() << Qt::endl;
        return 1;
    }
    try {
        Dataset &list = module.Smena1;
        list.close();
        list.setParam(QStringLiteral("data"), QDate::fromString(a[2], QStringLiteral("dd.MM.yyyy")));
        list.setParam(QStringLiteral("ok"), QStringLiteral("ta"));
        list.open();
        out << "rows " << list.recordCount() << Qt::endl;
        for (int r = 0; r < list.recordCount(); ++r)
            out << "row " << list.valueAt(r, QStringLiteral("fio")).toString() << ' '
                << list.valueAt(r, QStringLiteral("kol_vo")).toString() << Qt::endl;
    } catch (const DbError &e) {
        out << "message " << e.message().simplified() << Qt::endl;
        return 1;
    }
    return 0;
}

int readOnly(const QStringList &a)
{
    QString why;
    if (!Connection::openReadingConnection(a[0], a[1], &why)) {
        out << "message " << why.simplified() << Qt::endl;
        return 1;
    }
    out << "recovery " << selectValue(QStringLiteral("select pg_is_in_recovery()")).toString() << Qt::endl;
    out << "positions " << selectValue(QStringLiteral("select count(*) from accounts_dep.smena")).toString() << Qt::endl;
    try {
        Command write(Statement{QStringLiteral("update accounts_dep.ver set d = d"), {}});
        write.execute();
        out << "written" << Qt::endl;
    } catch (const DbError &e) {
        out << "refused " << e.sqlState() << ' ' << e.message().simplified() << Qt::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A workstation of the server checks connects as the tables' owner, the
    // account the usual way of PostgreSQL clients (this process only).
    if (qEnvironmentVariableIsEmpty("PGUSER")) {
        qputenv("PGUSER", "sys");
        qputenv("PGPASSWORD", "pelvuxa");
    }
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments().mid(1);
    const QString verb = a.isEmpty() ? QString() : a.takeFirst();
    if (verb == QLatin1String("save") && a.size() == 6)
        return save(a);
    if (verb == QLatin1String("saveone") && a.size() == 6)
        return saveOne(a);
    if (verb == QLatin1String("daysheet") && a.size() == 3)
        return daySheet(a);
    if (verb == QLatin1String("export") && a.size() == 2)
        return readOnly(a);
    std::fputs("usage: workstation save|daysheet|export ...\n", stderr);
    return 2;
}
