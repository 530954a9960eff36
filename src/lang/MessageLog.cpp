#include "lang/MessageLog.h"

#include "app/AppContext.h"
#include "platform/MessageBoxService.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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
// Plain system calls: a captured tool prints thousands of chunks a second, and
// QFile's open costs twice the calls.
bool MessageLog::AppendToLogFile(const QString &text) const
{
    if (ctx_.LogFileName.isEmpty())
        return false;
    const int fd = open(QFile::encodeName(ctx_.LogFileName).constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const QByteArray bytes = text.toUtf8();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    return close(fd) == 0 && written == bytes.size();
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
