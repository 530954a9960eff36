#pragma once

#include <QStringList>

struct AppContext;

// Shows lines about input that was skipped or corrected (a bad language or
// project file) in the message window, one line each. They never go to the
// log: reading a file writes nothing.
void PrintInputNotes(AppContext &ctx, const QStringList &lines);

// A value read from a file as a note quotes it: its first few characters on one
// line, "…" when there is more.
QString NoteExcerpt(const QString &value);
