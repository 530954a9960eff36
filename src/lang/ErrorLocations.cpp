#include "lang/ErrorLocations.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <utility>

namespace {

// Only the start of a line can name a location: an endless line keeps no more.
constexpr qsizetype MaxKeptLineLength = 4096;
constexpr qsizetype MaxNumberDigits = 9;

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool AllDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), IsDigit);
}

QStringView SkipBlanks(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    return s.sliced(i);
}

// Reads a decimal number at pos and moves pos past it.
bool ReadNumber(QStringView s, qsizetype &pos, int &value)
{
    const qsizetype start = pos;
    int v = 0;
    while (pos < s.size() && IsDigit(s[pos])) {
        if (pos - start == MaxNumberDigits)
            return false;
        v = v * 10 + (s[pos].unicode() - u'0');
        ++pos;
    }
    value = v;
    return pos > start;
}

// The word (given in lower case), any letter case, followed by a colon, a blank
// or nothing. By hand: every line of a build passes here.
bool StartsWithWord(QStringView s, QStringView word)
{
    if (s.size() < word.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = s[i].unicode();
        const char16_t w = word[i].unicode();
        if (c != w && !(w >= u'a' && w <= u'z' && c == w - (u'a' - u'A')))
            return false;
    }
    return s.size() == word.size() || s[word.size()] == u':' || s[word.size()] == u' ';
}

// startsWith, but the first characters are compared here: QStringView's goes
// out of line into Qt for every line of a build, most of which differ at once.
bool BeginsWith(QStringView s, QStringView prefix)
{
    return !s.isEmpty() && s[0] == prefix[0] && s.startsWith(prefix);
}

// A literal's length is known when compiling: a view made of it at run time
// would first look for its end, for every line.
template <size_t N>
bool BeginsWith(QStringView s, const char16_t (&prefix)[N])
{
    return BeginsWith(s, QStringView(prefix, qsizetype(N - 1)));
}

// flake8 and pylint codes: E302, W605, F401, C0114. E and F are errors.
std::optional<LocationKind> KindOfCode(QStringView s)
{
    qsizetype letters = 0;
    while (letters < s.size() && letters < 3 && IsAsciiUpper(s[letters]))
        ++letters;
    qsizetype end = letters;
    while (end < s.size() && IsDigit(s[end]))
        ++end;
    const qsizetype digits = end - letters;
    if (letters == 0 || digits < 2 || digits > 4 || (end < s.size() && s[end] != u' ' && s[end] != u':'))
        return std::nullopt;
    return s[0] == u'E' || s[0] == u'F' ? LocationKind::Error : LocationKind::Warning;
}

bool StartsWithAnyWord(QStringView s, std::span<const QStringView> words)
{
    return std::any_of(words.begin(), words.end(), [s](QStringView word) { return StartsWithWord(s, word); });
}

// A Python exception or warning class: ValueError, json.decoder.JSONDecodeError,
// DeprecationWarning (pytest: x.py:12: AssertionError).
std::optional<LocationKind> KindOfPythonClass(QStringView s)
{
    qsizetype end = 0;
    while (end < s.size() && (s[end].isLetterOrNumber() || s[end] == u'_' || s[end] == u'.'))
        ++end;
    if (end < s.size() && s[end] != u':')
        return std::nullopt;
    const QStringView name = s.first(end);
    if (name.endsWith(u"Error") || name.endsWith(u"Exception"))
        return LocationKind::Error;
    if (name.endsWith(u"Warning"))
        return LocationKind::Warning;
    return std::nullopt;
}

// What the text after a location says it is; the compilers' Japanese words too.
// tsc puts a dash before the word (a.ts:2:7 - error TS2322: ...).
LocationKind KindOfMessage(QStringView message)
{
    QStringView s = SkipBlanks(message);
    if (BeginsWith(s, u"- "))
        s = s.sliced(2);
    static constexpr std::array<QStringView, 4> ErrorWords = {u"fatal error", u"error", u"致命的なエラー", u"エラー"};
    static constexpr std::array<QStringView, 2> WarningWords = {u"warning", u"警告"};
    static constexpr std::array<QStringView, 4> NoteWords = {u"note", u"remark", u"備考", u"注意"};
    if (BeginsWith(s, u"***") || StartsWithAnyWord(s, ErrorWords))
        return LocationKind::Error;
    if (StartsWithAnyWord(s, WarningWords))
        return LocationKind::Warning;
    if (StartsWithAnyWord(s, NoteWords))
        return LocationKind::Note;
    if (const std::optional<LocationKind> kind = KindOfPythonClass(s))
        return *kind;
    return KindOfCode(s).value_or(LocationKind::Plain);
}

