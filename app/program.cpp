#include "program.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Program {
namespace {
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
    static QTranslator *qtTexts = nullptr;
    if (qtTexts)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    qtTexts = translator;
    return true;
}

void resetForTests()
{
    g_end = false;
}

} // namespace Program
