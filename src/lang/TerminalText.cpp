#include "lang/TerminalText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr char16_t Escape = 0x1B;
constexpr char16_t Bell = 0x07;
constexpr char16_t ControlSequenceIntroducer = 0x9B; // 8-bit form of ESC [
constexpr char16_t StringTerminator = 0x9C;
constexpr qsizetype MaxParameters = 64;
// Coloured compiler output has a styled run for about every so many
// characters of its raw text (sequences included): room for them is made at once.
constexpr qsizetype RawCharsPerRun = 16;

// The 16 colours, darker than a terminal's where a light window would lose
// them (yellow, white).
constexpr std::array<qint32, 16> Palette = {
    0x000000, 0xCD0000, 0x00A000, 0x9A7A00, 0x0000EE, 0xCD00CD, 0x00A0A0, 0x808080,
    0x5F5F5F, 0xFF0000, 0x00C000, 0xB8A000, 0x5C5CFF, 0xFF00FF, 0x00B8B8, 0x404040,
};

bool IsPrintable(char16_t c)
{
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F);
}

// The 256-colour palette: the 16 colours, a 6x6x6 cube and 24 greys.
qint32 IndexedColour(int index)
{
    if (index < 16)
        return Palette[size_t(index)];
    if (index < 232) {
        static constexpr std::array<int, 6> Levels = {0, 95, 135, 175, 215, 255};
        const int cube = index - 16;
        return Levels[size_t(cube / 36)] << 16 | Levels[size_t(cube / 6 % 6)] << 8 | Levels[size_t(cube % 6)];
    }
    const int grey = 8 + 10 * (index - 232);
    return grey << 16 | grey << 8 | grey;
}

// One parameter of SGR with its sub-parameters (38:2::255:0:0): -1 where empty.
using Parameter = QVarLengthArray<int, 6>;
// On the stack: coloured output has sequences on every line.
using Parameters = QVarLengthArray<Parameter, 8>;

Parameters ParseParameters(QStringView text, bool &valid)
{
    Parameters parameters;
    valid = true;
    Parameter current{-1};
    for (const QChar c : text) {
        if (c == u';') {
            parameters.append(current);
            current = Parameter{-1};
        } else if (c == u':') {
            current.append(-1);
        } else if (c >= u'0' && c <= u'9') {
            int &value = current.back();
            value = qMin(qMax(value, 0) * 10 + (c.unicode() - u'0'), 100000);
        } else {
            valid = false; // private (?25h) or with intermediates: not ours
        }
    }
    parameters.append(current);
    return parameters;
}

int ValueOr0(int value)
{
    return value < 0 ? 0 : value;
}

// 38;5;n / 38;2;r;g;b, or their colon forms 38:5:n / 38:2::r:g:b. Moves i past what it used.
std::optional<qint32> ExtendedColour(const Parameters &parameters, qsizetype &i)
{
    QVarLengthArray<int, 6> values;
    const Parameter &first = parameters[i];
    if (first.size() > 1) {
        values.append(first.constData() + 1, first.size() - 1);
    } else {
        for (qsizetype next = i + 1; next < parameters.size() && values.size() < 4; ++next)
            values.append(parameters[next].front());
    }
    auto used = [&](qsizetype count) {
        if (first.size() == 1)
            i += count;
    };
    if (values.size() >= 2 && values[0] == 5) {
        used(2);
        return IndexedColour(qBound(0, values[1], 255));
    }
    if (values.size() >= 4 && values[0] == 2) {
        // The colon form may carry a colour space id before r, g, b.
        const qsizetype skip = first.size() > 5 ? 2 : 1;
        if (values.size() < skip + 3)
            return std::nullopt;
        used(4);
        auto channel = [&](qsizetype k) { return qBound(0, values[skip + k], 255); };
        return channel(0) << 16 | channel(1) << 8 | channel(2);
    }
    used(1);
    return std::nullopt;
}

} // namespace

