#include "batchcommands.h"
#include "errordisplay.h"
#include "program.h"
#include "startup.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // Month-end reports for the payroll office without a window.
    if (argc > 1 && BatchCommands::isCommand(QString::fromLocal8Bit(argv[1]))) {
        // No window is shown: needs no display (a server's cron job has none).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        Program::useRussian();
        return BatchCommands::run(QCoreApplication::arguments().mid(1));
    }
    TabelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Табель"));
    QApplication::setQuitOnLastWindowClosed(false);
    Program::useRussian();
    return Startup::run(QCoreApplication::arguments().mid(1));
}
