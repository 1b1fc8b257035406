// Renders the program's windows on a database into PNG files, for the
// README and for looking at a layout without a display:
//   screenshots DATABASE SERVER OUT_DIR [LOGIN_WORD [DD.MM.YYYY [DD.MM.YYYY]]]
// The first date is the day sheet's, the second that of the maintenance-work
// list (the day sheet's when not given).
#include "Unit1.h"
#include "Unit19.h"
#include "Unit23.h"
#include "Unit24.h"
#include "Unit25.h"
#include "Unit27.h"
#include "Unit30.h"
#include "Unit31.h"
#include "Unit32.h"
#include "groupingmodel.h"
#include "modal.h"
#include "program.h"
#include "startup.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QHash>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Program::useRussian(); // as the program looks on a workstation
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: screenshots DATABASE SERVER OUT_DIR [LOGIN_WORD]\n");
        return 2;
    }
    if (!Startup::createWindows({args[0], args[1]}))
        return 1;
    const QDir out(args[2]);
    Form23->show();
    Form23->Edit1->setText(QStringLiteral("****"));
    QCoreApplication::processEvents();
    Form23->grab().save(out.filePath(QStringLiteral("login.png")));

    Form23->Edit1->setText(args.value(3, QStringLiteral("7348")));
    Modal::Scope scope([&](QDialog *d) {
        // The timesheets: the shift timesheet of a 30-day month and the
        // maintenance timesheet with its day and night rows.
        // The timesheets by nomenclature group and the general payroll
        // timesheet; the maintenance-work list of a day.
        const QHash<QDialog *, QString> pictures = {
            {Form19, QStringLiteral("timesheet-shifts.png")},
            {Form27, QStringLiteral("timesheet-maintenance.png")},
            {Form31, QStringLiteral("timesheet-groups.png")},
            {Form30, QStringLiteral("timesheet-payroll.png")},
            {Form25, QStringLiteral("maintenance-list.png")},
            {Form24, QStringLiteral("maintenance-entry.png")},
            {Form32, QStringLiteral("history.png")},
        };
        if (pictures.contains(d)) {
            const int width = d == Form19 ? 1180 : d == Form30 ? 820 : 1400;
            if (d == Form32 && !Form32->entries.isEmpty()) // the change of the approval mark
                Form32->entries.last();
            d->show();
            // The picture's size, whatever the screen the tool runs on (the
            // windows fit themselves to it when shown).
            if (d != Form24)
                d->resize(width, d == Form25 ? 460 : 560);
            if (d == Form30) { // the first group's end and the next group's start
                for (int row = 0; row < Form30->Grouping->rowCount(); ++row)
                    if (Form30->Grouping->lineKind(row) == GroupingProxyModel::LineKind::Total) {
                        Form30->DBGridEh1->scrollTo(Form30->Grouping->index(row, 0),
                                                    QAbstractItemView::PositionAtCenter);
                        break;
                    }
            }
            QCoreApplication::processEvents();
            d->grab().save(out.filePath(pictures.value(d)));
            if (d == Form25) // a record of the list opened for a change
                Form25->Button6Click();
            d->hide();
            return int(QDialog::Rejected);
        }
        d->resize(1400, 640);
        d->show();
        const QDate day = QDate::fromString(args.value(4), QStringLiteral("dd.MM.yyyy"));
        if (day.isValid()) {
            Form1->DateT->setDate(day);
            Form1->DateTChange();
        }
        QCoreApplication::processEvents();
        d->grab().save(out.filePath(QStringLiteral("daysheet.png")));
        const QDate shown = Form1->DateT->date();
        const QDate lastMonth = shown.addMonths(-1);
        Form1->DateT->setDate(lastMonth.daysInMonth() == 30 ? lastMonth : shown);
        Form1->N13Click();
        Form1->DateT->setDate(shown);
        Form27->showVariant(Timesheets::Variant::Maintenance, shown);
        Form31->showKind(7777, shown);
        Form30->showMonth(shown);
        const QDate listDay = QDate::fromString(args.value(5), QStringLiteral("dd.MM.yyyy"));
        Form1->DateT->setDate(listDay.isValid() ? listDay : shown);
        Form1->DateTChange();
        Form25->openForDate(Form1->DateT->date());
        Modal::show(Form25);
        Form25->fatigue.close();
        // A position approved and its mark put back, then its history
        // (approval and return, the mark's field marked).
        Form1->DateT->setDate(shown);
        Form1->DateTChange();
        Form1->DBGrid2DblClick();
        Form1->DBGrid2DblClick();
        Form1->N41Click();
        Form1->DateT->setDate(shown);
        return int(QDialog::Rejected);
    });
    Form23->Button1Click();
    Startup::destroyWindows();
    return 0;
}
