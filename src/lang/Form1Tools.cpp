// The main window's side of running tools: the language toolbar's clicks and "中止".
#include "windows/Form1.h"

#include "lang/ToolRunner.h"

#include <QAction>
#include <QToolBar>

void Form1::SetUpTools()
{
    toolRunner = new ToolRunner(ctx, this);
    connect(mnuStop, &QAction::triggered, toolRunner, &ToolRunner::Stop);
    connect(Toolbar1, &QToolBar::actionTriggered, this,
            [this](QAction *button) { Exec_Toolbar(button->property("Key").toString()); });
    connect(toolRunner, &ToolRunner::BusyChanged, this, &Form1::SetToolsBusy);
}

void Form1::Exec_Toolbar(const QString &Key)
{
    toolRunner->Exec(Key, ToolDescription(Key));
}
