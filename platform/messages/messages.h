#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// Message boxes of the program. Windows ask this service instead of calling
// QMessageBox, so that a test can answer questions and read what was shown.
namespace Msg {

enum class Icon { Error, Information, Question, Warning };

enum Button { Ok = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8 };

class Service
{
public:
    virtual ~Service() = default;
    // Shows the box and returns the button pressed.
    virtual Button show(const QString &text, const QString &caption, int buttons, Icon icon) = 0;
};

// The service in use: the one installed last, or else the default. The
// default writes a line on the error output and answers questions with No
// until the program makes message boxes the default (Msg::useMessageBoxes).
Service &service();
// Installs a service (nullptr restores the default); returns the previous one.
Service *setService(Service *service);
// Makes a service the default (nullptr: the lines on the error output).
void setDefaultService(Service *service);

// The common boxes.
inline void error(const QString &text, const QString &caption = QStringLiteral("Ошибка"))
{
    service().show(text, caption, Ok, Icon::Error);
}
inline void info(const QString &text, const QString &caption = QStringLiteral("Информация"))
{
    service().show(text, caption, Ok, Icon::Information);
}
// "Удаление"-style question with Yes and No; true on Yes.
inline bool ask(const QString &text, const QString &caption)
{
    return service().show(text, caption, Yes | No, Icon::Question) == Yes;
}

// The Russian words of a system error number (errno) of a file or folder
// operation, to follow "Не удалось записать файл …: ". The system's own
// texts are English on most workstations and servers.
QString systemErrorText(int errorNumber);

// A failure's original words for a technician (a server's, a library's, a
// system's, often English) follow the user's Russian sentence on a second
// line that starts so; withDetailLine adds it when there are words.
inline constexpr const char16_t *kDetailLinePrefix = u"Подробности для администратора: ";
QString withDetailLine(const QString &sentence, const QString &detail);

// What the user reads of a failure the program did not foresee (an
// exception of the language's library: "std::bad_alloc"): a Russian
// sentence, and its own words for a technician on a second line.
QString unexpectedErrorText(const QString &what);

// For tests: keeps every box and answers questions from a script (Yes when
// the script is empty).
class Recorder : public Service
{
public:
    struct Box {
        QString text;
        QString caption;
        int buttons;
        Icon icon;
    };

    Recorder() { m_previous = setService(this); }
    ~Recorder() override { setService(m_previous); }

    Button show(const QString &text, const QString &caption, int buttons, Icon icon) override;

    QVector<Box> boxes;
    QVector<Button> answers; // taken from the front
    std::function<void(const Box &)> onShow; // runs while the box is "open"

    void clear() { boxes.clear(); }
    QStringList texts() const;

private:
    Service *m_previous = nullptr;
};

} // namespace Msg
