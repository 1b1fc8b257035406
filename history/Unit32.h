#pragma once

#include "changehistory.h"
#include "dataset.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class DBGrid;

// "История изменений": who changed what, from which workstation and when,
// with the values before and after. Opened from the day sheet on one
// position, or with a period, a worker and a kind of record to choose.
class TForm32 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm32(QWidget *parent = nullptr);

    // The entries of the filter, and the fields of the current entry.
    Dataset entries;
    Dataset fields;

    QDateEdit *DateFrom;
    QDateEdit *DateTo;     // not included
    QCheckBox *CBox1;      // "по дате записи"
    QLineEdit *EditWorker; // worker number, empty for every worker
    QPushButton *ButtonWorker; // "..." picks from the worker list
    QComboBox *ComboKind;  // kind of record
    QPushButton *Button1;  // "Показать"
    QPushButton *Button2;  // "Excel"
    QPushButton *Button3;  // "Выход"
    QLabel *Label1;        // what is shown
    DBGrid *DBGrid1;       // the entries
    DBGrid *DBGrid2;       // the fields, old beside new

    // The worker list in picking mode, handed in by the program's start-up:
    // the chosen worker's number.
    std::function<std::optional<int>()> pickWorker;

    // The history of one shift position (the filters are then not used).
    void openForPosition(int positionId);
    // Today's changes, every worker and kind; the user filters them.
    void openFiltered(const QDate &today);

    // The filter the controls make.
    ChangeHistory::Filter filterOfControls() const;

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void ButtonWorkerClick();

private:
    void showHistory(const ChangeHistory::Filter &filter, const QString &what);
    void showFields();
    ChangeHistory::Filter m_filter;
    QString m_what;
};

extern TForm32 *Form32;
