#pragma once

#include <QObject>
#include <QString>

struct AppContext;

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

    const QString &Text() const { return text_; }
    // Grows each time the length rule empties the text.
    quint64 Generation() const { return generation_; }

signals:
    void TextChanged();

private:
    bool AppendToLogFile(const QString &text) const;
    void StopLogging();
    void AppendToText(const QString &text);

    AppContext &ctx_;
    QString text_;
    quint64 generation_ = 0;
};

// Prints through ctx.messageLog; does nothing while there is none.
void PutMessage(AppContext &ctx, const QString &text);
