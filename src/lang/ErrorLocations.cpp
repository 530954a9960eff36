#include "lang/ErrorLocations.h"

#include <QDir>

#include <algorithm>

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

bool StartsWithAnyWord(QStringView s, std::initializer_list<QStringView> words)
{
    return std::any_of(words.begin(), words.end(), [s](QStringView word) { return StartsWithWord(s, word); });
}

// What the text after a location says it is; the compilers' Japanese words too.
LocationKind KindOfMessage(QStringView message)
{
    const QStringView s = SkipBlanks(message);
    if (s.startsWith(u"***") || StartsWithAnyWord(s, {u"fatal error", u"error", u"致命的なエラー", u"エラー"}))
        return LocationKind::Error;
    if (StartsWithAnyWord(s, {u"warning", u"警告"}))
        return LocationKind::Warning;
    if (StartsWithAnyWord(s, {u"note", u"remark", u"備考", u"注意"}))
        return LocationKind::Note;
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

// A location as recognised: the file name stays a view of the line, so that
// the many lines of a build cost no copies.
struct FoundLocation
{
    QStringView file;
    int line = 0;
    int column = 0;
    LocationKind kind = LocationKind::Plain;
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

// file:line: ..., file:line:col: ...; colon is the first colon after the name.
std::optional<FoundLocation> ColonForm(QStringView s, qsizetype colon)
{
    if (colon <= 0)
        return std::nullopt;
    if (s[colon - 1] == u')' || s[colon - 1] == u' ')
        return MsvcForm(s.first(colon), s.sliced(colon + 1));

    FoundLocation location;
    qsizetype pos = colon + 1;
    if (!ReadNumber(s, pos, location.line) || pos == s.size() || s[pos] != u':')
        return std::nullopt;
    ++pos;
    qsizetype afterColumn = pos;
    int column = 0;
    if (ReadNumber(s, afterColumn, column) && (afterColumn == s.size() || s[afterColumn] == u':')) {
        location.column = column;
        pos = qMin(afterColumn + 1, s.size());
    }
    const QStringView message = s.sliced(pos);
    if (!message.isEmpty() && message[0] != u' ' && message[0] != u'\t')
        return std::nullopt;
    location.kind = KindOfMessage(message);
    const QStringView file = s.first(colon);
    // Sentences hold blanks; only a line that says what it reports may name a file with one.
    if (!PlausibleFileName(file) || (location.kind == LocationKind::Plain && file.contains(u' ')))
        return std::nullopt;
    location.file = file;
    return location;
}

// File "x.py", line 7, in main
std::optional<FoundLocation> TracebackForm(QStringView s)
{
    if (!s.startsWith(u"File \""))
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
    location.kind = LocationKind::Error;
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
    if (!rest.startsWith(u"*** ["))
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
    for (const auto &[word, entering] : {std::pair{QStringView(u"Entering directory "), true},
                                         std::pair{QStringView(u"Leaving directory "), false}}) {
        if (rest.startsWith(word)) {
            quoted = rest.sliced(word.size()).trimmed();
            change.entering = entering;
        }
    }
    if (quoted.size() < 3 || !IsQuote(quoted.front()) || !IsQuote(quoted.back()))
        return std::nullopt;
    change.directory = quoted.sliced(1).chopped(1);
    return change;
}

// What one line says: a location, a change of make's folder, or nothing.
struct LineReport
{
    std::optional<FoundLocation> location;
    std::optional<MakeDirectoryChange> directory;
};

LineReport Recognise(QStringView line)
{
    const QStringView s = SkipBlanks(line.first(qMin(line.size(), MaxKeptLineLength)));
    if (s.size() < 4)
        return {};
    if (s[0] == u'F')
        if (auto location = TracebackForm(s))
            return {location, {}};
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
    return ErrorLocation{found->file.toString(), found->line, found->column, found->kind};
}

void ErrorLocations::Feed(QStringView text)
{
    if (text.isEmpty())
        return;
    qsizetype start = afterCarriageReturn_ && text.front() == u'\n' ? 1 : 0;
    afterCarriageReturn_ = false;
    for (qsizetype i = NextLineEnd(text, start); i < text.size(); i = NextLineEnd(text, start)) {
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

void ErrorLocations::CompleteLine(QStringView line)
{
    const LineReport report = Recognise(line);
    if (const auto &change = report.directory) {
        if (change->entering)
            directories_.append(change->directory.toString());
        else if (!directories_.isEmpty())
            directories_.removeLast();
        SetDirectoryFrom(lineNumber_ + 1);
        return;
    }
    const std::optional<FoundLocation> &location = report.location;
    if (!location)
        return;
    if (location->kind == LocationKind::Error)
        ++errors_;
    else if (location->kind == LocationKind::Warning)
        ++warnings_;
    located_.push_back({lineNumber_, location->kind});
}

void ErrorLocations::SetDirectoryFrom(qint64 first)
{
    const QString directory = directories_.isEmpty() ? QString() : directories_.last();
    if (!directoryRanges_.empty() && directoryRanges_.back().first == first)
        directoryRanges_.back().directory = directory;
    else
        directoryRanges_.push_back({first, directory});
}

void ErrorLocations::ForgetLinesBefore(qint64 first)
{
    const auto kept = std::lower_bound(located_.begin(), located_.end(), first,
                                       [](const Line &l, qint64 n) { return l.number < n; });
    located_.erase(located_.begin(), kept);
    // The folder in force at the first kept line stays.
    while (directoryRanges_.size() > 1 && directoryRanges_[1].first <= first)
        directoryRanges_.pop_front();
}

QString ErrorLocations::DirectoryAt(qint64 number) const
{
    const auto after = std::upper_bound(directoryRanges_.begin(), directoryRanges_.end(), number,
                                        [](qint64 n, const DirectoryRange &r) { return n < r.first; });
    return after == directoryRanges_.begin() ? QString() : std::prev(after)->directory;
}

const ErrorLocations::Line *ErrorLocations::At(qint64 number) const
{
    const auto it = std::lower_bound(located_.begin(), located_.end(), number,
                                     [](const Line &l, qint64 n) { return l.number < n; });
    return it != located_.end() && it->number == number ? &*it : nullptr;
}

const ErrorLocations::Line *ErrorLocations::NextError(qint64 from, bool forward) const
{
    auto isError = [](const Line &l) { return l.kind == LocationKind::Error; };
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

void ErrorLocations::BeginRun()
{
    runStart_ = lineNumber_;
    errors_ = 0;
    warnings_ = 0;
}

QString LocationPath(const ErrorLocation &location, const QString &directory, const QString &projectDir)
{
    const QDir base(projectDir);
    const QDir folder(directory.isEmpty() ? projectDir : base.absoluteFilePath(directory));
    return QDir::cleanPath(folder.absoluteFilePath(location.file));
}
