// The main window's side of running tools: the language toolbar's clicks and "中止".
#include "windows/Form1.h"

#include "lang/ToolRunner.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

void Form1::SetUpTools()
{
    toolRunner = new ToolRunner(ctx, this);

    mnuStop = new QAction(QStringLiteral("中止"), this);
    mnuStop->setObjectName(QStringLiteral("mnuStop"));
    mnuStop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Pause));
    mnuStop->setEnabled(false);
    mnuFile->insertAction(mnuExit, mnuStop);
    connect(mnuStop, &QAction::triggered, toolRunner, &ToolRunner::Stop);

    connect(Toolbar1, &QToolBar::actionTriggered, this,
            [this](QAction *button) { Exec_Toolbar(button->property("Key").toString()); });
    connect(toolRunner, &ToolRunner::BusyChanged, this, [this](bool busy) {
        Toolbar1->setEnabled(!busy);
        mnuStop->setEnabled(busy);
    });
}

void Form1::Exec_Toolbar(const QString &Key)
{
    QString description;
    for (const QAction *button : Toolbar1->actions()) {
        if (button->property("Key").toString().compare(Key, Qt::CaseInsensitive) == 0) {
            description = button->property("Description").toString();
            break;
        }
    }
    toolRunner->Exec(Key, description);
}