// A name a tool can print for a file: not a pseudo-file (<stdin>) and not the
// hours of a time, nor a sentence ending in a number (2024-01-02 12:30:45).
bool PlausibleFileName(QStringView file)
{
    if (file.isEmpty() || file.startsWith(u'<') || AllDigits(file))
        return false;
    const qsizetype blank = file.lastIndexOf(u' ');
    return blank < 0 || !AllDigits(file.sliced(blank + 1));
}

// How a recognised place takes part in the output around it.
enum class PlaceRole {
    Stated,     // the line says what it is, or is a place only (a frame, an include)
    Kindless,   // file:line[:col]: message without a kind word
    Summary,    // make's "*** [...] Error N"
    Pointer,    // rustc's "--> file:line:col", whose kind the header above gives
    Frame,      // a frame of a Python traceback
};

// A location as recognised: the file name stays a view of the line, so that
// the many lines of a build cost no copies.
struct FoundLocation : ErrorLocations::PlaceView
{
    PlaceRole role = PlaceRole::Stated;
};

// x.c(12): error C2065 ... and x.c(12,5) : warning C4996 ...
std::optional<FoundLocation> MsvcForm(QStringView head, QStringView message)
{
    head = head.trimmed();
    const qsizetype open = head.lastIndexOf(u'(');
    if (!head.endsWith(u')') || open <= 0)
        return std::nullopt;
    FoundLocation location;
    qsizetype pos = open + 1;
    if (!ReadNumber(head, pos, location.line))
        return std::nullopt;
    if (head[pos] == u',') {
        ++pos;
        if (!ReadNumber(head, pos, location.column))
            return std::nullopt;
    }
    location.kind = KindOfMessage(message);
    const QStringView file = head.first(open);
    if (pos != head.size() - 1 || location.kind == LocationKind::Plain || !PlausibleFileName(file))
        return std::nullopt;
    location.file = file;
    return location;
}

// The colon that ends a file name; a drive letter may lead (C:/x.c:3:).
qsizetype FirstColon(QStringView s)
{
    const bool drive = s.size() > 2 && IsAsciiLetter(s[0]) && s[1] == u':' && (s[2] == u'\\' || s[2] == u'/');
    return s.indexOf(u':', drive ? 2 : 0);
}

// Go's panic frames: "\t/p/main.go:8 +0x6b".
bool IsGoFrameOffset(QStringView s)
{
    return BeginsWith(s, u" +0x") && s.size() > 4;
}

// file:line: ..., file:line:col: ...; colon is the first colon after the name.
std::optional<FoundLocation> ColonForm(QStringView s, qsizetype colon)
{
    if (colon <= 0)
        return std::nullopt;
    if (s[colon - 1] == u')' || s[colon - 1] == u' ')
        return MsvcForm(s.first(colon), s.sliced(colon + 1));

    FoundLocation location;
    qsizetype pos = colon + 1;
    if (!ReadNumber(s, pos, location.line))
        return std::nullopt;
    const QStringView file = s.first(colon);
    if (IsGoFrameOffset(s.sliced(pos)) && !file.contains(u' ')) {
        location.file = file;
        return location;
    }
    if (pos == s.size() || s[pos] != u':')
        return std::nullopt;
    ++pos;
    qsizetype afterColumn = pos;
    int column = 0;
    if (ReadNumber(s, afterColumn, column)
        && (afterColumn == s.size() || s[afterColumn] == u':' || BeginsWith(s.sliced(afterColumn), u" - "))) {
        location.column = column;
        pos = qMin(afterColumn + (afterColumn < s.size() && s[afterColumn] == u':'), s.size());
    }
    const QStringView message = s.sliced(pos);
    if (!message.isEmpty() && message[0] != u' ' && message[0] != u'\t')
        return std::nullopt;
    location.kind = KindOfMessage(message);
    // Sentences hold blanks; only a line that says what it reports may name a file with one.
    if (!PlausibleFileName(file) || (location.kind == LocationKind::Plain && file.contains(u' ')))
        return std::nullopt;
    location.file = file;
    if (location.kind == LocationKind::Plain)
        location.role = PlaceRole::Kindless;
    return location;
}

