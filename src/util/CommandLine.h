#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Splits a command line into words the way the Windows C runtime does, so that
// command lines written for it keep their meaning without any shell:
// - blanks and tabs separate words; a double quote starts or ends a quoted part,
//   in which blanks are kept; "" inside a quoted part is one literal quote;
// - 2n backslashes before a quote become n backslashes and the quote groups,
//   2n+1 backslashes before a quote become n backslashes and a literal quote,
//   backslashes elsewhere are literal;
// - the first word (the program) knows no backslash rules: quotes only group.
QStringList SplitCommandLine(const QString &cmdLine);

// A command line in pieces: text written by the user, read by the rules above;
// text inserted into it (a file name), which is part of the word it stands in
// whatever it holds (blanks, quotes, backslashes); and a break between two
// inserted texts that starts a new word (inside quotes: one blank).
struct CommandPiece
{
    enum Kind { Written, Inserted, Break };
    Kind kind;
    QString text;
};
QStringList SplitCommandLine(const QList<CommandPiece> &pieces);
