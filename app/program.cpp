/*
 * Keeps the program's end request in one flag, sets up its Russian locale and texts, and answers
 * --help and --version. requestEnd sets the flag and leaves the event loop; endRequested lets
 * other code check it afterwards, and resetForTests clears it. commandLineAnswer builds on
 * versionText and returns an empty string for any command line it does not answer.
 */
#include "program.h"
#include "connection.h"
#include "versioncheck.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Program {
namespace {
// Set only by requestEnd and cleared only by resetForTests; once true, it stays true for the rest
// of the run.
bool g_end = false;
}

void requestEnd()
{
    g_end = true;
    // Leaves every running event loop, modal windows' loops included.
    QCoreApplication::exit(0);
}

bool endRequested()
{
    return g_end;
}

bool useRussian()
{
    // Russian whatever the workstation's own locale: dates, numbers, the
    // calendar (its weeks start on Monday) and Qt's own texts (standard
    // buttons, the print preview, file dialogs).
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Holds the loaded translator so later calls install it no more than once; the locale above is
    // still set on every call.
    static QTranslator *qtTexts = nullptr;
    if (qtTexts)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A failed load leaves qtTexts null, so a later call tries the load again.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    qtTexts = translator;
    return true;
}

QString versionText()
{
    const BuildStamp b = currentBuildStamp();
    QString text = QStringLiteral("Табель %1").arg(QStringLiteral(TABEL_VERSION));
    if (b.date > 0) {
        // The date is read as digits YYYYMMDD and the time as seconds of the day: a time of 45296
        // gives 12:34 (45296/3600 = 12, 45296/60 % 60 = 34).
        text += QStringLiteral(", сборка %1.%2.%3 %4:%5 UTC (%6.%7)")
                    .arg(b.date % 100, 2, 10, QLatin1Char('0'))
                    .arg(b.date / 100 % 100, 2, 10, QLatin1Char('0'))
                    .arg(b.date / 10000)
                    .arg(b.time / 3600, 2, 10, QLatin1Char('0'))
                    .arg(b.time / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(b.date)
                    .arg(b.time);
    }
    return text + QLatin1Char('\n');
}

QString commandLineAnswer(int argc, const char *const *argv)
{
    // Only a single argument is answered; "tabel --help x" gets an empty string and is left to the
    // rest of main.
    if (argc != 2)
        return {};
    const QByteArray option(argv[1]);
    if (option == "--version" || option == "-v")
        return versionText();
    if (option != "--help" && option != "-h")
        return {};
    return QStringLiteral(
        "Табель: сдельные наряды, часы и табели цеха.\n"
        "\n"
        "Запуск окна программы:\n"
        "  tabel [БАЗА [СЕРВЕР]]\n"
        "      БАЗА    имя базы данных (по умолчанию %1);\n"
        "      СЕРВЕР  имя или адрес сервера базы данных либо папка его сокета\n"
        "              (по умолчанию %2); несколько серверов через запятую\n"
        "              (\"db1,db2\"): программа работает с тем, что принимает записи.\n"
        "\n"
        "Работа без окна (для заданий конца месяца):\n"
        "  tabel report …     печатный отчет за период в PDF;\n"
        "  tabel export …     выгрузка в книгу Excel;\n"
        "  tabel rebuild …    пересчет табеля часов за месяц;\n"
        "  tabel month-end …  все табели и отчеты месяца в одну папку;\n"
        "  tabel history …    история изменений за период в книгу Excel.\n"
        "  Команда без параметров называет свои параметры. Учетная запись\n"
        "  базы данных: --user ИМЯ (пароль спрашивается) или PGUSER и PGPASSWORD.\n"
        "\n"
        "  tabel --help       эта справка;\n"
        "  tabel --version    версия и сборка программы.\n")
        .arg(Connection::builtInDatabase(), Connection::builtInServer());
}

void resetForTests()
{
    g_end = false;
}

} // namespace Program
