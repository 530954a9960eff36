/*
 * Starts real processes from a toolbar button and checks what the user gets to see: log text,
 * enabled state of the toolbar and the stop action, progress display and desktop notes. Each test
 * builds its own Fixture, which joins the windows, log and recording services through one
 * AppContext. Triggering the button returns while the tool still runs, and its output arrives
 * through the event loop, so results are awaited with the QTRY macros. The tests that stop a tool
 * read pids from the log to look at or kill real processes.
 */
#include "app/AppContext.h"
#include "lang/Form3.h"
#include "lang/MessageLog.h"
#include "platform/ChildReaper.h"
#include "platform/DesktopNotifications.h"
#include "platform/MessageBoxService.h"
#include "windows/Form1.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <csignal>

namespace {

const QString FakeTool = QStringLiteral(QUANDELORY_BUILD_DIR "/fake_tool");

struct Fixture
{
    explicit Fixture(const QString &toolArgs)
    {
        ctx.SetServices(&boxes);
        ctx.ProjectDir = QDir(dir.path()).canonicalPath();
        ctx.messageLog = &log;
        ctx.notifications = &notifications;
        form.form3 = &form3;
        auto cmd = ctx.ToolBarCmds.Add("build");
        // The program path is quoted so that a blank in the build folder doesn't split it;
        // toolArgs follows as plain command text, so "leave forever" arrives as two words.
        cmd->Cmd = '"' + FakeTool + "\" " + toolArgs;
        cmd->Mode = 0;
        button = form.Toolbar1->addAction("ビルド");
        // Key has to equal the name given to ToolBarCmds.Add, since it is what ties the button to
        // its command.
        button->setProperty("Key", "build");
        button->setProperty("Description", "ビルド");
        button->setProperty("Tag", "ビルド");
        form.show();
    }
    QAction *Stop() const { return form.findChild<QAction *>("mnuStop"); }

    // Members are destroyed from the bottom up, so both forms and the log go before the ctx they
    // were built on, and the temporary folder goes last.
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    MessageLog log{ctx};
    RecordingDesktopNotifications notifications;
    Form1 form{ctx};
    Form3 form3{ctx};
    QAction *button = nullptr;
};

// The pid that the tool or its child printed.
pid_t LeftPid(const QString &output)
{
    // "running 4711" gives 4711, and text without a match gives 0. Check for a pid above 0 before
    // signalling: kill(0, ...) would reach the test's own process group.
    return QRegularExpression("(running|SIGTERM) (\\d+)").match(output).captured(2).toInt();
}

} // namespace

class tst_Form1Tools : public QObject
{
    Q_OBJECT
private slots:
    void buttonRunsItsCommand();
    // QtTest runs this slot before the tests wherever it is declared, so the reaper is in place
    // before the first tool starts.
    void initTestCase() { ChildReaper::Install(); }
    void stopActionEndsTheRun_data();
    void stopActionEndsTheRun();
    void closingTheWindowStopsTheTool_data();
    void closingTheWindowStopsTheTool();
    void progressAndTimeShowWhileTheRunLasts();
    void longRunEndingUnseenIsToldOnTheDesktop();
};

void tst_Form1Tools::buttonRunsItsCommand()
{
    Fixture f("print \"compiled\r\n\"");
    f.button->trigger();
    QTRY_VERIFY(f.log.Text().endsWith("ビルドコマンド完了\r\n"));
    // The log holds the start line, the command, the output and the end line. The blank line comes
    // from the output's own line break followed by one more.
    QCOMPARE(f.log.Text(), "ビルドコマンド開始\r\n" + f.ctx.ToolBarCmds.Item("build")->Cmd
                               + "\r\ncompiled\r\n\r\nビルドコマンド完了\r\n");
    QTRY_VERIFY(f.form.Toolbar1->isEnabled());
}

// Whatever the tool left holding the pipe, 中止 gives the toolbar back.
void tst_Form1Tools::stopActionEndsTheRun_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("child in the process group") << "forkholder 1000";
    QTest::newRow("child in a session of its own") << "leave forever";
    QTest::newRow("child ignoring SIGTERM in a session of its own") << "leave stubborn";
    QTest::newRow("child nothing can find") << "hide forever";
}

