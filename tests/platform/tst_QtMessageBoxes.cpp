/*
 * Opens real QMessageBox windows through QtMessageBoxes and answers them from inside their own
 * modal loop. Show returns only once the box is closed, so each test first queues a timer that
 * finds the active modal widget and sends it a click or a key. One table checks how icon, buttons
 * and title map to Qt's and which result comes back; the other checks which button Enter presses.
 */
#include "platform/QtMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class tst_QtMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void shows_data()
    {
        // Enums travel as int, so a failed comparison prints both numbers.
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("click"); // QMessageBox::StandardButton, or Escape when 0
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<int>("qtIcon");
        QTest::addColumn<int>("qtButtons");
        QTest::addColumn<int>("result");

        const int ok = QMessageBox::Ok;
        const int yesNo = QMessageBox::Yes | QMessageBox::No;
        // An empty title is replaced by the application's name, here "quandelory".
        QTest::newRow("warning, application title")
            << int(MsgIcon::Warning) << int(MsgButtons::Ok) << "" << ok << "quandelory"
            << int(QMessageBox::Warning) << ok << int(MsgResult::Ok);
        QTest::newRow("question answered yes")
            << int(MsgIcon::Question) << int(MsgButtons::YesNo) << "確認" << int(QMessageBox::Yes)
            << "確認" << int(QMessageBox::Question) << yesNo << int(MsgResult::Yes);
        QTest::newRow("question answered no")
            << int(MsgIcon::Question) << int(MsgButtons::YesNo) << "確認" << int(QMessageBox::No)
            << "確認" << int(QMessageBox::Question) << yesNo << int(MsgResult::No);
        // Click 0 sends Escape. With OK as the only button, Escape counts as OK.
        QTest::newRow("error, closed with Escape")
            << int(MsgIcon::Error) << int(MsgButtons::Ok) << "エラー" << 0 << "エラー"
            << int(QMessageBox::Critical) << ok << int(MsgResult::Ok);
        QTest::newRow("information") << int(MsgIcon::Information) << int(MsgButtons::Ok) << ""
                                     << ok << "quandelory" << int(QMessageBox::Information) << ok
                                     << int(MsgResult::Ok);
    }

    void shows()
    {
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(QString, title);
        QFETCH(int, click);
        QFETCH(QString, shownTitle);
        QFETCH(int, qtIcon);
        QFETCH(int, qtButtons);
        QFETCH(int, result);

        QString seenTitle;
        QString seenText;
        // No icon or button set has the value -1, so the comparisons fail if the timer never saw a
        // box.
        int seenIcon = -1;
        int seenButtons = -1;
        // This must be queued before Show, which blocks. The captured locals outlive the callback,
        // because it runs while Show is waiting.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Everything is read before the click, because the click ends the box.
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            if (click == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(QMessageBox::StandardButton(click))->click();
        });
        QtMessageBoxes boxes;
        const MsgResult answer = boxes.Show(MsgIcon(icon), MsgButtons(buttons), title,
                                            QStringLiteral("/tmp/a.ini\nへの書き込みに失敗しました"));
        QCOMPARE(int(answer), result);
        QCOMPARE(seenTitle, shownTitle);
        QCOMPARE(seenText, QStringLiteral("/tmp/a.ini\nへの書き込みに失敗しました"));
        QCOMPARE(seenIcon, qtIcon);
        QCOMPARE(seenButtons, qtButtons);
    }

    void enterAnswersTheDefault_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << int(MsgButtons::Ok) << int(MsgResult::Ok);
        QTest::newRow("question") << int(MsgButtons::YesNo) << int(MsgResult::Yes);
        // Same two buttons as the row above, but Enter gives No, so a hasty key press doesn't
        // erase anything.
        QTest::newRow("question that erases data") << int(MsgButtons::YesNoDefaultNo) << int(MsgResult::No);
    }

    void enterAnswersTheDefault()
    {
        QFETCH(int, buttons);
        QFETCH(int, result);
        // Return goes to the box and not to a button, so the box's own default decides the answer.
        QTimer::singleShot(0, this, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
        });
        QtMessageBoxes boxes;
        QCOMPARE(int(boxes.Show(MsgIcon::Question, MsgButtons(buttons), QString(), QStringLiteral("消去しますか？"))),
                 result);
    }
};

QTEST_MAIN(tst_QtMessageBoxes)
#include "tst_QtMessageBoxes.moc"
