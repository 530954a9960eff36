#include "lang/TerminalText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Where the printable characters from `from` on end. Eight at a time where
// the processor can: coloured output is mostly short runs of text between
// its sequences, and every character of it passes here.
qsizetype PrintableEnd(QStringView raw, qsizetype from)
{
    const char16_t *c = raw.utf16();
    const qsizetype size = raw.size();
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i lastControl = _mm_set1_epi16(0x1F);
    const __m128i deleteChar = _mm_set1_epi16(0x7F);
    const __m128i c1Span = _mm_set1_epi16(0x9F - 0x7F);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(c + i));
        // Unsigned comparisons by saturating subtraction: c <= 0x1F, and 0x7F <= c <= 0x9F.
        const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(chars, lastControl), zero);
        const __m128i c1 = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(chars, deleteChar), c1Span), zero);
        const unsigned found = unsigned(_mm_movemask_epi8(_mm_or_si128(control, c1)));
        if (found != 0)
            return i + std::countr_zero(found) / 2;
    }
#endif
    while (i < size && IsPrintable(c[i]))
        ++i;
    return i;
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

// One parameter of a sequence with its sub-parameters (38:2::255:0:0): -1 where empty.
using Parameter = std::span<const int>;

// The parameters of a control sequence, read once into one array on the stack:
// coloured output has sequences every few words.
class Parameters
{
public:
    explicit Parameters(QStringView text)
    {
        text = text.first(qMin(text.size(), MaxParameters));
        starts_[0] = 0;
        values_[0] = -1;
        for (const QChar c : text) {
            if (c == u';') {
                starts_[++count_] = used_;
                values_[used_++] = -1;
            } else if (c == u':') {
                values_[used_++] = -1;
            } else if (c >= u'0' && c <= u'9') {
                int &value = values_[used_ - 1];
                value = qMin(qMax(value, 0) * 10 + (c.unicode() - u'0'), 100000);
            } else {
                valid_ = false; // private (?25h) or with intermediates: not ours
            }
        }
        starts_[++count_] = used_;
    }

    bool Valid() const { return valid_; }
    qsizetype size() const { return count_; }
    Parameter operator[](qsizetype i) const
    {
        return Parameter(values_.data() + starts_[size_t(i)], size_t(starts_[size_t(i) + 1] - starts_[size_t(i)]));
    }

private:
    // Each separator starts a value, and no more than MaxParameters characters are read.
    std::array<int, MaxParameters + 1> values_;
    std::array<qsizetype, MaxParameters + 2> starts_; // where each parameter's values begin, and their end
    qsizetype used_ = 1;
    qsizetype count_ = 0;
    bool valid_ = true;
};

int ValueOr0(int value)
{
    return value < 0 ? 0 : value;
}

