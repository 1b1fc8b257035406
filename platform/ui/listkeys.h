#pragma once

#include <QObject>
#include <QPointer>

class QPushButton;
class QWidget;

// The keys of every list of the program, as the day sheet has them: Insert
// adds, Enter (or F2) changes or picks, Delete deletes. Each key presses its
// button when the button is shown and enabled, so that a role or a mode
// that takes a button away takes its key too. The keys are heard in the
// controls given (the list and its search box), never in a field where
// Delete must edit text.
class ListKeys : public QObject
{
    Q_OBJECT
public:
    struct Buttons {
        QPushButton *add = nullptr;
        QPushButton *change = nullptr; // "Изменить", or "Выбрать" in a picker
        QPushButton *remove = nullptr;
    };

    ListKeys(const Buttons &buttons, QObject *parent);
    // Listens to a control's keys.
    void watch(QWidget *control);
    void setButtons(const Buttons &buttons);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QPushButton> m_add, m_change, m_remove;
};
