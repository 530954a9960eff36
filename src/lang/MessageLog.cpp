#include "lang/MessageLog.h"

#include "app/AppContext.h"
#include "platform/MessageBoxService.h"

#include <QFile>

MessageLog::MessageLog(AppContext &ctx, QObject *parent) : QObject(parent), ctx_(ctx) {}

void MessageLog::PutMessage(const QString &text)
{
    if (ctx_.LogEnabled && !AppendToLogFile(text)) {
        // Texts printed while the box is open (a running tool keeps printing)
        // must neither log nor bring a second box, and must follow this one.
        StopLogging();
        AppendToText(text);
        if (ctx_.messages)
            ctx_.messages->Show(MsgIcon::Error, MsgButtons::Ok, QString(),
                                QStringLiteral("ログファイルの書き込みでエラーが発生しました\n"
                                               "以降はログファイルへの書き込みを中止します"));
        return;
    }
    AppendToText(text);
}

// Opened and closed for every message, so the log is complete at every moment.
bool MessageLog::AppendToLogFile(const QString &text) const
{
    if (ctx_.LogFileName.isEmpty())
        return false;
    QFile file(ctx_.LogFileName);
    // Unbuffered: a full disk fails the write itself instead of a silent close.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size();
}

void MessageLog::StopLogging()
{
    ctx_.LogEnabled = false;
    ctx_.ini.WriteIniString(QStringLiteral("MAIN"), QStringLiteral("LOG"), QStringLiteral("False"),
                            ctx_.ProjectFile);
}

void MessageLog::AppendToText(const QString &text)
{
    if (text_.size() + text.size() > MaxTextLength) {
        text_.clear();
        ++generation_;
    }
    // A text too long by itself fills the emptied box as far as it goes.
    qsizetype room = qMin(text.size(), MaxTextLength);
    if (room < text.size() && text[room - 1].isHighSurrogate())
        --room;
    text_ += QStringView(text).first(room);
    emit TextChanged();
}

void PutMessage(AppContext &ctx, const QString &text)
{
    if (ctx.messageLog)
        ctx.messageLog->PutMessage(text);
}