// Whether raw holds nothing but text, tabs and line ends ("\r\n" or "\n").
bool TerminalText::IsPlain(QStringView raw)
{
    // One branch-free loop on a 16-bit flag, which the compiler vectorises
    // without widening: every character of a flood passes here.
    auto isText = [](char16_t c) { return IsPrintable(c) | (c == u'\n') | (c == u'\t'); };
    const char16_t *c = raw.utf16();
    const qsizetype size = raw.size();
    if (size == 0)
        return true;
    char16_t other = 0;
    for (qsizetype i = 0; i + 1 < size; ++i)
        other |= (!isText(c[i])) & ((c[i] != u'\r') | (c[i + 1] != u'\n'));
    return other == 0 && isText(c[size - 1]);
}

TerminalPiece TerminalText::Feed(QStringView raw)
{
    // Most tools print plain lines: they pass whole while nothing is pending.
    if (state_ == State::Text && !afterCarriageReturn_ && cursor_ == line_.size() && changedFrom_ < 0
        && ShownStyle().IsDefault() && IsPlain(raw)) {
        const qsizetype lastLineEnd = raw.lastIndexOf(u'\n');
        if (lastLineEnd >= 0) {
            line_.resize(0);
            lineRuns_.clear();
        }
        line_.append(raw.sliced(lastLineEnd + 1));
        cursor_ = given_ = line_.size();
        KeepOpenLineShort();
        return {false, raw.toString(), {}};
    }
    TerminalPiece piece;
    piece.text.reserve(raw.size()); // the plain text is mostly shorter than what it came from
    piece.runs.reserve(raw.size() / RawCharsPerRun);
    qsizetype i = 0;
    while (i < raw.size()) {
        const char16_t c = raw[i].unicode();
        switch (state_) {
        case State::Text: {
            qsizetype end = i;
            while (end < raw.size() && IsPrintable(raw[end].unicode()))
                ++end;
            if (end > i) {
                Print(raw.sliced(i, end - i));
                i = end;
                continue;
            }
            if (c != u'\r')
                afterCarriageReturn_ = afterCarriageReturn_ && c == u'\n';
            if (c == u'\n')
                LineFeed(piece);
            else if (c == u'\r')
                CarriageReturn();
            else if (c == u'\b')
                Backspace();
            else if (c == u'\t' || c == 0)
                Print(raw.sliced(i, 1));
            else if (c == Escape)
                state_ = State::Escape;
            else if (c == ControlSequenceIntroducer)
                BeginControlSequence();
            else if (c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F)
                BeginEscapeString();
            ++i; // any other control character is dropped
            continue;
        }
        case State::Escape:
            if (c == u'[') {
                BeginControlSequence();
            } else if (c == u']' || c == u'P' || c == u'X' || c == u'^' || c == u'_') {
                BeginEscapeString();
            } else if (c >= 0x20 && c <= 0x2F) {
                state_ = State::EscapeIntermediate;
            } else if (c == Escape) {
                // a new escape begins
            } else {
                state_ = State::Text;
                if (c < 0x30 || c > 0x7E)
                    continue; // not part of the sequence: read it as text
            }
            ++i;
            continue;
        case State::EscapeIntermediate:
            if (c < 0x20 || c > 0x7E) {
                state_ = State::Text;
                continue;
            }
            if (c >= 0x30)
                state_ = State::Text;
            ++i;
            continue;
        case State::ControlSequence:
            if (c >= 0x20 && c <= 0x3F) {
                qsizetype end = i + 1;
                while (end < raw.size() && raw[end] >= u'\x20' && raw[end] <= u'\x3F')
                    ++end;
                parameters_ += raw.sliced(i, qMin(end - i, qMax<qsizetype>(0, MaxParameters - parameters_.size())));
                i = end;
                continue;
            }
            if (c >= 0x40 && c <= 0x7E) {
                state_ = State::Text;
                ControlSequenceEnd(QChar(c));
            } else {
                state_ = State::Text; // broken off: what follows is text again
                continue;
            }
            ++i;
            continue;
        case State::EscapeString:
            if (c == Bell || c == StringTerminator || ++escapeStringLength_ > MaxEscapeString)
                state_ = State::Text;
            else if (c == Escape)
                state_ = State::EscapeStringEscape;
            ++i;
            continue;
        case State::EscapeStringEscape:
            state_ = State::Escape;
            if (c == u'\\') {
                state_ = State::Text;
                ++i;
            }
            continue;
        }
    }
    GiveOpenLine(piece);
    return piece;
}

