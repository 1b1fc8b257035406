#include "errordisplay.h"
#include "dberror.h"
#include "messages.h"
#include "messageboxes.h"

namespace ErrorDisplay {

namespace {
bool g_showing = false;
}

void show(const std::exception &e)
{
    // One box at a time: an error that comes while one is open (a timer's,
    // while the server is unreachable) is not stacked on top of it.
    if (g_showing)
        return;
    g_showing = true;
    struct Done {
        ~Done() { g_showing = false; }
    } done;
    if (const auto *db = dynamic_cast<const DbError *>(&e)) {
        // Already the Russian sentence of what happened (dberror.h).
        Msg::error(db->message());
        return;
    }
    if (const auto *user = dynamic_cast<const UserError *>(&e)) {
        Msg::error(user->message());
        return;
    }
    Msg::error(Msg::unexpectedErrorText(QString::fromLocal8Bit(e.what())));
}

bool isShowing()
{
    return g_showing;
}

bool guard(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        show(e);
        return false;
    }
}

} // namespace ErrorDisplay

TabelApplication::TabelApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    Msg::useMessageBoxes();
}

bool TabelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ErrorDisplay::show(e);
        return false;
    }
}
