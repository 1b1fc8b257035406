#pragma once

#include <QString>
#include <utility>

class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

// The frame every edit dialog of the program shares: its box of fields on
// top, and under it on the right the save button (the default, pressed by
// Enter) and the leave button, which closes the dialog with nothing saved.
// Returns the save and the leave button, in that order (for std::tie).
using DialogButtons = std::pair<QPushButton *, QPushButton *>;
// fixedSize: the dialog keeps the size its fields need.
DialogButtons layOutEditDialog(QDialog *dialog, QWidget *fields, const QString &saveText, const QString &leaveText,
                               bool fixedSize = true);

// An edit of a field that keeps a whole number (hours, pieces): right-aligned,
// at most maxLength characters, and every character typed stays as typed. The
// save checks the text and refuses anything that is not a whole number with a
// sentence naming it; an edit that silently dropped a comma would turn "1,5"
// into 15.
void prepareWholeNumberEdit(QLineEdit *edit, int maxLength = 9);
