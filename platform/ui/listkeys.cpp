/*
 * Turns Insert, Enter or F2, and Delete pressed in a watched control into a click of the add,
 * change or remove button. setButtons may swap the buttons at any time, and the QPointer fields
 * turn null if a button is destroyed.
 */
#include "listkeys.h"

#include <QKeyEvent>
#include <QPushButton>

ListKeys::ListKeys(const Buttons &buttons, QObject *parent) : QObject(parent)
{
    setButtons(buttons);
}

void ListKeys::setButtons(const Buttons &buttons)
{
    m_add = buttons.add;
    m_change = buttons.change;
    m_remove = buttons.remove;
}

void ListKeys::watch(QWidget *control)
{
    control->installEventFilter(this);
}

bool ListKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter of the number pad comes with the keypad modifier.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QPushButton *button = nullptr;
    switch (key->key()) {
    case Qt::Key_Insert: button = m_add; break;
    case Qt::Key_Delete: button = m_remove; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2: button = m_change; break;
    default: return false;
    }
    if (!button)
        return false; // the control's own meaning of the key
    // A hidden or disabled button still consumes its key, because true is returned, so the control
    // never acts on that key either.
    if (!button->isHidden() && button->isEnabled())
        button->click();
    return true;
}
