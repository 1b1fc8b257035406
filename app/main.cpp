#include "batchcommands.h"
#include "errordisplay.h"
#include "program.h"
#include "startup.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

QtMessageHandler g_qtOutput = nullptr;

// Qt says on every start without a desktop session (a cron job, a server's
// shell) that it falls back to a runtime folder of its own: nothing the
// program or the payroll office can act on, and in English. That one line is
// dropped; every other warning of Qt goes out as before.
void withoutRuntimeFolderNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_qtOutput)
        g_qtOutput(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt answers its own output when no other was installed.
    g_qtOutput = qInstallMessageHandler(withoutRuntimeFolderNotice);

    // "--help" and "--version" need neither a display nor the database.
    const QString answer = Program::commandLineAnswer(argc, argv);
    if (!answer.isEmpty()) {
        const QByteArray text = answer.toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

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