// "file:line" or "file:line:col" and nothing else, as the forms below print a place.
std::optional<FoundLocation> BarePlace(QStringView s)
{
    const qsizetype last = s.lastIndexOf(u':');
    if (last <= 0 || !AllDigits(s.sliced(last + 1)))
        return std::nullopt;
    FoundLocation location;
    qsizetype end = last;
    const qsizetype before = s.first(last).lastIndexOf(u':');
    qsizetype pos = before + 1;
    if (before > 0 && AllDigits(s.sliced(before + 1, last - before - 1))
        && ReadNumber(s, pos, location.line)) {
        pos = last + 1;
        ReadNumber(s, pos, location.column);
        end = before;
    } else {
        pos = last + 1;
        if (!ReadNumber(s, pos, location.line))
            return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    const QStringView file = s.first(end);
    if (!PlausibleFileName(file) || file.contains(u' '))
        return std::nullopt;
    location.file = file;
    return location;
}

std::optional<FoundLocation> BarePlaceOfKind(QStringView s, LocationKind kind, PlaceRole role = PlaceRole::Stated)
{
    std::optional<FoundLocation> location = BarePlace(s);
    if (location) {
        location->kind = kind;
        location->role = role;
    }
    return location;
}

// A place that ends a line with a comma or a colon after it.
QStringView WithoutTrailingMark(QStringView s)
{
    s = s.trimmed();
    return s.endsWith(u',') || s.endsWith(u':') ? s.chopped(1) : s;
}

// GCC's include chain: "In file included from a.h:3," and the "from main.c:2:"
// lines under it; its inlining notes: "inlined from 'f' at x.c:4:27,".
std::optional<FoundLocation> IncludeOrInlineForm(QStringView s, bool indented)
{
    if (BeginsWith(s, u"In file included from "))
        return BarePlaceOfKind(WithoutTrailingMark(s.sliced(22)), LocationKind::Note);
    if (indented && BeginsWith(s, u"from "))
        return BarePlaceOfKind(WithoutTrailingMark(s.sliced(5)), LocationKind::Note);
    if (indented && BeginsWith(s, u"inlined from ")) {
        const qsizetype at = s.lastIndexOf(u" at ");
        if (at > 0)
            return BarePlaceOfKind(WithoutTrailingMark(s.sliced(at + 4)), LocationKind::Note);
    }
    return std::nullopt;
}

// Stack frames of Java ("at Main.f(Main.java:3)") and Node ("at f (/p/a.js:2:9)",
// "at /p/a.js:2:9"); Node's own modules (node:internal/...) are no files.
std::optional<FoundLocation> StackFrameForm(QStringView s)
{
    if (!BeginsWith(s, u"at "))
        return std::nullopt;
    QStringView place = s.sliced(3);
    if (place.endsWith(u')')) {
        const qsizetype open = place.lastIndexOf(u'(');
        if (open < 0)
            return std::nullopt;
        place = place.sliced(open + 1).chopped(1);
    }
    if (place.startsWith(u"node:"))
        return std::nullopt;
    return BarePlace(place);
}

// rustc: " --> src/main.rs:3:20" (the diagnostic's place) and "::: path:L:C" (another).
std::optional<FoundLocation> RustPlaceForm(QStringView s)
{
    if (BeginsWith(s, u"--> "))
        return BarePlaceOfKind(s.sliced(4), LocationKind::Note, PlaceRole::Pointer);
    if (BeginsWith(s, u"::: "))
        return BarePlaceOfKind(s.sliced(4), LocationKind::Note);
    return std::nullopt;
}

// thread 'main' panicked at src/main.rs:4:21:  (and before: at 'message', src/main.rs:4:20)
std::optional<FoundLocation> RustPanicForm(QStringView s)
{
    if (!BeginsWith(s, u"thread '"))
        return std::nullopt;
    const QStringView word = u" panicked at ";
    const qsizetype at = s.indexOf(word);
    if (at < 0)
        return std::nullopt;
    QStringView place = s.sliced(at + word.size());
    if (place.startsWith(u'\'')) {
        const qsizetype comma = place.lastIndexOf(u", ");
        if (comma < 0)
            return std::nullopt;
        place = place.sliced(comma + 2);
    }
    return BarePlaceOfKind(WithoutTrailingMark(place), LocationKind::Error);
}

// CMake Error at CMakeLists.txt:12 (add_executable):, CMake Warning (dev) at ...,
// CMake Deprecation Warning at ...
std::optional<FoundLocation> CMakeForm(QStringView s)
{
    if (!BeginsWith(s, u"CMake "))
        return std::nullopt;
    const qsizetype at = s.indexOf(u" at ");
    if (at < 0)
        return std::nullopt;
    const QStringView what = s.first(at);
    const LocationKind kind = what.contains(u"Error") ? LocationKind::Error
                            : what.contains(u"Warning") ? LocationKind::Warning
                                                         : LocationKind::Note;
    QStringView place = s.sliced(at + 4);
    const qsizetype command = place.indexOf(u" (");
    return BarePlaceOfKind(WithoutTrailingMark(command < 0 ? place : place.first(command)), kind);
}

// File "x.py", line 7, in main
std::optional<FoundLocation> TracebackForm(QStringView s)
{
    if (!BeginsWith(s, u"File \""))
        return std::nullopt;
    const qsizetype close = s.indexOf(u'"', 6);
    const QStringView lineWord = u"\", line ";
    if (close < 0 || s.sliced(close).startsWith(lineWord) == false)
        return std::nullopt;
    FoundLocation location;
    qsizetype pos = close + lineWord.size();
    const QStringView file = s.sliced(6, close - 6);
    if (!ReadNumber(s, pos, location.line) || !PlausibleFileName(file))
        return std::nullopt;
    location.file = file;
    location.role = PlaceRole::Frame;
    return location;
}

// make, gmake, /usr/bin/make, make[2]: the text after "make...: ".
std::optional<QStringView> AfterMakePrefix(QStringView s, qsizetype colon)
{
    if (colon <= 0 || colon + 1 >= s.size() || s[colon + 1] != u' ')
        return std::nullopt;
    QStringView program = s.first(colon);
    if (program.endsWith(u']')) {
        const qsizetype open = program.lastIndexOf(u'[');
        if (open < 0 || !AllDigits(program.sliced(open + 1).chopped(1)))
            return std::nullopt;
        program = program.first(open);
    }
    if (!program.endsWith(u"make") || program.contains(u' '))
        return std::nullopt;
    return s.sliced(colon + 2);
}

// make: *** [Makefile:12: target] Error 2; rest is what follows "make: ".
std::optional<FoundLocation> MakeForm(QStringView rest)
{
    if (!BeginsWith(rest, u"*** ["))
        return std::nullopt;
    const QStringView inside = rest.sliced(5);
    const qsizetype close = inside.indexOf(u']');
    const qsizetype colon = inside.indexOf(u':');
    if (close < 0 || colon <= 0 || colon > close || !inside.sliced(close + 1).trimmed().startsWith(u"Error"))
        return std::nullopt;
    FoundLocation location;
    qsizetype pos = colon + 1;
    if (!ReadNumber(inside, pos, location.line) || inside[pos] != u':')
        return std::nullopt;
    location.file = inside.first(colon);
    location.kind = LocationKind::Error;
    location.role = PlaceRole::Summary;
    return location;
}

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'`' || c == u'"' || c == QChar(0x2018) || c == QChar(0x2019);
}

