#include "messages.h"

#include <QRegularExpression>
#include <QTextStream>

namespace Msg {
namespace {

// Until the program installs its message boxes (and in tools without a
// display) a box is a line on the error output, and a question is answered
// with its safe answer: nothing is deleted or overwritten unseen.
class LineService : public Service
{
public:
    Button show(const QString &text, const QString &caption, int buttons, Icon) override
    {
        QTextStream(stderr) << caption << ": " << text << Qt::endl;
        return (buttons & No) ? No : (buttons & Cancel) ? Cancel : Ok;
    }
};

LineService g_lines;
Service *g_default = &g_lines;
Service *g_service = nullptr; // nullptr: the default

} // namespace

Service &service()
{
    return g_service ? *g_service : *g_default;
}

Service *setService(Service *service)
{
    Service *previous = g_service;
    g_service = service;
    return previous;
}

void setDefaultService(Service *service)
{
    g_default = service ? service : &g_lines;
}

QString withDetailLine(const QString &sentence, const QString &detail)
{
    if (detail.isEmpty())
        return sentence;
    return sentence + QLatin1Char('\n') + QString::fromUtf16(kDetailLinePrefix) + detail;
}

QString unexpectedErrorText(const QString &what)
{
    // A sentence of the program's own is Russian already.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    if (!what.trimmed().isEmpty() && !what.contains(latin))
        return what;
    return withDetailLine(QStringLiteral("Внутренняя ошибка программы; действие не выполнено."), what.simplified());
}

Button Recorder::show(const QString &text, const QString &caption, int buttons, Icon icon)
{
    boxes.append({text, caption, buttons, icon});
    if (onShow)
        onShow(boxes.last());
    if (!(buttons & (Yes | No)))
        return Ok;
    if (answers.isEmpty())
        return Yes;
    return answers.takeFirst();
}

QStringList Recorder::texts() const
{
    QStringList out;
    for (const Box &b : boxes)
        out << b.text;
    return out;
}

} // namespace Msg
