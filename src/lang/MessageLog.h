#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

struct AppContext;

// The encoding of the log file last written: an existing log is appended in
// its own encoding (valid UTF-8, else CP932), a new one is UTF-8. Worked out
// once per file, not per message.
struct LogEncoding
{
    dev_t device = 0;
    ino_t inode = 0;
    bool cp932 = false;
};

// What the message window shows, and the project's log. Every text printed by
// the language tools (and by the D-Bus topic) goes through PutMessage: it is
// appended to the log while logging is on and to the window's text, which is
// emptied whenever it would grow past MaxTextLength characters. The window
// itself follows the text at screen rate (Form3).
class MessageLog : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype MaxTextLength = 0x7FFF;

    explicit MessageLog(AppContext &ctx, QObject *parent = nullptr);

    // text carries its own line ends; nothing is added.
    void PutMessage(const QString &text);
    // Shows text in the window only, never in the log: notes about a file
    // being read must not write anywhere.
    void ShowInWindow(const QString &text);

    const QString &Text() const { return text_; }
    // Grows each time the length rule empties the text.
    quint64 Generation() const { return generation_; }

signals:
    void TextChanged();

private:
    bool AppendToLogFile(const QString &text);
    void StopLogging();
    void AppendToText(const QString &text);

    AppContext &ctx_;
    QString text_;
    quint64 generation_ = 0;
    LogEncoding logEncoding_;
};

// Prints through ctx.messageLog; does nothing while there is none.
void PutMessage(AppContext &ctx, const QString &text);