// make's "Entering directory 'dir'" (entering) and "Leaving directory 'dir'".
struct MakeDirectoryChange
{
    bool entering = false;
    QStringView directory;
};

// make: Entering directory 'dir' and Leaving directory 'dir'; rest follows "make: ".
std::optional<MakeDirectoryChange> DirectoryForm(QStringView rest)
{
    MakeDirectoryChange change;
    QStringView quoted;
    static constexpr std::array Words = {std::pair{QStringView(u"Entering directory "), true},
                                         std::pair{QStringView(u"Leaving directory "), false}};
    for (const auto &[word, entering] : Words) {
        if (BeginsWith(rest, word)) {
            quoted = rest.sliced(word.size()).trimmed();
            change.entering = entering;
        }
    }
    if (quoted.size() < 3 || !IsQuote(quoted.front()) || !IsQuote(quoted.back()))
        return std::nullopt;
    change.directory = quoted.sliced(1).chopped(1);
    return change;
}

// rustc's diagnostic headers at the start of a line: "error[E0425]: ...",
// "warning: ...", "note: ...", "help: ...".
std::optional<LocationKind> RustHeaderKind(QStringView line)
{
    static constexpr std::array Headers = {std::pair{QStringView(u"error"), LocationKind::Error},
                                           std::pair{QStringView(u"warning"), LocationKind::Warning},
                                           std::pair{QStringView(u"note"), LocationKind::Note},
                                           std::pair{QStringView(u"help"), LocationKind::Note}};
    for (const auto &[word, kind] : Headers) {
        if (BeginsWith(line, word) && line.size() > word.size()
            && (line[word.size()] == u':' || line[word.size()] == u'['))
            return kind;
    }
    return std::nullopt;
}

