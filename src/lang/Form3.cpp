#include "lang/Form3.h"

#include "app/AppContext.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>

Form3::Form3(AppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Tool), ctx(context)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("メッセージ"));
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    projectFileName = new QLabel(this);
    projectFileName->setObjectName(QStringLiteral("projectFileName"));
    projectFileName->hide();
}

void Form3::closeEvent(QCloseEvent *event)
{
    // The message window goes only when the program ends.
    if (!ctx.AppClosing)
        event->ignore();
}
