#pragma once

#include "role.h"
#include "versioncheck.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTimer;

// The login window, the program's main window. The word typed here decides
// the role; the windows learn it through this window's signals.
class TForm23 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm23(QWidget *parent = nullptr);

    using Role = ::Role;
    static Role roleOf(const QString &entry); // entry trimmed first

    QLineEdit *Edit1;
    QPushButton *Button1;
    QPushButton *Button2;
    QTimer *Timer1;

Q_SIGNALS:
    // A word that opens the program was typed (trimmed), with its role. The
    // program's work runs from here.
    void accepted(::Role role, const QString &entry);
    // A word that opens nothing was typed (trimmed); the window waits for
    // another.
    void refused(const QString &entry);
    // The version check has taken this build's stamp.
    void buildStamped(int date, int time);

public Q_SLOTS:
    // Runs the version check: records this build's stamp, takes the decimal
    // separator, and ends the program when a newer build has run.
    void runVersionCheck();

    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Timer1Timer();

    // Esc and the close box cancel the login.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    BuildStamp m_build; // as the last version check took it
    bool m_activated = false;
    bool m_checking = false;
};

extern TForm23 *Form23;
