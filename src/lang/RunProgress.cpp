#include "lang/RunProgress.h"

namespace {

constexpr int MaxDigits = 9;

void SkipBlanks(QStringView s, qsizetype &pos)
{
    while (pos < s.size() && s[pos] == u' ')
        ++pos;
}

bool ReadNumber(QStringView s, qsizetype &pos, int &value)
{
    const qsizetype start = pos;
    value = 0;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9' && pos - start < MaxDigits)
        value = value * 10 + (s[pos++].unicode() - u'0');
    return pos > start;
}

std::optional<RunProgress> Checked(int done, int total)
{
    if (total <= 0 || done > total)
        return std::nullopt;
    return RunProgress{done, total};
}

// "[12/264] ..." or "[ 45%] ..."
std::optional<RunProgress> BracketForm(QStringView line)
{
    qsizetype pos = 1;
    int done = 0;
    SkipBlanks(line, pos);
    if (!ReadNumber(line, pos, done) || pos >= line.size())
        return std::nullopt;
    if (line[pos] == u'%')
        return pos + 1 < line.size() && line[pos + 1] == u']' ? Checked(done, 100) : std::nullopt;
    int total = 0;
    if (line[pos] != u'/' || !ReadNumber(line, ++pos, total) || pos >= line.size() || line[pos] != u']')
        return std::nullopt;
    return Checked(done, total);
}

// "Building [=====>    ] 12/40: name": the first N/M after the word.
std::optional<RunProgress> BuildingForm(QStringView line, qsizetype word)
{
    for (qsizetype slash = line.indexOf(u'/', word); slash > 0; slash = line.indexOf(u'/', slash + 1)) {
        qsizetype start = slash;
        while (start > 0 && line[start - 1] >= u'0' && line[start - 1] <= u'9')
            --start;
        int done = 0;
        int total = 0;
        qsizetype pos = start;
        if (start == slash || (start > 0 && line[start - 1] != u' ') || !ReadNumber(line, pos, done))
            continue;
        pos = slash + 1;
        if (ReadNumber(line, pos, total) && (pos == line.size() || line[pos] == u':' || line[pos] == u' '))
            return Checked(done, total);
    }
    return std::nullopt;
}

// holdsWord: "Building" is in the line.
std::optional<RunProgress> LineProgress(QStringView line, bool holdsWord)
{
    qsizetype start = 0;
    SkipBlanks(line, start);
    line = line.sliced(start);
    if (line.startsWith(u'['))
        return BracketForm(line);
    const qsizetype word = holdsWord ? line.indexOf(u"Building") : -1;
    return word < 0 ? std::nullopt : BuildingForm(line, word);
}

// Where the first '[' at or after from that begins a line (after blanks) lies; -1 when none.
qsizetype NextLineBracket(QStringView text, qsizetype from)
{
    for (qsizetype bracket = text.indexOf(u'[', from); bracket >= 0; bracket = text.indexOf(u'[', bracket + 1)) {
        qsizetype before = bracket;
        while (before > 0 && text[before - 1] == u' ')
            --before;
        if (before == 0 || text[before - 1] == u'\n')
            return bracket;
    }
    return -1;
}

// Where the first "Building" at or after from lies; -1 when none. Its first
// letter is looked for, which is rare in a build's output and found fast.
qsizetype NextBuilding(QStringView text, qsizetype from)
{
    for (qsizetype b = text.indexOf(u'B', from); b >= 0; b = text.indexOf(u'B', b + 1))
        if (text.sliced(b).startsWith(u"Building"))
            return b;
    return -1;
}

// Where the next hit at or after from lies: found itself unless it lies
// before from, when the text is searched again; -1 when none is left.
qsizetype NextOf(QStringView text, qsizetype (*search)(QStringView, qsizetype), qsizetype found, qsizetype from)
{
    return found < 0 || found >= from ? found : search(text, from);
}

} // namespace

// Only a line that begins with '[' or holds "Building" can report progress.
// Qt's searches for those characters pass over the rest: a flood of output
// without progress must not be looked at line by line.
std::optional<RunProgress> ProgressIn(QStringView text)
{
    std::optional<RunProgress> last;
    qsizetype bracket = NextLineBracket(text, 0);
    qsizetype word = NextBuilding(text, 0);
    while (bracket >= 0 || word >= 0) {
        const qsizetype hit = bracket < 0 ? word : word < 0 ? bracket : qMin(bracket, word);
        const qsizetype lineStart = text.first(hit).lastIndexOf(u'\n') + 1;
        qsizetype lineEnd = text.indexOf(u'\n', hit);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        if (const std::optional<RunProgress> found = LineProgress(line, word >= 0 && word < lineEnd))
            last = found;
        bracket = NextOf(text, NextLineBracket, bracket, lineEnd);
        word = NextOf(text, NextBuilding, word, lineEnd);
    }
    return last;
}
