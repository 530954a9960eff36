#pragma once

#include "app/AppContext.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The file to run for a command's first word: a word holding '/' is a path
// (relative to workDir), a bare name is looked up on PATH. Empty when there is
// no such executable.
QString ResolveProgram(const QString &word, const QString &workDir);

// The words of a configured command such as the editor's: the whole text as one
// word when it names an existing executable (a path with blanks, as the file
// picker gives it and as the settings file keeps it), else the text split as
// SplitCommandLine does.
QStringList CommandWords(const QString &command, const QString &workDir);

// The environment of started programs and editors: base with every toolkit
// told to open X11 windows, so that a Wayland session's XWayland shows them and
// the shell can take them (GTK, Qt, SDL, Clutter, Firefox, Electron, winit).
QProcessEnvironment X11ChildEnvironment(
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment());

// Starts argv[0] with the remaining words as its arguments, detached, in workDir,
// with X11ChildEnvironment(). No shell sees the words. The result's pid is 0
// when the start failed.
ProcInfo RunProgram(const QStringList &argv, const QString &workDir);
