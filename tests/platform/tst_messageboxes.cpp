// The program's real message boxes: a question's default answer and the
// words of a delete question.
#include "messageboxes.h"
#include "messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestMessageBoxes : public QObject
{
    Q_OBJECT

    // Presses Enter in the box shown next; keeps its text and default button.
    void pressEnterInTheNextBox(QString *text, QString *defaultButton)
    {
        QTimer::singleShot(0, this, [=] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            *text = box->text();
            *defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
    }

private Q_SLOTS:
    void initTestCase() { Msg::useMessageBoxes(); }

    // Enter pressed out of habit deletes nothing.
    void enterAnswersNo()
    {
        QString text, button;
        pressEnterInTheNextBox(&text, &button);
        QVERIFY(!Msg::askDelete(QStringLiteral("Удалить работника?"), QStringLiteral("  Ковалёв Иван Петрович ")));
        QCOMPARE(button, QStringLiteral("Нет"));
        QCOMPARE(text, QStringLiteral("Удалить работника?\n\nКовалёв Иван Петрович"));

        pressEnterInTheNextBox(&text, &button);
        QVERIFY(!Msg::askDelete(QStringLiteral("Удалить позицию из списка?"), QString()));
        QCOMPARE(text, QStringLiteral("Удалить позицию из списка?"));
    }

    // A box with one button still closes on Enter.
    void errorClosesOnEnter()
    {
        QString text, button;
        pressEnterInTheNextBox(&text, &button);
        Msg::error(QStringLiteral("Все поля должны быть заполнены!"));
        QCOMPARE(button, QStringLiteral("OK"));
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
