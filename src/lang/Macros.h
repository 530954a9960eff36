#pragma once

#include <QString>
#include <QStringList>

struct AppContext;

// Expands the $ macros of a toolbar command line against the open project:
// $c $C $o $O $f with an index character (1-9 one file, anything else all files),
// $pA $pP $pF (either case) for the program folder, project folder and project
// file, $$ for a single "$". A single pass: inserted text is never scanned again.
// An index beyond its list inserts nothing.
// A file name that begins with "-" is inserted as "./name".
QString ExpandMacros(const AppContext &ctx, const QString &cmd);

// The expanded command as the words of the program to run: the written text is
// split as SplitCommandLine does, and an inserted name or path is always whole
// inside its word, whatever it holds. A file list standing as a word gives one
// word per file; written text joined to a list joins its first or last file.
QStringList ExpandCommandWords(const AppContext &ctx, const QString &cmd);

// Expands only the path macros ($pA, $pP, $pF), as the toolbar's icon search
// needs them. Every "$" consumes itself and the next two characters; anything
// that is not a path macro leaves a lone "$".
QString ExpandPathMacros(const AppContext &ctx, const QString &text);
