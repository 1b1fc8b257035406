// The timesheet windows on the office's laptops (1366×768): the whole
// window, its "Выход" and the end of its grid stay on the screen.
#include "Unit19.h"
#include "Unit27.h"
#include "Unit30.h"
#include "Unit31.h"
#include "dbgrid.h"
#include "startup.h"
#include "testdb.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

// Each row shows one timesheet dialog and checks it against the usable screen area; the database
// and the dialogs last for the whole run.
class TestScreenFit : public QObject
{
    Q_OBJECT
    TestDb db{QStringLiteral("screenfit")};

private Q_SLOTS:
    void initTestCase()
    {
        // The checks mean something only on a 1366×768 primary screen; a failure in initTestCase
        // stops the run before any row.
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
        // The dialogs that the rows look up (Form19, Form27, Form30, Form31) must exist after this
        // call; cleanupTestCase destroys them.
        QVERIFY(Startup::createWindows({db.name(), TestDb::socketDir()}));
    }
    void cleanupTestCase() { Startup::destroyWindows(); }

    void windowsFitTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("Табель по времени (19)") << "Form19";
        QTest::newRow("Табель сделка (27)") << "Form27";
        QTest::newRow("Общий табель ЗП (30)") << "Form30";
        QTest::newRow("по номенклатуре (31)") << "Form31";
    }
    void windowsFitTheScreen()
    {
        QFETCH(QString, window);
        // Maps each row key to its dialog and its leave button: Button4 for Form19, Button1 for
        // the others.
        const QHash<QString, std::pair<QDialog *, QPushButton *>> windows{
            {"Form19", {Form19, Form19->Button4}},
            {"Form27", {Form27, Form27->Button1}},
            {"Form30", {Form30, Form30->Button1}},
            {"Form31", {Form31, Form31->Button1}},
        };
        const auto [dialog, leave] = windows.value(window);
        dialog->show();
        // Geometry is read only after the window is exposed, once it has been placed and framed.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // availableGeometry leaves out panels such as a taskbar, so the frame must fit the usable
        // area, not the full 1366×768.
        const QRect screen = dialog->screen()->availableGeometry();
        QVERIFY2(screen.contains(dialog->frameGeometry()),
                 qPrintable(QStringLiteral("%1×%2").arg(dialog->frameGeometry().width()).arg(dialog->frameGeometry().height())));
        // The button's rectangle in global coordinates must lie wholly on the screen.
        QVERIFY(screen.contains(QRect(leave->mapToGlobal(QPoint(0, 0)), leave->size())));
        // The grid scrolls to its last column instead of cutting it off.
        for (QAbstractItemView *grid : dialog->findChildren<QAbstractItemView *>()) {
            // Hidden grids, grids without a model and models without columns are not checked.
            if (!grid->isVisible() || !grid->model() || grid->model()->columnCount() == 0)
                continue;
            // The grid widget itself must lie on the screen, so any columns past its edge are
            // reached by scrolling.
            QVERIFY(screen.contains(QRect(grid->mapToGlobal(QPoint(0, 0)), grid->size())));
        }
        // Hidden again so the next row's dialog is shown on its own.
        dialog->hide();
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
