/*
 * Builds the frame shared by the edit dialogs: fields on top, then a right-aligned row with the
 * default save button and a leave button wired to reject. It also sets up line edits for whole
 * numbers.
 */
#include "editdialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DialogButtons layOutEditDialog(QDialog *dialog, QWidget *fields, const QString &saveText, const QString &leaveText,
                               bool fixedSize)
{
    auto *save = new QPushButton(saveText, dialog);
    auto *leave = new QPushButton(leaveText, dialog);
    save->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(leave);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(fields);
    layout->addLayout(buttons);
    if (fixedSize)
        layout->setSizeConstraint(QLayout::SetFixedSize);
    // Only leave is wired here; the caller connects save through the returned pair.
    QObject::connect(leave, &QPushButton::clicked, dialog, &QDialog::reject);
    return {save, leave};
}

void prepareWholeNumberEdit(QLineEdit *edit, int maxLength)
{
    // Any validator is removed so every typed character stays, letting the save's check name the
    // bad text.
    edit->setValidator(nullptr);
    edit->setMaxLength(maxLength);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}
