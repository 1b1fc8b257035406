#pragma once

#include <QString>
#include <utility>

class QDialog;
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