void TerminalText::BeginControlSequence()
{
    state_ = State::ControlSequence;
    parameters_.resize(0); // keeps its room: coloured output has a sequence every few words
}

// OSC, DCS, SOS, PM and APC: a string up to BEL or ST, read and dropped.
void TerminalText::BeginEscapeString()
{
    state_ = State::EscapeString;
    escapeStringLength_ = 0;
}

void TerminalText::Print(QStringView chars)
{
    afterCarriageReturn_ = false;
    if (cursor_ > line_.size())
        line_.append(QString(cursor_ - line_.size(), u' ')); // after an erase that left the cursor
    if (cursor_ < given_)
        changedFrom_ = changedFrom_ < 0 ? cursor_ : qMin(changedFrom_, cursor_);
    if (cursor_ == line_.size()) {
        line_.append(chars);
    } else {
        const qsizetype over = qMin(chars.size(), line_.size() - cursor_);
        line_.replace(cursor_, over, chars.constData(), over);
        line_.append(chars.sliced(over));
    }
    SetRunStyle(cursor_, chars.size(), ShownStyle());
    cursor_ += chars.size();
}

void TerminalText::CarriageReturn()
{
    afterCarriageReturn_ = true;
    cursor_ = 0;
}

void TerminalText::Backspace()
{
    cursor_ = qMax<qsizetype>(0, qMin(cursor_, line_.size()) - 1);
}

void TerminalText::LineFeed(TerminalPiece &piece)
{
    GiveOpenLine(piece);
    piece.text += afterCarriageReturn_ ? QStringView(u"\r\n") : QStringView(u"\n");
    afterCarriageReturn_ = false;
    line_.resize(0); // keeps its room for the next line
    lineRuns_.clear();
    cursor_ = 0;
    given_ = 0;
    changedFrom_ = -1;
}

void TerminalText::ControlSequenceEnd(QChar final)
{
    if (final == u'm') {
        SelectGraphicRendition();
    } else if (final == u'K') {
        bool valid = false;
        const Parameters parameters = ParseParameters(parameters_, valid);
        if (valid)
            EraseInLine(ValueOr0(parameters.front().front()));
    }
    // Every other sequence (cursor moves, screen erases, modes) draws nothing here.
}

void TerminalText::SelectGraphicRendition()
{
    bool valid = false;
    const Parameters parameters = ParseParameters(parameters_, valid);
    if (!valid)
        return;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const int p = ValueOr0(parameters[i].front());
        if (p == 0) {
            style_ = TextStyle();
            inverse_ = false;
        } else if (p == 1) {
            style_.bold = true;
        } else if (p == 22) {
            style_.bold = false;
        } else if (p == 3 || p == 23) {
            style_.italic = p == 3;
        } else if (p == 4) {
            style_.underline = parameters[i].size() < 2 || parameters[i][1] != 0;
        } else if (p == 24) {
            style_.underline = false;
        } else if (p == 7 || p == 27) {
            inverse_ = p == 7;
        } else if (p >= 30 && p <= 37) {
            style_.foreground = Palette[size_t(p - 30)];
        } else if (p >= 90 && p <= 97) {
            style_.foreground = Palette[size_t(p - 90 + 8)];
        } else if (p >= 40 && p <= 47) {
            style_.background = Palette[size_t(p - 40)];
        } else if (p >= 100 && p <= 107) {
            style_.background = Palette[size_t(p - 100 + 8)];
        } else if (p == 39) {
            style_.foreground = TextStyle::Default;
        } else if (p == 49) {
            style_.background = TextStyle::Default;
        } else if (p == 38 || p == 48) {
            if (const std::optional<qint32> colour = ExtendedColour(parameters, i))
                (p == 38 ? style_.foreground : style_.background) = *colour;
        }
    }
}

