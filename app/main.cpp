#include "Unit23.h"
#include "errordisplay.h"
#include "program.h"
#include "startup.h"
#include "timesheetbatch.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // Month-end reports for the payroll office without a window.
    if (argc > 1
        && (qstrcmp(argv[1], "report") == 0 || qstrcmp(argv[1], "export") == 0 || qstrcmp(argv[1], "rebuild") == 0
            || qstrcmp(argv[1], "month-end") == 0)) {
        // No window is shown: needs no display (a server's cron job has none).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        Program::useRussian();
        return runBatch(QCoreApplication::arguments().mid(1));
    }
    TabelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Табель"));
    QApplication::setQuitOnLastWindowClosed(false);
    Program::useRussian();
    return Startup::run(QCoreApplication::arguments().mid(1));
}