// What one line says: a location, a change of make's folder, or nothing.
struct LineReport
{
    std::optional<FoundLocation> location;
    std::optional<MakeDirectoryChange> directory;
};

// The forms that begin with a word of their own, looked for only where a line
// begins with that word's first character: every line of a build passes here.
std::optional<FoundLocation> PlaceForm(QStringView s, bool indented)
{
    switch (s[0].unicode()) {
    case u'F':
        return TracebackForm(s);
    case u'a':
        return StackFrameForm(s);
    case u'-':
    case u':':
        return RustPlaceForm(s);
    case u't':
        return RustPanicForm(s);
    case u'C':
        return CMakeForm(s);
    case u'I':
    case u'f':
    case u'i':
        return IncludeOrInlineForm(s, indented);
    default:
        return std::nullopt;
    }
}

LineReport Recognise(QStringView line)
{
    const QStringView whole = line.first(qMin(line.size(), MaxKeptLineLength));
    QStringView s = SkipBlanks(whole);
    if (s.size() < 4)
        return {};
    if (auto location = PlaceForm(s, s.size() < whole.size()))
        return {location, {}};
    if (BeginsWith(s, u"vet: "))
        s = s.sliced(5); // go vet
    const qsizetype colon = FirstColon(s);
    if (const std::optional<QStringView> rest = AfterMakePrefix(s, colon)) {
        if (auto change = DirectoryForm(*rest))
            return {{}, change};
        return {MakeForm(*rest), {}};
    }
    return {ColonForm(s, colon), {}};
}

} // namespace

std::optional<ErrorLocation> RecogniseLocation(QStringView line)
{
    const std::optional<FoundLocation> found = Recognise(line).location;
    if (!found)
        return std::nullopt;
    return found->Copy();
}

namespace {

// Whether every CR of text is that of a CR LF. A branch-free loop, which
// the compiler vectorises: every character of a flood passes here.
bool CarriageReturnsArePairs(QStringView text)
{
    const char16_t *c = text.utf16();
    const qsizetype size = text.size();
    char16_t lone = size > 0 && c[size - 1] == u'\r';
    for (qsizetype i = 0; i + 1 < size; ++i)
        lone |= (c[i] == u'\r') & (c[i + 1] != u'\n');
    return lone == 0;
}

// NextLineEnd for a text whose every CR is that of a CR LF: one search, not two.
qsizetype NextLineEndOfPairs(QStringView text, qsizetype from)
{
    const qsizetype lineFeed = text.indexOf(u'\n', from);
    if (lineFeed < 0)
        return text.size();
    return lineFeed > from && text[lineFeed - 1] == u'\r' ? lineFeed - 1 : lineFeed;
}

} // namespace

