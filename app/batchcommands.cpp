#include "batchcommands.h"
#include "batch.h"
#include "changehistory.h"
#include "monthend.h"
#include "timesheetbatch.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace BatchCommands {
namespace {

// Whether the client library's password file (PGPASSFILE, else ~/.pgpass)
// has a line for the account: its fourth field the name or "*".
bool passwordFileHas(const QString &user)
{
    QString path = qEnvironmentVariable("PGPASSFILE");
    if (path.isEmpty())
        path = QDir::homePath() + QStringLiteral("/.pgpass");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        // Fields are separated by ":"; "\:" and "\\" are a colon and a backslash.
        QStringList fields(1);
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == QLatin1Char('\\') && i + 1 < line.size())
                fields.last() += line[++i];
            else if (line[i] == QLatin1Char(':'))
                fields.append(QString());
            else
                fields.last() += line[i];
        }
        if (fields.size() >= 5 && (fields[3] == user || fields[3] == QLatin1String("*")))
            return true;
    }
    return false;
}

// Asks the password on the terminal without showing it; nullopt when the
// program has no terminal (a cron job).
std::optional<QString> askPassword(const QString &user)
{
    FILE *tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    const int fd = fileno(tty);
    termios saved{};
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::fputs(QStringLiteral("Пароль пользователя %1: ").arg(user).toLocal8Bit().constData(), tty);
    std::fflush(tty);
    char buffer[1024] = {};
    const bool read = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    if (isTerminal)
        tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", tty);
    std::fclose(tty);
    if (!read)
        return std::nullopt;
    QString password = QString::fromLocal8Bit(buffer);
    while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    return password;
}

// "--user NAME" anywhere after the command: the database account of the
// run, as PostgreSQL's own clients take it (PGUSER), its password from
// PGPASSWORD or the password file, else asked on the terminal. Taken out of
// the arguments; false with the reason printed when it cannot be used.
bool takeAccount(QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--user"));
    if (at < 0)
        return true;
    if (arguments.count(QStringLiteral("--user")) > 1) {
        printBatchLine(QStringLiteral("Параметр --user указан дважды: укажите его один раз"), true);
        return false;
    }
    const QString user = arguments.value(at + 1);
    if (user.isEmpty() || user.startsWith(QLatin1String("--"))) {
        printBatchLine(QStringLiteral("Не указано значение параметра --user"), true);
        return false;
    }
    arguments.remove(at, 2);
    qputenv("PGUSER", user.toLocal8Bit());
    if (!qEnvironmentVariableIsEmpty("PGPASSWORD") || passwordFileHas(user))
        return true;
    const std::optional<QString> password = askPassword(user);
    if (!password) {
        printBatchLine(QStringLiteral("Пароль пользователя %1 не задан: укажите его в PGPASSWORD или в файле ~/.pgpass "
                                      "либо запустите команду в терминале")
                           .arg(user),
                       true);
        return false;
    }
    qputenv("PGPASSWORD", password->toLocal8Bit());
    return true;
}

} // namespace

bool isCommand(const QString &firstArgument)
{
    return firstArgument == QLatin1String("report") || firstArgument == QLatin1String("export")
        || firstArgument == QLatin1String("rebuild") || firstArgument == QLatin1String("month-end")
        || firstArgument == QLatin1String("history");
}

int run(const QStringList &commandLine)
{
    QStringList arguments = commandLine;
    if (!takeAccount(arguments))
        return 2;
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("month-end"))
        return MonthEnd::run(arguments);
    if (ChangeHistory::handles(arguments))
        return ChangeHistory::runBatch(arguments);
    // A rebuild writes the hours sheet; exports and reports only read and
    // may be pointed at a standby.
    if (TimesheetBatch::handles(arguments))
        return TimesheetBatch::run(arguments, arguments.first() == QLatin1String("rebuild")
                                                  ? connectBatchDatabase
                                                  : connectBatchDatabaseForReading);
    return runReportBatch(arguments);
}

} // namespace BatchCommands
