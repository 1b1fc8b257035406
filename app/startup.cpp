#include "startup.h"
#include "Unit1.h"
#include "Unit11.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit7.h"
#include "Unit8.h"
#include "Unit9.h"
#include "Unit10.h"
#include "Unit22.h"
#include "Unit26.h"
#include "Unit29.h"
#include "Unit23.h"
#include "Unit6.h"
#include "Unit15.h"
#include "Unit16.h"
#include "Unit17.h"
#include "Unit18.h"
#include "Unit19.h"
#include "Unit20.h"
#include "Unit21.h"
#include "Unit24.h"
#include "Unit25.h"
#include "Unit27.h"
#include "Unit30.h"
#include "Unit31.h"
#include "Unit32.h"

#include "messages.h"
#include "modal.h"
#include "program.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QTimer>

namespace Startup {
namespace {

// What a login entry means for the windows, accepted or not: the day sheet
// keeps the word and starts on the first shift, and each window disables
// what the role may not use (a refused word closes the timesheet menu).
void takeLogin(Role role, const QString &entry)
{
    Form1->ShiftMode = 1;
    Form1->RoleText = entry;
    Form1->applyRights(role);
    Form18->applyRights(role);
}

// The program's work after an accepted login: the login window hides, the
// day sheet is shown modally, and when it closes the login window closes and
// the program ends.
void runDaySheet()
{
    Form23->hide();
    Modal::show(Form1);
    Form23->close();
    Program::requestEnd();
}

void wireWindows()
{
    // The day sheet's timer runs the login window's version check, which
    // hands the build stamp to the day sheet.
    QObject::connect(Form1, &TForm1::versionCheckDue, Form23, &TForm23::runVersionCheck);
    QObject::connect(Form23, &TForm23::buildStamped, Form1, [](int date, int time) {
        Form1->BuildDate = date;
        Form1->BuildTime = time;
    });
    QObject::connect(Form23, &TForm23::refused, Form1, [](const QString &entry) { takeLogin(Role::None, entry); });
    QObject::connect(Form23, &TForm23::accepted, Form1, [](Role role, const QString &entry) {
        takeLogin(role, entry);
        runDaySheet();
    });
    // The maintenance-work dialog chooses its worker and its group in the
    // lists of the reference books.
    Form24->pickWorker = [] { return Form5->showPicking(); };
    Form24->pickGroup = [] { return Form26->showPicking(); };
    Form32->pickWorker = []() -> std::optional<int> {
        if (const auto worker = Form5->showPicking())
            return worker->id;
        return std::nullopt;
    };
}

} // namespace

bool createWindows(const QStringList &arguments)
{
    // The data module and its connection come first: every window works on
    // them.
    DataModule6 = new TDataModule6;
    QString why;
    if (!DataModule6->connectDatabase(arguments, &why)) {
        // The message of old, then which servers were tried and why, in
        // Russian; the client library's own words stay out of the box.
        const QString reasons = why.section(QLatin1Char('\n') + QString::fromUtf16(Msg::kDetailLinePrefix), 0, 0);
        Msg::service().show(QStringLiteral("Подключение к БД отсутсвует!!!\n") + reasons, QStringLiteral("Ошибка!"),
                            Msg::Ok, Msg::Icon::Error);
        Program::requestEnd();
        return false;
    }
    Form1 = new TForm1;
    Form1->FormCreate();
    // The login window, the program's main window.
    Form23 = new TForm23;
    // The other windows, in this order. Each lives until the program ends.
    // -- windows: begin
    Form2 = new TForm2(Form1);
    Form3 = new TForm3(Form1);
    Form4 = new TForm4(Form1);
    Form5 = new TForm5(Form1);
    Form7 = new TForm7(Form1);
    Form8 = new TForm8(Form1);
    Form9 = new TForm9(Form1);
    Form10 = new TForm10(Form1);
    Form11 = new TForm11(Form1);
    Form18 = new TForm18;
    Form19 = new TForm19(Form1);
    Form21 = new TForm21;
    Form15 = new TForm15;
    Form16 = new TForm16;
    Form17 = new TForm17;
    Form20 = new TForm20;
    Form22 = new TForm22(Form1);
    Form24 = new TForm24;
    Form25 = new TForm25;
    Form26 = new TForm26;
    Form27 = new TForm27(Form1);
    Form29 = new TForm29;
    Form31 = new TForm31(Form1);
    Form30 = new TForm30(Form1);
    Form32 = new TForm32(Form1);
    // -- windows: end
    wireWindows();
    return true;
}

int run(const QStringList &arguments)
{
    if (!createWindows(arguments)) {
        destroyWindows();
        return 1;
    }
    // The login window is shown, and so its version check run, from inside
    // the event loop: an end asked for before the loop runs would be lost,
    // and a too old build would go on working.
    QTimer::singleShot(0, Form23, [] {
        if (!Program::endRequested())
            Form23->show();
    });
    const int result = Program::endRequested() ? 0 : QApplication::exec();
    destroyWindows();
    return result;
}

void destroyWindows()
{
    // -- destroy: begin
    delete Form32;
    Form32 = nullptr;
    delete Form30;
    Form30 = nullptr;
    delete Form31;
    Form31 = nullptr;
    delete Form29;
    Form29 = nullptr;
    delete Form27;
    Form27 = nullptr;
    delete Form26;
    Form26 = nullptr;
    delete Form25;
    Form25 = nullptr;
    delete Form24;
    Form24 = nullptr;
    delete Form22;
    Form22 = nullptr;
    delete Form20;
    Form20 = nullptr;
    delete Form17;
    Form17 = nullptr;
    delete Form16;
    Form16 = nullptr;
    delete Form15;
    Form15 = nullptr;
    delete Form21;
    Form21 = nullptr;
    delete Form19;
    Form19 = nullptr;
    delete Form18;
    Form18 = nullptr;
    delete Form11;
    Form11 = nullptr;
    delete Form10;
    Form10 = nullptr;
    delete Form9;
    Form9 = nullptr;
    delete Form8;
    Form8 = nullptr;
    delete Form7;
    Form7 = nullptr;
    delete Form5;
    Form5 = nullptr;
    delete Form4;
    Form4 = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    // -- destroy: end
    delete Form23;
    Form23 = nullptr;
    delete Form1;
    Form1 = nullptr;
    delete DataModule6;
    DataModule6 = nullptr;
}

} // namespace Startup
