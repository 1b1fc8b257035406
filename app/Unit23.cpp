#include "Unit23.h"
#include "Unit6.h"
#include "login.h"
#include "dataset.h"
#include "errordisplay.h"
#include "messages.h"
#include "program.h"
#include "scopeguard.h"
#include "waitcursor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TForm23 *Form23 = nullptr;

TForm23::TForm23(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form23"));
    setWindowTitle(QStringLiteral("Авторизация"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    auto *userLabel = new QLabel(QStringLiteral("П&ользователь:"), this);
    userLabel->setBuddy(Edit2);
    Edit2->setAccessibleName(QStringLiteral("Пользователь"));
    Edit2->setToolTip(QStringLiteral("Пусто — общий пароль роли; имя — личная учётная запись"));
    // Enter in the name goes on to the word instead of logging in.
    Edit2->installEventFilter(this);

    Edit1 = new QLineEdit(this);
    Edit1->setEchoMode(QLineEdit::Password);
    auto *label = new QLabel(QStringLiteral("&Пароль:"), this);
    label->setBuddy(Edit1);
    Edit1->setAccessibleName(QStringLiteral("Пароль"));

    Button1 = new QPushButton(QStringLiteral("Вход"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setAutoDefault(false);

    auto *row = new QFormLayout;
    row->addRow(userLabel, Edit2);
    row->addRow(label, Edit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    Timer1 = new QTimer(this);
    Timer1->setInterval(5000);
    Timer1->setSingleShot(true);

    // The word is typed first, as ever; the name above it is one Shift+Tab
    // (or Alt+О) away.
    setTabOrder(Edit2, Edit1);
    Edit1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TForm23::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm23::Button2Click);
    connect(Timer1, &QTimer::timeout, this, &TForm23::Timer1Timer);
}

bool TForm23::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit1->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm23::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        FormActivate();
    }
}

void TForm23::FormActivate()
{
    runVersionCheck();
    setWindowTitle(QStringLiteral("Авторизация (build: %1.%2)").arg(m_build.date).arg(m_build.time));
}

void TForm23::runVersionCheck()
{
    // Not again while a check waits in its message box, nor while an error
    // (an unreachable server) is on the screen: no pile of boxes.
    if (m_checking || ErrorDisplay::isShowing())
        return;
    m_checking = true;
    const ScopeGuard done([this] { m_checking = false; });
    m_build = currentBuildStamp();
    Q_EMIT buildStamped(m_build.date, m_build.time);
    const VersionCheckResult result = checkVersion(m_build, QString::fromLatin1(kMainConnection));
    DataModule6->DbDelim = result.delimiter;
    if (result.tooOld) {
        // The program ends five seconds from now, answered or not.
        Timer1->start();
        Msg::error(QStringLiteral("Версия программы не соответсвует БД! Запустите программу через 5 мин."));
        Program::requestEnd();
    }
}

void TForm23::Button1Click()
{
    // A too old build goes no further than this window.
    if (Program::endRequested())
        return;
    const QString user = Edit2->text().trimmed();
    const QString entry = Edit1->text().trimmed();
    // Positions marked "ta" are never listed, whatever the role.
    for (int shift = 1; shift <= 4; ++shift)
        DataModule6->shiftList(shift).setParam(QStringLiteral("ok"), QStringLiteral("ta"));
    // The server checks the word; a wrong one is in its log, not counted here.
    const Login::Outcome outcome = [&] {
        WaitCursor wait;
        return Login::logIn(DataModule6->connectionString(), user, entry);
    }();
    if (outcome.kind != Login::Outcome::Accepted) {
        Q_EMIT refused(entry);
        Msg::error(outcome.message);
        return;
    }
    Q_EMIT accepted(outcome.role, user.isEmpty() ? entry : user);
}

void TForm23::Button2Click()
{
    close();
    Program::requestEnd();
}

void TForm23::reject()
{
    Button2Click();
}

void TForm23::Timer1Timer()
{
    Program::requestEnd();
}