void ErrorLocations::Feed(QStringView text)
{
    if (text.isEmpty())
        return;
    qsizetype start = afterCarriageReturn_ && text.front() == u'\n' ? 1 : 0;
    afterCarriageReturn_ = false;
    const auto nextLineEnd = CarriageReturnsArePairs(text) ? NextLineEndOfPairs : NextLineEnd;
    for (qsizetype i = nextLineEnd(text, start); i < text.size(); i = nextLineEnd(text, start)) {
        const QChar c = text[i];
        const QStringView piece = text.sliced(start, i - start);
        if (partial_.isEmpty()) {
            CompleteLine(piece);
        } else {
            partial_ += piece.first(qMin(piece.size(), qMax<qsizetype>(0, MaxKeptLineLength - partial_.size())));
            CompleteLine(partial_);
            partial_.clear();
        }
        ++lineNumber_;
        if (c == u'\r') {
            if (i + 1 == text.size())
                afterCarriageReturn_ = true;
            else if (text[i + 1] == u'\n')
                ++i;
        }
        start = i + 1;
    }
    const QStringView rest = text.sliced(start);
    partial_ += rest.first(qMin(rest.size(), qMax<qsizetype>(0, MaxKeptLineLength - partial_.size())));
}

void ErrorLocations::ReplacePartialLine(QStringView text)
{
    partial_.clear();
    afterCarriageReturn_ = false;
    Feed(text);
}

void ErrorLocations::CompleteLine(QStringView line)
{
    const LineReport report = Recognise(line);
    if (const auto &change = report.directory) {
        if (change->entering)
            directories_.append(change->directory.toString());
        else if (!directories_.isEmpty())
            directories_.removeLast();
        return;
    }
    if (const std::optional<LocationKind> header = RustHeaderKind(line))
        headerKind_ = header;
    if (BeginsWith(line, u"Traceback (most recent call last)")) {
        inTraceback_ = true;
        tracebackTarget_.reset();
        return;
    }
    const std::optional<FoundLocation> &found = report.location;
    if (!found) {
        // The first line after a traceback's frames that is not indented names the exception.
        if (inTraceback_ && tracebackTarget_ && !line.isEmpty() && line[0] != u' ' && line[0] != u'\t') {
            inTraceback_ = false;
            const ErrorLocation target = *std::exchange(tracebackTarget_, std::nullopt);
            Keep(line, {target.file, target.line, target.column, target.kind}, false);
        }
        return;
    }
    PlaceView place = *found;
    switch (found->role) {
    case PlaceRole::Kindless:
        place.kind = plainPlaceKind_;
        break;
    case PlaceRole::Pointer:
        place.kind = headerKind_.value_or(LocationKind::Note);
        headerKind_ = LocationKind::Note; // further places of the diagnostic are notes
        break;
    case PlaceRole::Frame:
        if (inTraceback_)
            TracebackFrame(place.Copy());
        break;
    default:
        break;
    }
    Keep(line, place, found->role == PlaceRole::Summary);
}

// The innermost frame inside the project, else the last frame.
void ErrorLocations::TracebackFrame(const ErrorLocation &frame)
{
    const bool inProject = InsideProject(frame.file);
    if (inProject || !tracebackTargetInProject_ || !tracebackTarget_) {
        tracebackTarget_ = frame;
        tracebackTarget_->kind = LocationKind::Error;
        tracebackTargetInProject_ = inProject;
    }
}

bool ErrorLocations::InsideProject(const QString &file) const
{
    if (!QDir::isAbsolutePath(file))
        return true;
    return !projectFolder_.isEmpty() && QDir::cleanPath(file).startsWith(QDir::cleanPath(projectFolder_) + u'/');
}

