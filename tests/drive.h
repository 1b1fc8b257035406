#pragma once

#include "Unit1.h"
#include "Unit23.h"
#include "Unit5.h"
#include "Unit6.h"
#include "dataset.h"
#include "login.h"
#include "messages.h"
#include "modal.h"

#include <QDialog>
#include <QLineEdit>
#include <QtGlobal>
#include <functional>

// Driving the program's windows the way a user does, for the window tests.

// The program's connection logged in with a word's account, as the login
// window leaves it, for tests that drive windows without the login window
// (whose day sheet would end the test's event loops when it closes).
inline bool logInConnection(const QString &word)
{
    const Login::Outcome o = Login::logIn(DataModule6->connectionString(), QString(), word);
    if (o.kind != Login::Outcome::Accepted)
        qWarning("login refused: %s", qPrintable(o.message));
    return o.kind == Login::Outcome::Accepted;
}

// Logs in with a word as the login window does and activates the day sheet.
// False, with the boxes shown on the test's output, when the login was
// refused: a test checks it at once instead of waiting in a window.
inline bool logIntoDaySheet(const QString &word)
{
    Form23->Edit1->setText(word);
    Msg::Recorder boxes;
    bool daySheet = false;
    {
        Modal::Scope scope([&](QDialog *d) {
            daySheet = daySheet || d == Form1;
            return int(QDialog::Rejected);
        });
        Form23->Button1Click();
    }
    if (!daySheet || Form1->RoleText != word || !boxes.boxes.isEmpty()) {
        qWarning("login refused: %s", qPrintable(boxes.texts().join(QLatin1Char('|'))));
        return false;
    }
    Form1->FormActivate();
    return true;
}

// A dialog's "..." opens the worker list in a picking mode; the test picks
// the worker with that id in it, as a foreman would with Enter.
inline void pickWorker(int id, const std::function<void()> &opener)
{
    Modal::Scope scope([&](QDialog *d) {
        if (d != Form5 || !DataModule6->Workers.locate(QStringLiteral("id"), id))
            return int(QDialog::Rejected);
        Form5->Button2Click();
        return Form5->result();
    });
    opener();
}
