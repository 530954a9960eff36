// The main window's side of running tools: the language toolbar's clicks, "中止",
// the run's state under the messages, and a note on the desktop when a long run
// ends while the user looks elsewhere.
#include "windows/Form1.h"

#include "app/AppContext.h"
#include "lang/Form3.h"
#include "lang/ToolRunner.h"
#include "platform/DesktopNotifications.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

void Form1::SetUpTools()
{
    toolRunner = new ToolRunner(ctx, this);
    connect(mnuStop, &QAction::triggered, toolRunner, &ToolRunner::Stop);
    connect(Toolbar1, &QToolBar::actionTriggered, this,
            [this](QAction *button) { Exec_Toolbar(button->property("Key").toString()); });
    connect(toolRunner, &ToolRunner::BusyChanged, this, &Form1::SetToolsBusy);
    connect(toolRunner, &ToolRunner::BusyChanged, this, [this](bool busy) {
        if (form3)
            busy ? form3->RunStarted() : form3->RunEnded();
    });
    connect(toolRunner, &ToolRunner::ProgressChanged, this, [this](int done, int total) {
        if (form3)
            form3->ShowProgress(done, total);
    });
    connect(toolRunner, &ToolRunner::CapturedRunEnded, this, &Form1::NotifyRunEnded);
}

void Form1::Exec_Toolbar(const QString &Key)
{
    toolRunner->Exec(Key, ToolDescription(Key));
}

void Form1::NotifyRunEnded(const QString &endLine, qint64 elapsedMs)
{
    if (!ctx.notifications || elapsedMs < notifyAfterMs || QApplication::activeWindow())
        return;
    ctx.notifications->Notify(windowTitle(), endLine);
}
