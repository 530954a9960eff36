#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// How a part of a tool's output is drawn, as its SGR sequences asked.
struct TextStyle
{
    static constexpr qint32 Default = -1;
    qint32 foreground = Default; // 0xRRGGBB, or Default: the window's own
    qint32 background = Default;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool IsDefault() const { return *this == TextStyle(); }
    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

// length characters from start drawn in style.
struct StyledRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    TextStyle style;

    friend bool operator==(const StyledRun &, const StyledRun &) = default;
};

// What a piece of terminal output comes to: plain text and the styles of its parts.
struct TerminalPiece
{
    // The line being received was drawn anew (after a carriage return): text
    // begins with that line's whole new state, which replaces what was given of it.
    bool redrawsOpenLine = false;
    QString text;
    QList<StyledRun> runs; // ascending, within text; only parts of a style other than the default
};

// Turns a tool's terminal output, as it arrives in pieces, into plain text with
// styles: SGR sequences (bold, italic, underline, the 8/16 colours, 256 colours,
// 24-bit colours, inverse, reset) become styles; every other escape or control
// sequence (cursor moves, OSC titles and hyperlinks, DCS strings, BEL, ...) is
// dropped. A carriage return that is not part of "\r\n" starts the line again
// and what follows overwrites it, as a terminal shows it (backspace moves back
// one character; "\e[K" erases to the line's end), so a progress meter leaves
// its last state. Lines end at "\n", kept as "\n" or "\r\n" as printed. Tabs
// and NUL characters pass; sequences cut between pieces are joined.
class TerminalText
{
public:
    // An escape string (OSC, DCS, ...) longer than this is taken to be noise and ended.
    static constexpr qsizetype MaxEscapeString = 8192;
    // The line being received is kept up to this long (for redraws), then its last half.
    static constexpr qsizetype MaxOpenLine = 65536;

    TerminalPiece Feed(QStringView raw);

private:
    enum class State { Text, Escape, EscapeIntermediate, ControlSequence, EscapeString, EscapeStringEscape };

    static bool IsPlain(QStringView raw);
    // Nothing of the open line is to be drawn over: what comes is appended to it.
    bool AppendsToOpenLine() const { return !afterCarriageReturn_ && cursor_ == line_.size() && changedFrom_ < 0; }
    void BeginControlSequence();
    void BeginEscapeString();
    qsizetype ReadControlSequence(TerminalPiece &piece, QStringView raw, qsizetype from);
    void Print(TerminalPiece &piece, QStringView chars);
    void PrintInLine(QStringView chars);
    void CarriageReturn(TerminalPiece &piece);
    void Backspace(TerminalPiece &piece);
    void LineFeed(TerminalPiece &piece);
    void ControlSequenceEnd(TerminalPiece &piece, QChar final, QStringView parameters);
    void SelectGraphicRendition(QStringView parameters);
    void SetStyle(const TextStyle &style, bool inverse);
    void EraseInLine(TerminalPiece &piece, int mode);
    void SetRunStyle(qsizetype start, qsizetype length, const TextStyle &style);
    void TruncateLine(qsizetype length);
    void GiveOpenLine(TerminalPiece &piece);
    qsizetype CopyLineFromPiece(const TerminalPiece &piece);
    void TakeLineFromPiece(TerminalPiece &piece);
    void KeepOpenLineShort();

    State state_ = State::Text;
    QString parameters_; // of a control sequence cut between pieces
    qsizetype escapeStringLength_ = 0;

    TextStyle style_;
    bool inverse_ = false;
    TextStyle shown_; // style_ as drawn, inverse_ applied

    QString line_;               // the line being received
    QList<StyledRun> lineRuns_;  // within line_
    qsizetype cursor_ = 0;       // where the next character goes in line_
    qsizetype given_ = 0;        // characters of line_ already given out
    qsizetype changedFrom_ = -1; // the first given character changed since, or -1
    bool afterCarriageReturn_ = false;
    // While the open line is only appended to (most lines of most tools), its
    // new characters and runs go straight into the piece being made, from here
    // on; -1 while they go into line_.
    qsizetype pieceLine_ = -1;
};
