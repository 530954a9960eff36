#pragma once

#include <QString>

struct AppContext;

// Expands the $ macros of a toolbar command line against the open project:
// $c $C $o $O $f with an index character (1-9 one file, anything else all files),
// $pA $pP $pF (either case) for the program folder, project folder and project
// file, $$ for a single "$". A single pass: inserted text is never scanned again.
// An index beyond its list inserts nothing.
QString ExpandMacros(const AppContext &ctx, const QString &cmd);

// Expands only the path macros ($pA, $pP, $pF), as the toolbar's icon search
// needs them. Every "$" consumes itself and the next two characters; anything
// that is not a path macro leaves a lone "$".
QString ExpandPathMacros(const AppContext &ctx, const QString &text);
