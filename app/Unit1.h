#pragma once

#include "role.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

class QAction;
class QCheckBox;
class QDateEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTimer;
class Command;
class Dataset;
class DBGrid;

// The day sheet: the shift positions of one date and one shift, the
// program's working window. Shown modally after the login; closing it ends
// the program.
class TForm1 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The window's start, once the data module is connected: the day
    // sheet's lists bound and the version-check timer running.
    void FormCreate();

    // What the login's role may not use here is disabled for the rest of the
    // run; the timesheet menu is for the access codes only.
    void applyRights(Role role);

    // Shown value of the shift selector: 1, 2, 3, or 4 for overtime.
    int ShiftMode = 1;
    // What was typed at login (a role word or an access code; a personal
    // account's name), and the role the database gave it.
    QString RoleText;
    Role role = Role::None;
    // The shift list of ShiftMode, as the last add, change or approve took it.
    Dataset *CurrentShiftQuery = nullptr;
    // This build's stamp, as the version check took it.
    int BuildDate = 0;
    int BuildTime = 0;

    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    QRadioButton *RadioButton4;
    QDateEdit *DateT;
    QCheckBox *CBox1;
    DBGrid *DBGrid2;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;
    QPushButton *Button8;
    QPushButton *Button5;
    QPushButton *Button4;
    QMenu *PopupMenu1;
    QAction *N21;
    QMenuBar *MainMenu1;
    QMenu *N2;
    QAction *N1, *N3, *N4, *N6, *N8;
    QMenu *N11;
    QAction *N9, *N13;
    QMenu *N14;
    QAction *N20, *N22;
    QMenu *N15;
    QAction *N18, *N19;
    QAction *N17, *N23;
    QAction *NClosedMonths; // "Закрытие месяца…", full access only, as the whole menu
    QAction *NExportFolder; // "Папка для книг Excel…"
    QMenu *N7;
    QAction *N10;
    QMenu *N40;          // "История"
    QAction *N41, *N42;  // the selected position's history, a period's
    QAction *N5;
    QTimer *Timer1;
    Command *updtOK;

Q_SIGNALS:
    // Timer1: the version check is due (every 30 seconds).
    void versionCheckDue();

public Q_SLOTS:
    void FormActivate();
    void DateTChange();
    void DateTKeyPress();
    void CBox1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void Button8Click();
    void DBGrid2DblClick();
    void Button1Click();
    void Button2Click();
    void N21Click();
    void Button3Click();
    void Button4Click();
    void N5Click();
    void Timer1Timer();
    void N1Click();
    void N3Click();
    void N4Click();
    void N6Click();
    void N8Click();
    void N10Click();
    void N41Click();
    void N42Click();
    void Button5Click();
    void N13Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectShift(int shift);
    void openShiftLists(const QDate &date);
    void closeShiftLists();
    Dataset &listOfShift() const;
    // Shows a window of the program over this one; when it closes this
    // window becomes active again.
    int showChild(QDialog *window);
    void addHistoryMenu();
    void styleCheckBox();

    bool m_firstShow = true;
};

extern TForm1 *Form1;
