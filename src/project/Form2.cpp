#include "project/Form2.h"

#include "app/AppContext.h"

#include <QCloseEvent>
#include <QTreeWidget>

Form2::Form2(AppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Tool), ctx(context)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("ファイルリスト"));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
}

void Form2::closeEvent(QCloseEvent *event)
{
    // The file list goes only when the program ends.
    if (!ctx.AppClosing)
        event->ignore();
}
