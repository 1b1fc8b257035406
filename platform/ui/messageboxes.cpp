/*
 * Routes the program's messages through message boxes. useMessageBoxes installs one static
 * BoxService as the default service. Its show method builds a modal QMessageBox with Russian
 * button labels and maps the clicked button back to a Msg answer. askDelete is built on ask.
 */
#include "messageboxes.h"
#include "messages.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>

namespace Msg {
namespace {

class BoxService : public Service
{
public:
    Button show(const QString &text, const QString &caption, int buttons, Icon icon) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(caption);
        box.setText(text);
        switch (icon) {
        case Icon::Error: box.setIcon(QMessageBox::Critical); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        }
        struct Choice { Button button; QMessageBox::ButtonRole role; const char16_t *label; };
        const Choice choices[] = {
            {Yes, QMessageBox::YesRole, u"Да"},
            {No, QMessageBox::NoRole, u"Нет"},
            {Ok, QMessageBox::AcceptRole, u"OK"},
            {Cancel, QMessageBox::RejectRole, u"Отмена"},
        };
        // Each added push button maps to the Msg answer it stands for. The first button added
        // becomes the default, until a "Нет" button replaces it below.
        QHash<QAbstractButton *, Button> map;
        for (const Choice &c : choices) {
            if (buttons & c.button) {
                QPushButton *b = box.addButton(QString::fromUtf16(c.label), c.role);
                map.insert(b, c.button);
                if (map.size() == 1)
                    box.setDefaultButton(b);
            }
        }
        // A question's safe answer is the default: Enter pressed out of
        // habit deletes nothing.
        if (QAbstractButton *no = map.key(No, nullptr))
            box.setDefaultButton(static_cast<QPushButton *>(no));
        box.exec();
        // When clickedButton is not one of the mapped buttons, the answer falls back to No if No
        // was offered, else Cancel if offered, else Ok.
        return map.value(box.clickedButton(), (buttons & No) ? No : (buttons & Cancel) ? Cancel : Ok);
    }
};

BoxService g_boxes;

} // namespace

bool askDelete(const QString &question, const QString &what)
{
    // A blank description leaves just the question. Otherwise the trimmed question and the
    // description are separated by an empty line.
    const QString shown = what.trimmed();
    return ask(shown.isEmpty() ? question : question.trimmed() + QStringLiteral("\n\n") + shown,
               QStringLiteral("Удаление"));
}

void useMessageBoxes()
{
    setDefaultService(&g_boxes);
}

} // namespace Msg
