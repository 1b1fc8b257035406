#pragma once

#include <QApplication>
#include <exception>
#include <functional>

// The program's last line of defence: an error that no window handled is
// shown in a box with its text, and the program goes on.
namespace ErrorDisplay {

// Shows the exception's text (a DbError's Russian sentence, with the
// server's words below it where they help a technician; a lost connection
// with what became of the action). While one such box is open, further
// errors are not shown on top of it.
void show(const std::exception &e);
bool isShowing();

// Runs an action; anything it throws is shown and swallowed. Returns false
// when the action failed.
bool guard(const std::function<void()> &action);

} // namespace ErrorDisplay

// An application object that catches what escapes event handlers and shows it.
// Its messages are message boxes.
class TabelApplication : public QApplication
{
public:
    TabelApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