// 0: from the cursor to the line's end; 1: from its start to the cursor; 2: all of it.
void TerminalText::EraseInLine(int mode)
{
    if (mode == 0) {
        TruncateLine(cursor_);
    } else if (mode == 2) {
        TruncateLine(0);
    } else if (mode == 1 && !line_.isEmpty()) {
        const qsizetype cursor = cursor_;
        const TextStyle style = style_;
        const bool inverse = inverse_;
        style_ = TextStyle();
        inverse_ = false;
        cursor_ = 0;
        Print(QString(qMin(cursor + 1, line_.size()), u' '));
        cursor_ = cursor;
        style_ = style;
        inverse_ = inverse;
    }
}

void TerminalText::TruncateLine(qsizetype length)
{
    if (length >= line_.size())
        return;
    if (length < given_)
        changedFrom_ = changedFrom_ < 0 ? length : qMin(changedFrom_, length);
    SetRunStyle(length, line_.size() - length, TextStyle());
    line_.truncate(length);
}

// Gives [start, start + length) the style; the default style keeps no run.
void TerminalText::SetRunStyle(qsizetype start, qsizetype length, const TextStyle &style)
{
    const qsizetype end = start + length;
    if (!lineRuns_.isEmpty() && lineRuns_.back().start + lineRuns_.back().length > start) {
        // Overwritten: the runs are cut around [start, end).
        QList<StyledRun> kept;
        for (const StyledRun &run : std::as_const(lineRuns_)) {
            const qsizetype runEnd = run.start + run.length;
            if (run.start < start)
                kept.append({run.start, qMin(runEnd, start) - run.start, run.style});
            if (runEnd > end)
                kept.append({qMax(run.start, end), runEnd - qMax(run.start, end), run.style});
        }
        lineRuns_ = kept;
    }
    if (style.IsDefault())
        return;
    const auto at = std::lower_bound(lineRuns_.begin(), lineRuns_.end(), start,
                                     [](const StyledRun &run, qsizetype s) { return run.start < s; });
    if (at == lineRuns_.end() && !lineRuns_.isEmpty() && lineRuns_.back().start + lineRuns_.back().length == start
        && lineRuns_.back().style == style)
        lineRuns_.back().length += length;
    else
        lineRuns_.insert(at, {start, length, style});
}

void TerminalText::GiveOpenLine(TerminalPiece &piece)
{
    const bool redraw = changedFrom_ >= 0 && given_ > 0;
    if (redraw)
        piece.redrawsOpenLine = true; // only the line open when the piece began was given before
    const qsizetype from = redraw ? 0 : qMin(given_, line_.size());
    const qsizetype base = piece.text.size() - from;
    piece.text += QStringView(line_).sliced(from);
    for (const StyledRun &run : std::as_const(lineRuns_)) {
        const qsizetype start = qMax(run.start, from);
        const qsizetype end = run.start + run.length;
        if (end > start)
            piece.runs.append({base + start, end - start, run.style});
    }
    given_ = line_.size();
    changedFrom_ = -1;
    KeepOpenLineShort();
}

// A line without end (a tool printing megabytes without a line feed) keeps
// only its last part, all of it given out: a redraw then draws that part.
void TerminalText::KeepOpenLineShort()
{
    if (line_.size() <= MaxOpenLine || cursor_ != line_.size())
        return;
    const qsizetype cut = line_.size() - MaxOpenLine / 2;
    line_.remove(0, cut);
    cursor_ -= cut;
    given_ -= cut;
    QList<StyledRun> kept;
    for (const StyledRun &run : std::as_const(lineRuns_)) {
        const qsizetype start = qMax(run.start, cut);
        if (run.start + run.length > start)
            kept.append({start - cut, run.start + run.length - start, run.style});
    }
    lineRuns_ = kept;
}

TextStyle TerminalText::ShownStyle() const
{
    if (!inverse_)
        return style_;
    TextStyle shown = style_;
    shown.foreground = style_.background == TextStyle::Default ? 0xFFFFFF : style_.background;
    shown.background = style_.foreground == TextStyle::Default ? 0x000000 : style_.foreground;
    return shown;
}
