#pragma once

#include "role.h"
#include "versioncheck.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTimer;

// The login window, the program's main window. The word typed here is a
// password that the database checks: a shared login word, or with a name in
// "Пользователь" that person's own. The account's group decides the role;
// the windows learn it through this window's signals.
class TForm23 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm23(QWidget *parent = nullptr);

    using Role = ::Role;

    QLineEdit *Edit2; // "Пользователь": empty for the shared words
    QLineEdit *Edit1;
    QPushButton *Button1;
    QPushButton *Button2;
    QTimer *Timer1;

Q_SIGNALS:
    // A word that opens the program was typed (trimmed), with its role; for
    // a personal account the entry is the account's name. The program's
    // work runs from here, logged in as the account the word opened.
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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BuildStamp m_build; // as the last version check took it
    bool m_activated = false;
    bool m_checking = false;
};

extern TForm23 *Form23;
