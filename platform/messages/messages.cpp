/*
 * Routes every message box through a replaceable Service. service() picks the calling thread's
 * installed service if there is one, or else the process-wide default. That default starts as a
 * LineService, which prints the caption and text to stderr and picks an answer without asking
 * anyone. Recorder installs itself when constructed and restores the previous service when
 * destroyed, so recorders must be destroyed in reverse order of creation.
 */
#include "messages.h"

#include <QRegularExpression>
#include <QTextStream>

#include <cerrno>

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
        // For Yes|No this gives No, for Yes|Cancel it gives Cancel, and for a box with only Ok it
        // gives Ok.
        return (buttons & No) ? No : (buttons & Cancel) ? Cancel : Ok;
    }
};

LineService g_lines;
Service *g_default = &g_lines;
// Each thread has its own (a batch's worker threads count their own errors);
// nullptr: the default.
thread_local Service *g_service = nullptr;

} // namespace

Service &service()
{
    return g_service ? *g_service : *g_default;
}

// Restoring the returned pointer undoes the install. The returned pointer may be nullptr, which
// means the default was in use on this thread.
Service *setService(Service *service)
{
    Service *previous = g_service;
    g_service = service;
    return previous;
}

void setDefaultService(Service *service)
{
    // Passing nullptr brings back the stderr LineService rather than leaving no default at all.
    g_default = service ? service : &g_lines;
}

QString systemErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT: return QStringLiteral("такой папки или файла нет");
    case ENOTDIR: return QStringLiteral("часть пути не папка, а файл");
    case EISDIR: return QStringLiteral("на месте файла находится папка");
    case EACCES:
    case EPERM: return QStringLiteral("нет прав на запись");
    case EROFS: return QStringLiteral("диск доступен только для чтения");
    case ENOSPC: return QStringLiteral("на диске нет места");
    case EDQUOT: return QStringLiteral("исчерпана квота пользователя на диске");
    case EFBIG: return QStringLiteral("файл слишком велик для этого диска");
    case EIO: return QStringLiteral("ошибка чтения или записи диска");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя файла или пути");
    case ELOOP: return QStringLiteral("в пути замкнутый круг символических ссылок");
    case EEXIST: return QStringLiteral("такой файл уже есть");
    case ENOTEMPTY: return QStringLiteral("папка не пуста");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("файл занят другой программой");
    case EXDEV: return QStringLiteral("файл нельзя перенести на другой диск");
    case EMFILE:
    case ENFILE: return QStringLiteral("открыто слишком много файлов");
    case ENOMEM: return QStringLiteral("не хватает памяти");
    case ENXIO:
    case ENODEV: return QStringLiteral("устройство недоступно");
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN: return QStringLiteral("сетевой диск недоступен");
    case EINVAL: return QStringLiteral("недопустимое имя файла");
    case EAGAIN: return QStringLiteral("диск временно недоступен, повторите позже");
    // Several error numbers share one phrase, for example EACCES and EPERM, or EMFILE and ENFILE.
    // Any number not listed gets a generic phrase that carries the number itself.
    default: return QStringLiteral("системная ошибка № %1").arg(errorNumber);
    }
}

QString withDetailLine(const QString &sentence, const QString &detail)
{
    // An empty detail adds neither the newline nor the prefix.
    if (detail.isEmpty())
        return sentence;
    return sentence + QLatin1Char('\n') + QString::fromUtf16(kDetailLinePrefix) + detail;
}

QString unexpectedErrorText(const QString &what)
{
    // A sentence of the program's own is Russian already.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // A non-blank text without Latin letters is passed through unchanged. "std::bad_alloc" has
    // Latin letters, so it gets the generic sentence plus a detail line with the collapsed
    // whitespace form of the text. A blank text simplifies to empty, so it gets the sentence
    // alone.
    if (!what.trimmed().isEmpty() && !what.contains(latin))
        return what;
    return withDetailLine(QStringLiteral("Внутренняя ошибка программы; действие не выполнено."), what.simplified());
}

Button Recorder::show(const QString &text, const QString &caption, int buttons, Icon icon)
{
    // The box is appended before onShow runs, so boxes.last() is the box being shown.
    boxes.append({text, caption, buttons, icon});
    if (onShow)
        onShow(boxes.last());
    // A box without Yes or No returns Ok and consumes no scripted answer.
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