void tst_Form1Tools::stopActionEndsTheRun()
{
    QFETCH(QString, tool);
    Fixture f(tool);
    QAction *stop = f.Stop();
    QVERIFY(stop);
    QVERIFY(!stop->isEnabled());
    QVERIFY(f.form.mnuFile->actions().contains(stop));
    const auto fileActions = f.form.mnuFile->actions();
    // The stop action has to sit directly above the exit action, at index n against n + 1.
    QCOMPARE(fileActions.indexOf(stop) + 1, fileActions.indexOf(f.form.mnuExit));

    f.button->trigger();
    // Checked without running the event loop, so the toolbar must be locked inside trigger()
    // itself, before a second click could arrive.
    QVERIFY(!f.form.Toolbar1->isEnabled());
    QVERIFY(stop->isEnabled());
    // Stopping waits for the tool's first words, so that it meets a tool already at work. Only the
    // "forkholder" row prints "parent"; the others print "started".
    QTRY_VERIFY(f.log.Text().contains(tool.startsWith("fork") ? "parent\r\n" : "started\r\n"));
    // A failing check returns early, so the guard does the killing on every way out. Declared
    // after f, it runs while the log can still be read.
    const auto cleanup = qScopeGuard([&f] {
        if (const pid_t left = LeftPid(f.log.Text()); left > 0)
            kill(left, SIGKILL);
    });
    stop->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(f.log.Text().endsWith("コマンドを中止しました\r\nビルドコマンド完了\r\n"), 10000);
    QVERIFY(f.form.Toolbar1->isEnabled());
    QVERIFY(!stop->isEnabled());
    QVERIFY(!f.log.Text().contains("child"));
}

void tst_Form1Tools::closingTheWindowStopsTheTool_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("the tool") << "forever";
    QTest::newRow("a child in a session of its own") << "leave forever";
}

void tst_Form1Tools::closingTheWindowStopsTheTool()
{
    QFETCH(QString, tool);
    Fixture f(tool);
    f.button->trigger();
    QTRY_VERIFY(f.log.Text().contains("running "));
    const pid_t pid = LeftPid(f.log.Text());
    QVERIFY(pid > 0);
    // Signal 0 delivers nothing and only asks whether the pid exists. A zombie still counts as
    // existing, so the later -1 needs the process to be reaped as well.
    QCOMPARE(kill(pid, 0), 0);
    f.form.close();
    QTRY_COMPARE(kill(pid, 0), -1); // ended, and reaped
    QVERIFY(f.log.Text().endsWith("コマンドを中止しました\r\nビルドコマンド完了\r\n"));
}

void tst_Form1Tools::progressAndTimeShowWhileTheRunLasts()
{
    Fixture f("print x");
    // exec lets sleep take over the shell's process, so no second process is left behind, and the
    // run lasts long enough to look at the display.
    f.ctx.ToolBarCmds.Item("build")->Cmd = "sh -c \"echo '[ 3/12] Building CXX object a.o'; exec sleep 30\"";
    auto *bar = f.form3.findChild<QProgressBar *>("runProgress");
    auto *elapsed = f.form3.findChild<QLabel *>("runElapsed");
    QVERIFY(bar && elapsed);
    f.form3.show();
    f.button->trigger();
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 3);
    QCOMPARE(bar->maximum(), 12);
    QVERIFY(elapsed->isVisible());
    // The open end of the prefix lets the check pass when a few seconds have already gone by.
    QVERIFY(elapsed->text().startsWith("実行中 0:0"));
    f.Stop()->trigger();
    QTRY_VERIFY(f.form.Toolbar1->isEnabled());
    QVERIFY(bar->isHidden());
    QVERIFY(elapsed->isHidden());
}

void tst_Form1Tools::longRunEndingUnseenIsToldOnTheDesktop()
{
    Fixture f("print \"a.c:1:1: error: e\r\n\"");
    f.form.setWindowTitle("demo - C");
    f.form.notifyAfterMs = 0;
    // Looked at: nothing is told.
    f.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.button->trigger();
    QTRY_VERIFY(f.form.Toolbar1->isEnabled());
    QVERIFY(f.notifications.shown.isEmpty());
    // The user went elsewhere.
    f.form.hide();
    QTRY_VERIFY(!QApplication::activeWindow());
    f.button->trigger();
    QTRY_COMPARE(f.notifications.shown, QStringList{"demo - C|ビルドコマンド完了 (エラー 1, 警告 0)"});
    // A short run is not worth a note.
    f.form.notifyAfterMs = 10000;
    f.button->trigger();
    // Two earlier runs have left their end lines in the same log, so an endsWith check would pass
    // at once; the third line proves that this run is over.
    QTRY_VERIFY(f.log.Text().count("ビルドコマンド完了") == 3);
    QCOMPARE(f.notifications.shown.size(), 1);
}

QTEST_MAIN(tst_Form1Tools)
#include "tst_Form1Tools.moc"
