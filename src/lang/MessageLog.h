#pragma once

#include "lang/ErrorLocations.h"
#include "lang/TerminalText.h"

#include <QObject>
#include <QString>

#include <deque>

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
// appended to the log while logging is on and to the window's text, whose
// oldest whole lines are dropped whenever it would grow past MaxTextLength
// characters. Locations named in the text are recognised as it arrives. Tool
// output comes as plain text with the styles its terminal sequences asked for
// (TerminalText): the text, the log, the locations and D-Bus see the plain text,
// and the styles are kept by line for the window. The window itself follows the
// text at screen rate (Form3).
class MessageLog : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype MaxTextLength = 0x7FFF;

    explicit MessageLog(AppContext &ctx, QObject *parent = nullptr);
    ~MessageLog() override;

    // A part of a line drawn in a style of its own.
    struct LineStyle
    {
        qint64 line = 0; // numbered as the locations number lines
        qsizetype start = 0;
        qsizetype length = 0;
        TextStyle style;
    };

    // text carries its own line ends; nothing is added.
    void PutMessage(const QString &text);
    // Tool output: its plain text as PutMessage prints it, with its styles. A
    // piece that redraws the line being received replaces it in the window; the
    // log gets the redraw after a carriage return, as a terminal would.
    void PutToolOutput(const TerminalPiece &piece);
    // Shows text in the window only, never in the log: notes about a file
    // being read must not write anywhere.
    void ShowInWindow(const QString &text);

    // NUL characters show as U+2400: a D-Bus string cannot carry them.
    const QString &Text() const;
    // Grows each time the text is replaced rather than appended to or cut at whole lines.
    quint64 Generation() const { return generation_; }
    // Characters cut from the front of the text since it was last replaced.
    qint64 DroppedCharacters() const { return droppedCharacters_; }
    // The number (as the locations count lines) of the text's first line.
    qint64 FirstLine() const { return firstLine_; }
    // Grows each time the line being received is drawn anew.
    quint64 Redraws() const { return redraws_; }
    // The styled parts of the line with this number, in order.
    QList<LineStyle> StylesOf(qint64 line) const;
    ErrorLocations &Locations() { return locations_; }
    const ErrorLocations &Locations() const { return locations_; }

signals:
    void TextChanged();

private:
    bool Log(const QString &text);
    bool WriteUnlogged();
    void WriteUnloggedAtPassEnd();
    bool AppendToLogFile(const QString &logName, const QString &text);
    QByteArrayView Encoded(const QString &text);
    void StopLogging();
    void ReportLogFailure();
    void Show(const TerminalPiece &piece);
    void DropOpenLine();
    void KeepStyles(const TerminalPiece &piece, qint64 line, qsizetype column);
    void AppendToText(const QString &text, bool replacesOpenLine = false);
    void MakeRoom(qsizetype excess, QStringView &incoming);
    QStringView Kept() const { return QStringView(text_).sliced(textStart_); }

    AppContext &ctx_;
    // The text is text_ from textStart_ on: dropped lines are cut off when the
    // text is read, or once they are as long as the text may be.
    mutable QString text_;
    mutable qsizetype textStart_ = 0;
    quint64 generation_ = 0;
    LogEncoding logEncoding_;
    QByteArray logBytes_; // what Encoded gives a view of
    QString unlogged_; // printed in this pass, written when it ends
    QString unloggedName_; // the log they go to
    qint64 droppedCharacters_ = 0;
    qint64 firstLine_ = 0;
    quint64 redraws_ = 0;
    ErrorLocations locations_;
    std::deque<LineStyle> styles_; // ascending lines
};

// Prints through ctx.messageLog; does nothing while there is none.
void PutMessage(AppContext &ctx, const QString &text);
