#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "platform/ChildReaper.h"
#include "platform/MessageBoxService.h"
#include "platform/ProcessTree.h"
#include "windows/EditorHost.h"
#include "windows/Form1.h"
#include "windows/Form9.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <unistd.h>

// Waiting for a started editor's window: an editor that has ended with all its
// processes ends the wait at once; a wait longer than a second shows the wait
// dialog, whose OK ends it.
class tst_EditorStartWait : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ChildReaper::Install(); }
    void waitEndsWithTheEditor_data();
    void waitEndsWithTheEditor();
};

void tst_EditorStartWait::waitEndsWithTheEditor_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("timerMs"); // the capture timer; 0: wait for a window
    QTest::addColumn<bool>("clickOk");
    QTest::addColumn<bool>("dialogShown");
    QTest::addColumn<int>("within"); // ms
    QTest::newRow("editor that ends at once") << "true" << 0 << false << false << 1500;
    QTest::newRow("editor that ends at once, capture timer") << "true" << 20000 << false << true << 2500;
    QTest::newRow("editor that ends after two seconds") << "sh -c \"sleep 2\"" << 0 << false << true << 6000;
    QTest::newRow("editor that shows no window, OK ends the wait")
        << "sh -c \"sleep 60\"" << 0 << true << true << 8000;
}

void tst_EditorStartWait::waitEndsWithTheEditor()
{
    QFETCH(QString, editor);
    QFETCH(int, timerMs);
    QFETCH(bool, clickOk);
    QFETCH(bool, dialogShown);
    QFETCH(int, within);
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    ctx.SetServices(&boxes);
    ctx.SysIniPath = dir.filePath(QStringLiteral("quandelory.ini"));
    ctx.ProjectDir = dir.path();
    ctx.ProjectFile = dir.filePath(QStringLiteral("test.qpj"));
    ctx.WndMode = 1;
    ctx.EditorPath = editor;
    ctx.EditorWaitMs = timerMs;
    MessageLog messages(ctx);
    ctx.messageLog = &messages;
    Form1 form1(ctx);
    EditorHost::Install(form1);
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    auto entry = ctx.SourceFiles.Add(QStringLiteral("_ca.c"));
    entry->Key = QStringLiteral("_ca.c");
    entry->FileName = QStringLiteral("a.c");
    entry->FullPath = dir.filePath(QStringLiteral("a.c"));
    ctx.OpenKind = QStringLiteral("c");
    ctx.OpenKey = entry->Key;

    bool shown = false;
    bool keepTimeOffered = false;
    QStringList subWindowsWhileWaiting;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (subWindowsWhileWaiting.isEmpty())
            for (const QMdiSubWindow *sub : form1.Picture4->subWindowList())
                subWindowsWhileWaiting.append(sub->windowTitle());
        auto *form9 = qobject_cast<Form9 *>(QApplication::activeModalWidget());
        if (!form9 || !form9->isVisible() || shown)
            return;
        shown = true;
        keepTimeOffered = form9->Command2->isVisible();
        if (clickOk)
            form9->Command1->click();
    });
    watch.start(10);
    QElapsedTimer clock;
    clock.start();
    form1.Open_Editor(entry->FullPath);
    const qint64 waited = clock.elapsed();
    const auto editorPid = static_cast<pid_t>(ctx.procInfo.pid);
    const bool editorEnded = !ProcessTree::IsRunning(editorPid);
    // The editor's process group, with what it started.
    if (const pid_t group = ProcessTree::Read(static_cast<pid_t>(ctx.procInfo.pid)).group; group > 1 && group != getpgrp())
        kill(-group, SIGKILL);

    QVERIFY2(waited < within, qPrintable(QString::number(waited)));
    QCOMPARE(shown, dialogShown);
    QCOMPARE(keepTimeOffered, dialogShown && timerMs > 0);
    QCOMPARE(ctx.OpenBusy, qint16(0));
    QVERIFY(ctx.OpenKind.isEmpty());
    QCOMPARE(entry->hWnd, quintptr(0));
    // The file's sub-window showed while the editor started, and went with it.
    if (dialogShown)
        QCOMPARE(subWindowsWhileWaiting, QStringList{QStringLiteral("a.c")});
    QVERIFY(form1.Picture4->subWindowList().isEmpty());
    // An editor that ended without a window says so in a line; it is reaped
    // as it ends, not left a zombie until a later action.
    const QString endedLine = QStringLiteral("a.c: エディターはウィンドウを開かずに終了しました。%1\r\n").arg(editor);
    QCOMPARE(messages.Text(), editorEnded ? endedLine : QString());
    if (editorEnded)
        QTRY_COMPARE(ProcessTree::Read(editorPid).state, char(0));
}

QTEST_MAIN(tst_EditorStartWait)
#include "tst_EditorStartWait.moc"
