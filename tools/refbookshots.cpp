// Renders the reference books of products, operations, kinds of operation
// and nomenclature groups with their dialogs to PNG files:
//   refbookshots DATABASE SERVER OUT_DIR [LOGIN_WORD]
#include "Unit1.h"
#include "Unit10.h"
#include "Unit22.h"
#include "Unit26.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit6.h"
#include "Unit8.h"
#include "login.h"
#include "modal.h"
#include "startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLocale>
#include <QPixmap>
#include <cstdio>
#include <functional>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: refbookshots DATABASE SERVER OUT_DIR [LOGIN_WORD]\n");
        return 2;
    }
    if (!Startup::createWindows({args[0], args[1]}))
        return 1;
    // The books are the full-access role's: its account, as after the login.
    const Login::Outcome login = Login::logIn(DataModule6->connectionString(), QString(), args.value(3, QStringLiteral("7348")));
    if (login.kind != Login::Outcome::Accepted) {
        std::fprintf(stderr, "%s\n", qPrintable(login.message));
        return 1;
    }
    const QDir out(args[2]);

    // Each window shown is saved under its name; `inside` runs while the
    // list is shown (to open its dialog).
    std::function<void()> inside;
    Modal::Scope scope([&](QDialog *d) {
        d->show();
        QCoreApplication::processEvents();
        QString name = out.filePath(QStringLiteral("refbook-%1.png").arg(d->objectName().toLower()));
        if (d == Form26 && Form26->Tag == 24)
            name.replace(QStringLiteral(".png"), QStringLiteral("-pick.png"));
        d->grab().save(name);
        if (inside) {
            auto run = std::move(inside);
            inside = nullptr;
            run();
        }
        d->hide();
        return int(QDialog::Rejected);
    });

    inside = [] { Form3->Button2Click(); };
    Form1->N3Click();
    inside = [] {
        DataModule6->Oper.setRecNo(5);
        Form4->Button2Click();
    };
    Form1->N4Click();
    inside = [] {
        DataModule6->Oper.setRecNo(5);
        Form4->CheckBox1->setChecked(true);
        Form4->DBGrid1DblClick();
    };
    Form1->N4Click();
    inside = [] { Form8->Button2Click(); };
    Form1->N6Click();
    inside = [] { Form26->DBGrid1DblClick(); };
    Form1->N8Click();
    inside = nullptr;
    Form26->showPicking();
    Startup::destroyWindows();
    return 0;
}
