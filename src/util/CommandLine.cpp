#include "util/CommandLine.h"

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

qsizetype SkipBlanks(const QString &s, qsizetype i)
{
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return i;
}

// The program word: quotes group and vanish, everything else is literal.
qsizetype ReadProgramWord(const QString &s, qsizetype i, QString &word)
{
    bool quoted = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"')
            quoted = !quoted;
        else if (IsBlank(c) && !quoted)
            break;
        else
            word += c;
    }
    return i;
}

qsizetype ReadArgumentWord(const QString &s, qsizetype i, QString &word)
{
    bool quoted = false;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'\\') {
            qsizetype slashes = 0;
            while (i < s.size() && s[i] == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < s.size() && s[i] == u'"') {
                word += QString(slashes / 2, u'\\');
                if (slashes % 2 == 1) {
                    word += u'"';
                    ++i;
                }
            } else {
                word += QString(slashes, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            if (quoted && i + 1 < s.size() && s[i + 1] == u'"') {
                word += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        if (IsBlank(c) && !quoted)
            break;
        word += c;
        ++i;
    }
    return i;
}

} // namespace

QStringList SplitCommandLine(const QString &cmdLine)
{
    QStringList words;
    qsizetype i = SkipBlanks(cmdLine, 0);
    if (i >= cmdLine.size())
        return words;
    QString program;
    i = ReadProgramWord(cmdLine, i, program);
    words << program;
    for (i = SkipBlanks(cmdLine, i); i < cmdLine.size(); i = SkipBlanks(cmdLine, i)) {
        QString word;
        i = ReadArgumentWord(cmdLine, i, word);
        words << word;
    }
    return words;
}
