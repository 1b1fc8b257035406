#pragma once

#include "dataset.h"
#include "maintenancework.h"
#include "picks.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The maintenance-work dialog ("Хоз. работы/среднесдельная (24)"): one
// record of maintenance work or average piecework, its worker, nomenclature
// group, kind, hours and night flag; the price follows the kind's hourly
// price, whether the day is a day off (its opener says) and "Ночные".
class TForm24 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm24(QWidget *parent = nullptr);

    // The kinds of work with their hourly prices.
    Dataset type_work;

    int WorkerId = 0;
    qint64 GroupId = 0;
    int Mode = 0; // 0 add, 1 change

    QGroupBox *GroupBox1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QLineEdit *Edit1;  // worker
    QPushButton *Button3;
    QLineEdit *Edit2;  // nomenclature group
    QPushButton *Button4;
    QComboBox *cb_type_work;
    QLineEdit *Edit6;  // hours
    QLineEdit *DBEdit1; // the kind's price per hour
    QLineEdit *DBEdit2; // the amount
    QCheckBox *CBox1;  // "Ночные"
    QPushButton *Button1; // "Записать"
    QPushButton *Button6; // "Выход"

    // The openers of the list window, with the list's date and whether it
    // is a day off ("Выходной"). The caller then shows the dialog, closes
    // type_work afterwards and, when the dialog was accepted (a record was
    // saved), reads its list again.
    void openAdd(const QDate &date, bool dayOff);
    void openChange(const Dataset &row, const QDate &date, bool dayOff);

    // The kind chosen in the list (its id; 0 when none).
    int kind() const;

    // The worker and group pickers behind the two "..." buttons, given by
    // whoever builds the windows: each shows its list and answers with the
    // choice, or nothing when the user chose none.
    std::function<std::optional<PickedWorker>()> pickWorker;
    std::function<std::optional<NomGroup>()> pickGroup;

public Q_SLOTS:
    void Button1Click();
    void Button3Click();
    void Button4Click();
    void cb_type_workChange();
    void showAmount();

protected:
    // The clerk's road from the keyboard: the worker's "..." first; each pick
    // moves on to the next field; Enter in the kind goes on to the hours,
    // Enter in the hours saves.
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillKinds();
    void selectKind(int kind);
    void setDay(const QDate &date, bool dayOff);

    int m_recordId = 0;
    MaintenanceWork::Place m_seen; // where the changed record stood when the dialog was opened
    QDate m_date;        // the day of the record
    bool m_dayOff = false;
};

extern TForm24 *Form24;