// 38;5;n / 38;2;r;g;b, or their colon forms 38:5:n / 38:2::r:g:b. Moves i past what it used.
std::optional<qint32> ExtendedColour(const Parameters &parameters, qsizetype &i)
{
    QVarLengthArray<int, 6> values;
    const Parameter first = parameters[i];
    if (first.size() > 1) {
        values.append(first.data() + 1, qsizetype(first.size()) - 1);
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
    // Branch-free loops on a 16-bit flag, which the compiler vectorises
    // without widening: every character of a flood passes here. Blocks of
    // them, so that coloured output, with an escape in its first words, is
    // not read to its end.
    constexpr qsizetype Block = 256;
    auto isText = [](char16_t c) { return IsPrintable(c) | (c == u'\n') | (c == u'\t'); };
    const char16_t *c = raw.utf16();
    const qsizetype size = raw.size();
    if (size == 0)
        return true;
    for (qsizetype from = 0; from + 1 < size; from += Block) {
        const qsizetype end = qMin(from + Block, size - 1);
        char16_t other = 0;
        for (qsizetype i = from; i < end; ++i)
            other |= (!isText(c[i])) & ((c[i] != u'\r') | (c[i + 1] != u'\n'));
        if (other != 0)
            return false;
    }
    return isText(c[size - 1]);
}

TerminalPiece TerminalText::Feed(QStringView raw)
{
    // Most tools print plain lines: they pass whole while nothing is pending.
    if (state_ == State::Text && AppendsToOpenLine() && shown_.IsDefault() && IsPlain(raw)) {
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
    pieceLine_ = AppendsToOpenLine() ? 0 : -1;
    qsizetype i = 0;
    while (i < raw.size()) {
        const char16_t c = raw[i].unicode();
        switch (state_) {
        case State::Text: {
            const qsizetype end = PrintableEnd(raw, i);
            if (end > i) {
                Print(piece, raw.sliced(i, end - i));
                i = end;
                continue;
            }
            if (c == u'\r' && pieceLine_ >= 0 && i + 1 < raw.size() && raw[i + 1] == u'\n') {
                afterCarriageReturn_ = true; // the line feed ends the line as "\r\n"
                ++i;
                continue;
            }
            if (c != u'\r')
                afterCarriageReturn_ = afterCarriageReturn_ && c == u'\n';
            if (c == Escape && i + 1 < raw.size() && raw[i + 1] == u'[') {
                // Most sequences of coloured output, read at once.
                BeginControlSequence();
                i = ReadControlSequence(piece, raw, i + 2);
                continue;
            }
            if (c == u'\n')
                LineFeed(piece);
            else if (c == u'\r')
                CarriageReturn(piece);
            else if (c == u'\b')
                Backspace(piece);
            else if (c == u'\t' || c == 0)
                Print(piece, raw.sliced(i, 1));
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
            i = ReadControlSequence(piece, raw, i);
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
    if (pieceLine_ >= 0) {
        CopyLineFromPiece(piece);
        given_ = line_.size();
        KeepOpenLineShort();
    } else {
        GiveOpenLine(piece);
    }
    return piece;
}

void TerminalText::BeginControlSequence()
{
    state_ = State::ControlSequence;
    if (!parameters_.isEmpty())
        parameters_.resize(0); // keeps its room for the next sequence cut in two
}

// Reads the control sequence's parameters from raw at from, and its end when it
// comes; where reading goes on. A sequence within the piece is read where it
// lies; one cut between pieces is gathered first.
qsizetype TerminalText::ReadControlSequence(TerminalPiece &piece, QStringView raw, qsizetype from)
{
    qsizetype end = from;
    while (end < raw.size() && raw[end] >= u'\x20' && raw[end] <= u'\x3F')
        ++end;
    QStringView parameters = raw.sliced(from, end - from);
    if (!parameters_.isEmpty() || end == raw.size()) {
        parameters_ += parameters.first(qMin(parameters.size(), qMax<qsizetype>(0, MaxParameters - parameters_.size())));
        parameters = parameters_;
    }
    if (end == raw.size())
        return end;
    state_ = State::Text;
    const char16_t final = raw[end].unicode();
    if (final < 0x40 || final > 0x7E)
        return end; // broken off: what follows is text again
    ControlSequenceEnd(piece, QChar(final), parameters);
    return end + 1;
}

// OSC, DCS, SOS, PM and APC: a string up to BEL or ST, read and dropped.
void TerminalText::BeginEscapeString()
{
    state_ = State::EscapeString;
    escapeStringLength_ = 0;
}

namespace {

// The style as drawn: inverse swaps the colours, the window's own ones included.
TextStyle ShownStyle(TextStyle style, bool inverse)
{
    if (inverse) {
        const qint32 foreground = style.foreground;
        style.foreground = style.background == TextStyle::Default ? 0xFFFFFF : style.background;
        style.background = foreground == TextStyle::Default ? 0x000000 : foreground;
    }
    return style;
}

// Appends a run, or lengthens the last one when it goes on in the same style.
void AppendRun(QList<StyledRun> &runs, qsizetype start, qsizetype length, const TextStyle &style)
{
    if (style.IsDefault())
        return;
    if (!runs.isEmpty() && runs.back().start + runs.back().length == start && runs.back().style == style)
        runs.back().length += length;
    else
        runs.append({start, length, style});
}

} // namespace

void TerminalText::Print(TerminalPiece &piece, QStringView chars)
{
    if (pieceLine_ < 0) {
        PrintInLine(chars);
        return;
    }
    afterCarriageReturn_ = false;
    AppendRun(piece.runs, piece.text.size(), chars.size(), shown_);
    piece.text.append(chars);
}

// Prints at the cursor of line_, over what is there.
void TerminalText::PrintInLine(QStringView chars)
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
    SetRunStyle(cursor_, chars.size(), shown_);
    cursor_ += chars.size();
}

void TerminalText::CarriageReturn(TerminalPiece &piece)
{
    TakeLineFromPiece(piece);
    afterCarriageReturn_ = true;
    cursor_ = 0;
}

void TerminalText::Backspace(TerminalPiece &piece)
{
    TakeLineFromPiece(piece);
    cursor_ = qMax<qsizetype>(0, qMin(cursor_, line_.size()) - 1);
}

void TerminalText::LineFeed(TerminalPiece &piece)
{
    if (pieceLine_ < 0)
        GiveOpenLine(piece);
    piece.text += afterCarriageReturn_ ? QStringView(u"\r\n") : QStringView(u"\n");
    afterCarriageReturn_ = false;
    line_.resize(0); // keeps its room for the next line
    lineRuns_.clear();
    cursor_ = 0;
    given_ = 0;
    changedFrom_ = -1;
    pieceLine_ = piece.text.size();
}

void TerminalText::ControlSequenceEnd(TerminalPiece &piece, QChar final, QStringView parameters)
{
    if (final == u'm') {
        SelectGraphicRendition(parameters);
    } else if (final == u'K') {
        if (parameters.isEmpty()) // after every colour of GCC's
            EraseInLine(piece, 0);
        else if (const Parameters erase(parameters); erase.Valid())
            EraseInLine(piece, ValueOr0(erase[0].front()));
    }
    // Every other sequence (cursor moves, screen erases, modes) draws nothing here.
}

void TerminalText::SelectGraphicRendition(QStringView text)
{
    if (text.isEmpty()) { // the reset that ends every colour of GCC's
        SetStyle(TextStyle(), false);
        return;
    }
    const Parameters parameters(text);
    if (!parameters.Valid())
        return;
    // Changed in a copy and stored whole: reading back fields just stored one by
    // one stalls the processor, and this runs for every sequence of coloured output.
    TextStyle style = style_;
    bool inverse = inverse_;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const int p = ValueOr0(parameters[i].front());
        if (p == 0) {
            style = TextStyle();
            inverse = false;
        } else if (p == 1) {
            style.bold = true;
        } else if (p == 22) {
            style.bold = false;
        } else if (p == 3 || p == 23) {
            style.italic = p == 3;
        } else if (p == 4) {
            style.underline = parameters[i].size() < 2 || parameters[i][1] != 0;
        } else if (p == 24) {
            style.underline = false;
        } else if (p == 7 || p == 27) {
            inverse = p == 7;
        } else if (p >= 30 && p <= 37) {
            style.foreground = Palette[size_t(p - 30)];
        } else if (p >= 90 && p <= 97) {
            style.foreground = Palette[size_t(p - 90 + 8)];
        } else if (p >= 40 && p <= 47) {
            style.background = Palette[size_t(p - 40)];
        } else if (p >= 100 && p <= 107) {
            style.background = Palette[size_t(p - 100 + 8)];
        } else if (p == 39) {
            style.foreground = TextStyle::Default;
        } else if (p == 49) {
            style.background = TextStyle::Default;
        } else if (p == 38 || p == 48) {
            if (const std::optional<qint32> colour = ExtendedColour(parameters, i))
                (p == 38 ? style.foreground : style.background) = *colour;
        }
    }
    SetStyle(style, inverse);
}

void TerminalText::SetStyle(const TextStyle &style, bool inverse)
{
    style_ = style;
    inverse_ = inverse;
    shown_ = ShownStyle(style, inverse);
}

// 0: from the cursor to the line's end; 1: from its start to the cursor; 2: all of it.
void TerminalText::EraseInLine(TerminalPiece &piece, int mode)
{
    // Written straight into the piece, the cursor is at the line's end: nothing follows it.
    if (pieceLine_ >= 0 && mode == 0)
        return;
    TakeLineFromPiece(piece);
    if (mode == 0) {
        TruncateLine(cursor_);
    } else if (mode == 2) {
        TruncateLine(0);
    } else if (mode == 1 && !line_.isEmpty()) {
        const qsizetype cursor = std::exchange(cursor_, 0);
        const TextStyle shown = std::exchange(shown_, TextStyle());
        PrintInLine(QString(qMin(cursor + 1, line_.size()), u' '));
        cursor_ = cursor;
        shown_ = shown;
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
    if (at == lineRuns_.end())
        AppendRun(lineRuns_, start, length, style);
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

// The open line's characters written into the piece since pieceLine_ join
// line_, with their runs, and the cursor goes after them. Where the line's runs
// begin in the piece.
qsizetype TerminalText::CopyLineFromPiece(const TerminalPiece &piece)
{
    const qsizetype toLine = line_.size() - pieceLine_;
    line_.append(QStringView(piece.text).sliced(pieceLine_));
    qsizetype firstRun = piece.runs.size();
    while (firstRun > 0 && piece.runs[firstRun - 1].start >= pieceLine_)
        --firstRun;
    for (qsizetype k = firstRun; k < piece.runs.size(); ++k)
        AppendRun(lineRuns_, piece.runs[k].start + toLine, piece.runs[k].length, piece.runs[k].style);
    cursor_ = line_.size();
    pieceLine_ = -1;
    return firstRun;
}

// The open line is to be drawn over: what the piece has of it, while it is
// written straight into the piece, goes back into line_, from where
// GiveOpenLine gives it again.
void TerminalText::TakeLineFromPiece(TerminalPiece &piece)
{
    if (pieceLine_ < 0)
        return;
    const qsizetype lineStart = pieceLine_;
    piece.runs.resize(CopyLineFromPiece(piece));
    piece.text.truncate(lineStart);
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
