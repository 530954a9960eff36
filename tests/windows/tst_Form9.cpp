/*
 * Tests the modal wait dialog, whose timer counts down and updates a label until the time is up,
 * OK is clicked, a caller's check reports the end, or the time waited is recorded. The tests hook
 * the same timer as the dialog; Qt calls slots in the order they were connected, so a test's slot
 * sees the label already updated. The duration comes from AppContext::EditorWaitMs or from
 * CountDownFrom.
 */
#include "app/AppContext.h"
#include "platform/MessageBoxService.h"
#include "windows/Form9.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class tst_Form9 : public QObject
{
    Q_OBJECT
private slots:
    void countdownText_data();
    void countdownText();
    void endsWhenTheTimeIsUp();
    void okEndsAtOnce();
    void endCheckEndsTheWaitEarly();
    void recordingStoresTheTimeWaited();
    void hintIsShownWhole();
};

// The seconds are remaining / 1000 rounded down, plus 1: 19900 gives 19 + 1 = 20 and 1000 gives 2.
// Rounding has to go down below zero too: -1 becomes -1 + 1 = 0, where plain integer division
// would give 0 + 1 = 1.
void tst_Form9::countdownText_data()
{
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<QString>("text");
    QTest::newRow("19900") << qint64(19900) << QStringLiteral("あと、約20秒待ちます");
    QTest::newRow("1000") << qint64(1000) << QStringLiteral("あと、約2秒待ちます");
    QTest::newRow("999") << qint64(999) << QStringLiteral("あと、約1秒待ちます");
    QTest::newRow("0") << qint64(0) << QStringLiteral("あと、約1秒待ちます");
    QTest::newRow("-1 floors down") << qint64(-1) << QStringLiteral("あと、約0秒待ちます");
    QTest::newRow("-1000") << qint64(-1000) << QStringLiteral("あと、約0秒待ちます");
}

void tst_Form9::countdownText()
{
    QFETCH(qint64, remaining);
    QFETCH(QString, text);
    QCOMPARE(Form9::CountdownText(remaining), text);
}

void tst_Form9::endsWhenTheTimeIsUp()
{
    AppContext ctx;
    ctx.EditorWaitMs = 300;
    Form9 form9(ctx);
    QCOMPARE(form9.windowTitle(), QStringLiteral("待ち"));
    // The text before the first tick, with a circle in place of the number.
    QCOMPARE(form9.Label1[2]->text(), QStringLiteral("あと、約○秒待ちます"));
    QStringList shown;
    connect(form9.Timer1, &QTimer::timeout, &form9, [&] { shown << form9.Label1[2]->text(); });
    QElapsedTimer clock;
    clock.start();
    form9.exec();
    QVERIFY(clock.elapsed() > 300);
    QVERIFY(!shown.isEmpty());
    // With 300 ms in all, less than a second remains at the first tick, which gives 0 + 1.
    QCOMPARE(shown.first(), QStringLiteral("あと、約1秒待ちます"));
    QCOMPARE(ctx.EditorWaitMs, 300); // nothing recorded
}

void tst_Form9::okEndsAtOnce()
{
    AppContext ctx;
    ctx.EditorWaitMs = 60000;
    Form9 form9(ctx);
    // Fires only once exec runs its event loop, so the click meets an open dialog.
    QTimer::singleShot(0, form9.Command1, &QPushButton::click);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(form9.exec(), int(QDialog::Accepted));
    QVERIFY(clock.elapsed() < 30000);
    QCOMPARE(ctx.EditorWaitMs, 60000);
}

// The wait for a window without the capture timer: its own limit, no time to
// keep, and over as soon as the check says so.
void tst_Form9::endCheckEndsTheWaitEarly()
{
    AppContext ctx;
    ctx.EditorWaitMs = 0;
    Form9 form9(ctx);
    form9.CountDownFrom(29000);
    bool editorGone = false;
    form9.EndWhen([&] { return editorGone; });
    QStringList shown;
    connect(form9.Timer1, &QTimer::timeout, &form9, [&] {
        shown << form9.Label1[2]->text();
        // On the second tick this turns the check true, after the dialog has done its own work for
        // that tick. The third tick finds it true and ends the dialog, but this slot still runs
        // for it, hence three texts.
        editorGone = shown.size() == 2;
    });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(form9.exec(), int(QDialog::Accepted));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.first(), QStringLiteral("あと、約29秒待ちます"));
    // isHidden, not isVisible: after exec the whole dialog is gone, and isVisible would be false
    // for any button.
    QVERIFY(form9.Command2->isHidden());
    QCOMPARE(ctx.EditorWaitMs, 0);
}

void tst_Form9::recordingStoresTheTimeWaited()
{
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    ctx.SetServices(&boxes);
    ctx.SysIniPath = dir.filePath(QStringLiteral("quandelory.ini"));
    ctx.ini.WriteIniString(QStringLiteral("SYSTEM"), QStringLiteral("TIME_OO"), QStringLiteral("1"), ctx.SysIniPath);
    ctx.EditorWaitMs = 60000;
    Form9 form9(ctx);
    QElapsedTimer clock;
    // Record once the countdown has shown its first tick.
    connect(form9.Timer1, &QTimer::timeout, form9.Command2, &QPushButton::click);
    clock.start();
    form9.exec();
    const qint64 waited = clock.elapsed();

    QVERIFY(ctx.EditorWaitMs >= 90); // the first tick, which a coarse timer may bring a little early
    // The time is taken inside exec, so it cannot exceed what the clock measured around it.
    QVERIFY(ctx.EditorWaitMs <= waited);
    QCOMPARE(ctx.ini.GetIniString(QStringLiteral("SYSTEM"), QStringLiteral("TIME"), QString(), ctx.SysIniPath),
             QString::number(ctx.EditorWaitMs));
    QCOMPARE(ctx.ini.GetIniString(QStringLiteral("SYSTEM"), QStringLiteral("TIME_OO"), QString(), ctx.SysIniPath),
             QStringLiteral("1"));
    QVERIFY(boxes.shown.isEmpty());
}

// The label must be wide enough for its text in the font actually in use and still lie within the
// dialog.
void tst_Form9::hintIsShownWhole()
{
    AppContext ctx;
    Form9 form9(ctx);
    QLabel *hint = form9.Label1[1];
    QCOMPARE(hint->text(), QStringLiteral("既に起動している場合は[OK]をクリック"));
    QVERIFY2(hint->width() >= hint->fontMetrics().horizontalAdvance(hint->text()),
             qPrintable(QString::number(hint->width())));
    QVERIFY(form9.rect().contains(hint->geometry()));
    // The buttons stay centred under the labels.
    for (QPushButton *button : {form9.Command1, form9.Command2})
        QVERIFY2(qAbs(button->geometry().center().x() - form9.rect().center().x()) <= 3,
                 qPrintable(button->objectName()));
}

QTEST_MAIN(tst_Form9)
#include "tst_Form9.moc"
