/*
 * Splits a command line into its program word and arguments, where parts of the line can be text
 * that splitting must not touch. The pieces are flattened into one list of units, each tagged with
 * the kind of its piece, and a single cursor moves over that list. Blanks, quotes and backslashes
 * act as syntax only in written units; a break ends a word unless quotes are open. The first word
 * follows simpler rules than the rest. The cursor is not rewound, so a splitter yields its words
 * once.
 */
#include "util/CommandLine.h"

namespace {

// One character of the command line, and whether the splitting rules apply to it.
struct Unit
{
    QChar c;
    CommandPiece::Kind kind;
};

class Splitter
{
public:
    explicit Splitter(const QList<CommandPiece> &pieces)
    {
        for (const CommandPiece &piece : pieces) {
            if (piece.kind == CommandPiece::Break)
                units_.append({QChar(), CommandPiece::Break});
            for (const QChar c : piece.text)
                units_.append({c, piece.kind});
        }
    }

    QStringList Words()
    {
        QStringList words;
        bool program = true;
        for (SkipBlanks(); i_ < units_.size(); SkipBlanks()) {
            QString word;
            const bool present = program ? ReadProgramWord(word) : ReadArgumentWord(word);
            // A pair of quotes with nothing between them still counts, so a written "" gives an
            // empty argument.
            if (present || !word.isEmpty())
                words << word;
            program = words.isEmpty();
        }
        return words;
    }

private:
    bool IsWritten(qsizetype i, char c) const
    {
        return i < units_.size() && units_[i].kind == CommandPiece::Written && units_[i].c == QLatin1Char(c);
    }
    bool IsWrittenBlank(qsizetype i) const { return IsWritten(i, ' ') || IsWritten(i, '\t'); }
    // Unlike IsWritten, this does not check the range: i must be below the number of units.
    bool IsBreak(qsizetype i) const { return units_[i].kind == CommandPiece::Break; }

    void SkipBlanks()
    {
        while (i_ < units_.size() && (IsWrittenBlank(i_) || IsBreak(i_)))
            ++i_;
    }

    // Inserted text and breaks; true when the unit was one of them.
    bool TakeInserted(QString &word, bool quoted)
    {
        if (units_[i_].kind == CommandPiece::Written)
            return false;
        // Inserted blanks, quotes and backslashes are copied as they are, so an inserted C:\My Dir
        // stays in one word. Callers end the word at an unquoted break first, so a break that gets
        // here becomes a space.
        if (!IsBreak(i_))
            word += units_[i_].c;
        else if (quoted)
            word += u' ';
        ++i_;
        return true;
    }

    // The program word: quotes group and vanish, everything else is literal.
    // True when the word is there even if empty (it held quotes).
    bool ReadProgramWord(QString &word)
    {
        bool quoted = false, present = false;
        while (i_ < units_.size()) {
            if (IsBreak(i_) && !quoted)
                break;
            if (TakeInserted(word, quoted))
                continue;
            if (IsWritten(i_, '"')) {
                quoted = !quoted;
                present = true;
            } else if (IsWrittenBlank(i_) && !quoted) {
                break;
            } else {
                word += units_[i_].c;
            }
            ++i_;
        }
        return present;
    }

    bool ReadArgumentWord(QString &word)
    {
        bool quoted = false, present = false;
        while (i_ < units_.size()) {
            if (IsBreak(i_) && !quoted)
                break;
            if (TakeInserted(word, quoted))
                continue;
            if (IsWritten(i_, '\\')) {
                ReadBackslashes(word);
                continue;
            }
            if (IsWritten(i_, '"')) {
                present = true;
                // A doubled quote inside quotes is one literal quote and leaves them open: "a""b
                // c" gives the single word a"b c.
                if (quoted && IsWritten(i_ + 1, '"')) {
                    word += u'"';
                    i_ += 2;
                    continue;
                }
                quoted = !quoted;
                ++i_;
                continue;
            }
            if (IsWrittenBlank(i_) && !quoted)
                break;
            word += units_[i_].c;
            ++i_;
        }
        return present;
    }

    // Backslashes are special only in front of a written quote. There each two give one, and an
    // odd one left over makes the quote literal: \\\" gives \". After an even count the quote
    // stays unread, for the caller to open or close quoting with.
    void ReadBackslashes(QString &word)
    {
        qsizetype slashes = 0;
        while (IsWritten(i_, '\\')) {
            ++slashes;
            ++i_;
        }
        if (!IsWritten(i_, '"')) {
            word += QString(slashes, u'\\');
            return;
        }
        word += QString(slashes / 2, u'\\');
        if (slashes % 2 == 1) {
            word += u'"';
            ++i_;
        }
    }

    QList<Unit> units_;
    qsizetype i_ = 0;
};

} // namespace

QStringList SplitCommandLine(const QString &cmdLine)
{
    return SplitCommandLine({{CommandPiece::Written, cmdLine}});
}

QStringList SplitCommandLine(const QList<CommandPiece> &pieces)
{
    return Splitter(pieces).Words();
}
