/*
 * Checks the login window against the test server. The typed word is a password the server checks,
 * the login role's group decides the program's role, and the role decides which day-sheet and
 * report controls are enabled. login() types the word and clicks the button while a Modal::Scope
 * records every modal dialog and rejects it at once, so a granted login shows exactly the day
 * sheet and then returns. The file also covers the workstation TLS settings file found through
 * TABEL_CONFIG, the keyboard path through the window, and cancelling it.
 */
#include "Unit1.h"
#include "Unit18.h"
#include "Unit23.h"
#include "Unit6.h"
#include "connection.h"
#include "dataset.h"
#include "dbgrid.h"
#include "messages.h"
#include "modal.h"
#include "program.h"
#include "startup.h"
#include "testdb.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QProcessEnvironment>
#include <QTest>

// The login words and what each role may use in the day sheet.
class TestLogin : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("login")};
    // Holds the dialogs opened modally during a login and is cleared by init: a granted login adds
    // the day sheet, a refused one adds nothing.
    QList<QDialog *> shown;

    // Logs in with a word; the day sheet "closes" at once.
    void login(const QString &word)
    {
        Form23->Edit1->setText(word);
        // Returns Rejected at once, so the click comes back without waiting for anyone to close
        // the day sheet.
        Modal::Scope scope([this](QDialog *d) {
            shown << d;
            return int(QDialog::Rejected);
        });
        Form23->Button1Click();
    }

