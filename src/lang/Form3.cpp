#include "lang/Form3.h"

#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "lang/MessageTopic.h"
#include "windows/WindowPos.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

namespace {

// About one screen refresh: the text box is only ever repainted this often.
constexpr int ShowIntervalMs = 16;

QFont MessageFont()
{
    QFont font(QStringLiteral("IPAGothic"), 9);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

Form3::Form3(AppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Tool), ctx(context)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("メッセージ"));
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setUndoRedoEnabled(false);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setFont(MessageFont());
    projectFileName = new QLabel(this);
    projectFileName->setObjectName(QStringLiteral("projectFileName"));
    projectFileName->hide();
    // The design size (9390 x 1230 twips) until a saved placement says otherwise.
    resize(626, 82);
    LoadWindowPos(ctx, this, ctx.SysIniPath, QStringLiteral("WINDOW_MSG"));

    if (!ctx.messageLog) {
        ctx.messageLog = new MessageLog(ctx, this);
        ownsLog_ = true;
    }
    messageLog = ctx.messageLog;
    showTimer_ = new QTimer(this);
    showTimer_->setSingleShot(true);
    showTimer_->setInterval(ShowIntervalMs);
    connect(showTimer_, &QTimer::timeout, this, &Form3::ShowNewText);
    connect(messageLog, &MessageLog::TextChanged, showTimer_, [this] {
        if (!showTimer_->isActive())
            showTimer_->start();
    });
    if (ownsLog_) {
        topic = new MessageTopic(*messageLog, [this] { return projectFileName->text(); }, this);
        topic->Serve();
    }
}

Form3::~Form3()
{
    if (ownsLog_)
        ctx.messageLog = nullptr;
}

void Form3::ShowNewText()
{
    const QString &text = messageLog->Text();
    // A CR LF may be cut between two updates; its CR waits for the LF.
    qsizetype end = text.size();
    if (end > 0 && text.back() == u'\r')
        --end;
    if (messageLog->Generation() != shownGeneration_) {
        Text1->setPlainText(text.first(end));
    } else {
        QTextCursor cursor(Text1->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text.sliced(shownLength_, end - shownLength_));
    }
    shownGeneration_ = messageLog->Generation();
    shownLength_ = end;
    Text1->moveCursor(QTextCursor::End);
    QScrollBar *bar = Text1->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void Form3::closeEvent(QCloseEvent *event)
{
    // The message window goes only when the program ends; every attempt keeps its place.
    SaveWindowPos(ctx, this, ctx.SysIniPath, QStringLiteral("WINDOW_MSG"));
    if (!ctx.AppClosing)
        event->ignore();
}
