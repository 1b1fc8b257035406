#pragma once

#include <QDialog>

class MonthPicker;
class QLabel;
class QListWidget;
class QPushButton;

// "Закрытие месяца": the payroll office closes a paid month or opens it
// again. Shows whether the chosen month is closed and the list of closed
// months; the database itself refuses any change of a closed month.
class ClosedMonthsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ClosedMonthsDialog(QWidget *parent = nullptr);

    // Shows the dialog modally with the month of `day` chosen.
    void showFor(const QDate &day);

    void closeMonthClick();
    void reopenMonthClick();
    // Reads the list again and shows the chosen month's state.
    void refresh();

    MonthPicker *Months;
    QLabel *State;
    QListWidget *Closed;
    QPushButton *CloseButton;
    QPushButton *ReopenButton;
    QPushButton *ExitButton;
};