void ErrorLocations::Keep(QStringView text, PlaceView place, bool summary)
{
    if (summary)
        ++summaries_;
    else if (place.kind == LocationKind::Error)
        ++errors_;
    else if (place.kind == LocationKind::Warning)
        ++warnings_;
    Line kept{lineNumber_, place, summary, {}, Store(text.first(qMin(text.size(), MaxKeptText)))};
    kept.directory = StoredDirectory();
    // The file's name mostly lies within the kept text: it is viewed there, not stored again.
    const char16_t *file = place.file.utf16();
    const bool inText = std::less_equal<>()(text.utf16(), file)
                        && std::less_equal<>()(file + place.file.size(), text.utf16() + kept.text.size());
    kept.place.file = inText ? kept.text.sliced(file - text.utf16(), place.file.size()) : Store(place.file);
    located_.push_back(kept);
    if (qsizetype(located_.size()) > MaxKeptPlaces)
        DropPlacesBefore(located_[1].number);
}

// Appends text to the last block (a new one when it lacks the room) for the line being kept.
QStringView ErrorLocations::Store(QStringView text)
{
    if (blocks_.empty() || blocks_.back().chars.capacity() - blocks_.back().chars.size() < text.size()) {
        blocks_.push_back(std::exchange(spareBlock_, {}));
        QString &chars = blocks_.back().chars;
        if (chars.capacity() < qMax(BlockChars, text.size())) // reserve() would allocate anew at equal size
            chars.reserve(qMax(BlockChars, text.size()));
        storedDirectory_ = {};
    }
    TextBlock &block = blocks_.back();
    block.lastLine = lineNumber_;
    block.chars.append(text);
    return QStringView(block.chars).last(text.size());
}

// make's folder in force, stored once per block for the many lines under it.
QStringView ErrorLocations::StoredDirectory()
{
    if (directories_.isEmpty())
        return {};
    if (storedDirectory_.isNull() || storedDirectory_ != directories_.last())
        storedDirectory_ = Store(directories_.last());
    return storedDirectory_;
}

// The last block stays for the texts to come, and for the folder stored there.
void ErrorLocations::DropPlacesBefore(qint64 first)
{
    while (!located_.empty() && located_.front().number < first)
        located_.pop_front();
    while (blocks_.size() > 1 && (located_.empty() || blocks_.front().lastLine < located_.front().number)) {
        // Kept for the next block: a flood of places does not fault in fresh memory for each.
        spareBlock_ = std::move(blocks_.front());
        spareBlock_.chars.resize(0);
        blocks_.pop_front();
    }
}

void ErrorLocations::ForgetLinesBefore(qint64 first)
{
    textFirstLine_ = first;
    DropPlacesBefore(qMin(first, runStart_));
}

const ErrorLocations::Line *ErrorLocations::At(qint64 number) const
{
    const auto it = std::lower_bound(located_.begin(), located_.end(), number,
                                     [](const Line &l, qint64 n) { return l.number < n; });
    return it != located_.end() && it->number == number ? &*it : nullptr;
}

const ErrorLocations::Line *ErrorLocations::NextError(qint64 from, bool forward) const
{
    const bool summariesOnly = errors_ == 0;
    auto isError = [summariesOnly](const Line &l) {
        return l.place.kind == LocationKind::Error && l.summary == summariesOnly;
    };
    if (forward) {
        auto it = std::upper_bound(located_.begin(), located_.end(), from,
                                   [](qint64 n, const Line &l) { return n < l.number; });
        it = std::find_if(it, located_.end(), isError);
        return it != located_.end() ? &*it : nullptr;
    }
    auto it = std::lower_bound(located_.begin(), located_.end(), from,
                               [](const Line &l, qint64 n) { return l.number < n; });
    const auto before = std::find_if(std::make_reverse_iterator(it), located_.rend(), isError);
    return before != located_.rend() ? &*before : nullptr;
}

void ErrorLocations::BeginRun(LocationKind plainPlaceKind)
{
    runStart_ = lineNumber_;
    plainPlaceKind_ = plainPlaceKind;
    errors_ = 0;
    warnings_ = 0;
    summaries_ = 0;
    headerKind_.reset();
    inTraceback_ = false;
    tracebackTarget_.reset();
    DropPlacesBefore(qMin(textFirstLine_, runStart_));
}

QString LocationPath(QStringView file, QStringView directory, const QString &projectDir)
{
    const QDir base(projectDir);
    const QDir folder(directory.isEmpty() ? projectDir : base.absoluteFilePath(directory.toString()));
    return QDir::cleanPath(folder.absoluteFilePath(file.toString()));
}