private Q_SLOTS:
    // A personal account of the payroll office, made as a DBA makes one.
    void initTestCase()
    {
        // The password travels in the environment, not on the command line. The script adds a
        // personal account to the payroll group of the test cluster and must exit with code 0
        // within 30 s.
        QProcess add;
        add.setProcessEnvironment([] {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGTABEL_NEW_PASSWORD"), QStringLiteral("Её-пароль 1"));
            return env;
        }());
        add.start(QStringLiteral("bash"), {QStringLiteral(TABEL_CLUSTER_SCRIPT), QStringLiteral("add-user"),
                                           QStringLiteral(TABEL_TEST_CLUSTER), db.name(), QStringLiteral("ivanova"),
                                           QStringLiteral("tabel_payroll")});
        QVERIFY(add.waitForFinished(30000) && add.exitCode() == 0);

    }

    void init()
    {
        Program::resetForTests();
        shown.clear();
        // Fresh windows for each test, so focus, typed text and role do not carry over from one
        // test to the next.
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
    }
    void cleanup() { Startup::destroyWindows(); }

    // The words are passwords that the server checks: each opens its login
    // role, and the role's group gives the program's role.
    void words_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("account");
        using R = TForm23::Role;
        // Columns: the user name typed, the word typed, the expected role, and the account the
        // server reports as current_user afterwards. A refused login leaves the connection on the
        // start-up account.
        QTest::newRow("code 8") << "" << "63570142" << int(R::FullAccess) << "tabel_word_full1";
        QTest::newRow("code 4") << "" << "7348" << int(R::FullAccess) << "tabel_word_full2";
        QTest::newRow("payroll") << "" << "vilgut" << int(R::PayrollOffice) << "tabel_word_payroll";
        QTest::newRow("master") << "" << "truvell" << int(R::Master) << "tabel_word_master";
        // Blanks and tabs around the word are trimmed, but case is kept, so the upper-case
        // spelling is refused.
        QTest::newRow("master blanks") << "" << "  truvell \t" << int(R::Master) << "tabel_word_master";
        QTest::newRow("master upper") << "" << "Truvell" << int(R::None) << "tabel_start";
        QTest::newRow("storekeeper") << "" << "gelvo" << int(R::Storekeeper) << "tabel_word_store";
        QTest::newRow("empty") << "" << "" << int(R::None) << "tabel_start";
        QTest::newRow("code part") << "" << "734" << int(R::None) << "tabel_start";
        QTest::newRow("start-up password") << "" << "tabel-start" << int(R::None) << "tabel_start";
        // A personal account opens only with its own name and password. A shared word under its
        // name, its password under a shared account's name, and an account in no group are all
        // refused.
        QTest::newRow("personal") << "ivanova" << "Её-пароль 1" << int(R::PayrollOffice) << "ivanova";
        QTest::newRow("personal, shared word") << "ivanova" << "vilgut" << int(R::None) << "tabel_start";
        QTest::newRow("personal, other's name") << "tabel_word_master" << "Её-пароль 1" << int(R::None) << "tabel_start";
        QTest::newRow("owner, in no group") << "sys" << "pelvuxa" << int(R::None) << "tabel_start";
    }
    void words()
    {
        QFETCH(QString, user);
        QFETCH(QString, entry);
        QFETCH(int, role);
        QFETCH(QString, account);
        Msg::Recorder boxes;
        Form23->Edit2->setText(user);
        login(entry);
        QCOMPARE(int(Form1->role), role);
        // A granted login shows the day sheet once and raises no box; a refused one raises one box
        // and shows nothing.
        QCOMPARE(shown.size(), role == int(TForm23::Role::None) ? 0 : 1);
        QCOMPARE(boxes.boxes.size(), role == int(TForm23::Role::None) ? 1 : 0);
        // The wrong-data text is checked only when no user name was typed.
        if (role == int(TForm23::Role::None) && user.isEmpty())
            QCOMPARE(boxes.texts(), QStringList{"Введены неверные данные."});
        // The program's connection is the account's, as the server sees it.
        QCOMPARE(db.value(QStringLiteral("select current_user"), QString::fromLatin1(kMainConnection)).toString(), account);
    }

    void rights_data()
    {
        QTest::addColumn<QString>("word");
        // add, change, delete, shifts, weekend, refresh, list, date, books menu, timesheet menu
        QTest::addColumn<QString>("enabled");
        // summary reports: by workers, by products, detailed by workers, detailed by products, export, kind
        QTest::addColumn<QString>("reports");
        QTest::addColumn<int>("kind");
        // Each character is one flag in the order of the comments above, 1 for enabled and 0 for
        // disabled; kind is the selected item of the report kind group.
        QTest::newRow("full access") << "7348" << "1111111111" << "111111" << 0;
        QTest::newRow("payroll office") << "vilgut" << "0000000000" << "111111" << 0;
        QTest::newRow("master") << "truvell" << "1001111100" << "000101" << 0;
        QTest::newRow("storekeeper") << "gelvo" << "0001111100" << "000100" << 1;
    }
    void rights()
    {
        QFETCH(QString, word);
        QFETCH(QString, enabled);
        QFETCH(QString, reports);
        QFETCH(int, kind);
        Msg::Recorder boxes;
        // The spaces around the word show that trimming also holds when the rights are applied.
        login(QStringLiteral(" ") + word + QStringLiteral(" "));
        QCOMPARE(shown, QList<QDialog *>{Form1});
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(Program::endRequested()); // closing the day sheet ends the program
        TForm1 *f = Form1;
        // The shifts flag is 1 only when both the first and the fourth shift buttons are enabled.
        const bool states[] = {f->Button1->isEnabled(), f->Button2->isEnabled(), f->Button3->isEnabled(),
                               f->RadioButton1->isEnabled() && f->RadioButton4->isEnabled(), f->CBox1->isEnabled(),
                               f->Button8->isEnabled(), f->DBGrid2->isEnabled(), f->DateT->isEnabled(),
                               f->N2->menuAction()->isEnabled(), f->N11->menuAction()->isEnabled()};
        QString got;
        for (bool s : states)
            got += s ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, enabled);
        const bool reportStates[] = {Form18->Button4->isEnabled(), Form18->Button2->isEnabled(), Form18->Button1->isEnabled(),
                                     Form18->Button3->isEnabled(), Form18->Button6->isEnabled(),
                                     Form18->RadioGroup1->isEnabled()};
        got.clear();
        for (bool s : reportStates)
            got += s ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, reports);
        QCOMPARE(Form18->RadioGroup1->itemIndex(), kind);
        QVERIFY(Form18->Button5->isEnabled());
        // Always usable.
        QVERIFY(f->N7->menuAction()->isEnabled() && f->N5->isEnabled() && f->Button4->isEnabled());
        // RoleText keeps the trimmed word. Every role starts on shift 1, and all four shift lists
        // get the same ok parameter.
        QCOMPARE(f->RoleText, word);
        QCOMPARE(f->ShiftMode, 1);
        for (int shift = 1; shift <= 4; ++shift)
            QCOMPARE(DataModule6->shiftList(shift).param(QStringLiteral("ok")).toString(), QStringLiteral("ta"));
    }

    void refusedThenAccepted()
    {
        Msg::Recorder boxes;
        // The upper-case word is refused with an error box. The timesheet menu stays disabled and
        // the program keeps running, so a second try in the same window can still succeed.
        login(QStringLiteral("TRUVELL"));
        QVERIFY(shown.isEmpty());
        QCOMPARE(boxes.texts(), QStringList{"Введены неверные данные."});
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Ошибка"));
        QVERIFY(!Form1->N11->menuAction()->isEnabled());
        QVERIFY(!Program::endRequested());
        login(QStringLiteral("63570142"));
        QCOMPARE(shown, QList<QDialog *>{Form1});
        QVERIFY(Form1->N11->menuAction()->isEnabled());
    }

    // The keyboard road: the focus starts in the word; Enter in the name
    // moves on to the word instead of logging in.
    void enterMovesOn()
    {
        Msg::Recorder boxes;
        Form23->show();
        Form23->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form23));
        QVERIFY(Form23->Edit1->hasFocus());
        Form23->Edit2->setFocus();
        Form23->Edit2->setText(QStringLiteral("ivanova"));
        // Return in the user name field only moves focus to the word field; nothing is shown and
        // no box appears.
        QTest::keyClick(Form23->Edit2, Qt::Key_Return);
        QVERIFY(Form23->Edit1->hasFocus());
        QVERIFY(shown.isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(Form23->Edit2->accessibleName(), QStringLiteral("Пользователь"));
        Form23->hide();
    }

    // The workstation's encryption setting: TLS first without one, what the
    // file demands with one, and a line the program does not know refused
    // rather than read as less.
    void tlsSetting_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("rootCertificate");
        QTest::addColumn<bool>("refused");
        // Columns: the file text, the expected mode, the root certificate and whether the setting
        // is refused. A null file text means no file is written, and an empty mode means none is
        // expected.
        QTest::newRow("no file") << QString() << "prefer" << "" << false;
        QTest::newRow("as shipped") << "# комментарий\nsslmode = prefer\n" << "prefer" << "" << false;
        QTest::newRow("require") << "sslmode=require" << "require" << "" << false;
        QTest::newRow("verify-full") << "sslmode = verify-full\nsslrootcert = /etc/tabel/root.crt"
                                     << "verify-full" << "/etc/tabel/root.crt" << false;
        // verify-full without sslrootcert, an unknown mode and a misspelt key are all refused
        // rather than read as a weaker setting.
        QTest::newRow("verify without root") << "sslmode = verify-full" << "" << "" << true;
        QTest::newRow("allow") << "sslmode = allow" << "" << "" << true;
        QTest::newRow("typo") << "sslmod = require" << "" << "" << true;
    }
    void tlsSetting()
    {
        QFETCH(QString, file);
        QFETCH(QString, mode);
        QFETCH(QString, rootCertificate);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tabel.conf"));
        // isNull rather than isEmpty: the "no file" row passes a null string, so the path then
        // names a file that does not exist.
        if (!file.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.toUtf8());
        }
        qputenv("TABEL_CONFIG", path.toLocal8Bit());
        const Connection::Tls tls = Connection::tlsSetting();
        QString error;
        const bool opened = Connection::open(QStringLiteral("tls"), Connection::connectionString(db.name(), TestDb::socketDir()),
                                             Connection::Account{QStringLiteral("tabel_start"), QStringLiteral("tabel-start")},
                                             &error);
        const QString options = Connection::connectOptions();
        // Unset before any check, since a failed QCOMPARE returns early and would otherwise leave
        // the variable set for later tests.
        qunsetenv("TABEL_CONFIG");
        QCOMPARE(!tls.error.isEmpty(), refused);
        // A refused setting makes open() fail with exactly the error tlsSetting() reported, and
        // that error names the settings file.
        if (refused) {
            QVERIFY(!opened);
            QCOMPARE(error, tls.error);
            QVERIFY2(error.contains(QStringLiteral("файле настроек")), qPrintable(error));
            return;
        }
        QCOMPARE(tls.mode, mode);
        QCOMPARE(tls.rootCertificate, rootCertificate);
        // The options start with the mode, name the workstation as application_name, and carry
        // sslrootcert only when a root certificate was given.
        QVERIFY2(options.startsWith(QStringLiteral("sslmode=") + mode + QLatin1Char(';')), qPrintable(options));
        QVERIFY(options.contains(QStringLiteral("application_name='%1'").arg(Connection::workstationName())));
        QCOMPARE(options.contains(QStringLiteral("sslrootcert='%1'").arg(rootCertificate)), !rootCertificate.isEmpty());
    }

    void cancelEndsTheProgram()
    {
        // Rejecting the login window must end the program, unlike a refused login, which leaves it
        // running.
        Form23->reject(); // Esc, "Отмена" or the close box
        QVERIFY(Program::endRequested());
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
