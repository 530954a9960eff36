#pragma once

#include <QStringList>

struct AppContext;

// Prints lines about input that was skipped or corrected (a bad language or
// project file) into the message window, one line each.
void PrintInputNotes(AppContext &ctx, const QStringList &lines);
