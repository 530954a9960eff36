#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "platform/MessageBoxService.h"
#include "windows/Form1.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QRegularExpression>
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
        auto cmd = ctx.ToolBarCmds.Add("build");
        cmd->Cmd = '"' + FakeTool + "\" " + toolArgs;
        cmd->Mode = 0;
        button = form.Toolbar1->addAction("ビルド");
        button->setProperty("Key", "build");
        button->setProperty("Description", "ビルド");
        button->setProperty("Tag", "ビルド");
        form.show();
    }
    QAction *Stop() const { return form.findChild<QAction *>("mnuStop"); }

    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    MessageLog log{ctx};
    Form1 form{ctx};
    QAction *button = nullptr;
};

} // namespace

class tst_Form1Tools : public QObject
{
    Q_OBJECT
private slots:
    void buttonRunsItsCommand();
    void stopActionEndsTheRun();
    void closingTheWindowStopsTheTool();
};

void tst_Form1Tools::buttonRunsItsCommand()
{
    Fixture f("print \"compiled\r\n\"");
    f.button->trigger();
    QTRY_VERIFY(f.log.Text().endsWith("ビルドコマンド完了\r\n"));
    QCOMPARE(f.log.Text(), "ビルドコマンド開始\r\n" + f.ctx.ToolBarCmds.Item("build")->Cmd
                               + "\r\ncompiled\r\n\r\nビルドコマンド完了\r\n");
    QTRY_VERIFY(f.form.Toolbar1->isEnabled());
}

void tst_Form1Tools::stopActionEndsTheRun()
{
    Fixture f("forkholder 1000");
    QAction *stop = f.Stop();
    QVERIFY(stop);
    QVERIFY(!stop->isEnabled());
    QVERIFY(f.form.mnuFile->actions().contains(stop));
    const auto fileActions = f.form.mnuFile->actions();
    QCOMPARE(fileActions.indexOf(stop) + 1, fileActions.indexOf(f.form.mnuExit));

    f.button->trigger();
    QVERIFY(!f.form.Toolbar1->isEnabled());
    QVERIFY(stop->isEnabled());
    QTRY_VERIFY(f.log.Text().contains("parent\r\n"));
    stop->trigger();
    QTRY_VERIFY(f.log.Text().endsWith("コマンドを中止しました\r\nビルドコマンド完了\r\n"));
    QVERIFY(f.form.Toolbar1->isEnabled());
    QVERIFY(!stop->isEnabled());
    QVERIFY(!f.log.Text().contains("child"));
}

void tst_Form1Tools::closingTheWindowStopsTheTool()
{
    Fixture f("forever");
    f.button->trigger();
    QTRY_VERIFY(f.log.Text().contains("running "));
    const auto match = QRegularExpression("running (\\d+)").match(f.log.Text());
    const pid_t pid = match.captured(1).toInt();
    QVERIFY(pid > 0);
    QCOMPARE(kill(pid, 0), 0);
    f.form.close();
    QCOMPARE(kill(pid, 0), -1);
    QVERIFY(f.log.Text().endsWith("コマンドを中止しました\r\nビルドコマンド完了\r\n"));
}

QTEST_MAIN(tst_Form1Tools)
#include "tst_Form1Tools.moc"
