// The payroll office closes and reopens a month in its dialog.
#include "closedmonths.h"
#include "closedmonthsdialog.h"
#include "messages.h"
#include "monthpicker.h"
#include "testdb.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// The db member creates the database and opens the program's connection before any slot runs, so
// the dialog works on it.
class TestClosedMonthsWindow : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("closed_months_window")};

private Q_SLOTS:
    void closeAndReopen()
    {
        ClosedMonthsDialog dialog;
        dialog.Months->setMonth(MonthRange(2026, 11));
        // With November open, refresh must enable only the close button and report the month as
        // open.
        dialog.refresh();
        QVERIFY(dialog.CloseButton->isEnabled() && !dialog.ReopenButton->isEnabled());
        QCOMPARE(dialog.State->text(), QStringLiteral("Месяц ноябрь 2026 г. открыт."));

        // "Нет" to the question leaves the month open.
        Msg::Recorder boxes;
        // The recorder answers the dialog's questions in order from answers instead of showing
        // boxes, and keeps each box it was asked.
        boxes.answers = {Msg::No};
        dialog.closeMonthClick();
        QVERIFY(boxes.boxes.value(0).text.startsWith(QStringLiteral("Закрыть месяц ноябрь 2026 г.?")));
        QVERIFY(!ClosedMonths::isClosed(MonthRange(2026, 11)));

        boxes.answers = {Msg::Yes};
        // This time the answer is yes and the month is closed; October, its neighbour, stays open.
        dialog.closeMonthClick();
        QVERIFY(ClosedMonths::isClosed(MonthRange(2026, 11)));
        QVERIFY(!ClosedMonths::isClosed(MonthRange(2026, 10)));
        QVERIFY(!dialog.CloseButton->isEnabled() && dialog.ReopenButton->isEnabled());
        QCOMPARE(dialog.Closed->count(), 1);
        QCOMPARE(dialog.Closed->item(0)->text(), QStringLiteral("Ноябрь 2026"));

        boxes.answers = {Msg::Yes};
        dialog.reopenMonthClick();
        QVERIFY(!ClosedMonths::isClosed(MonthRange(2026, 11)));
        QCOMPARE(dialog.Closed->count(), 0);
        // Two close questions and one reopen question; a fourth box would have been an error
        // message.
        QCOMPARE(boxes.boxes.size(), 3); // the three questions, no error
    }
};

QTEST_MAIN(TestClosedMonthsWindow)
#include "tst_closedmonthswindow.moc"
