#pragma once

#include <QtGlobal>

// The editor process whose windows are looked for. A forking editor's windows
// belong to a child that may outlive its parent; that child still shares the
// session of the started process (a detached start gives the editor a session of
// its own), so the session is noted while the started process is alive.
struct EditorProcess
{
    qint64 pid = 0;
    qint64 session = 0; // 0: unknown or shared with us, not used

    static EditorProcess Of(qint64 pid);
    // The process is the editor, one of its descendants, or of its session;
    // never this program.
    bool Owns(qint64 process) const;
    // The process has a child program of its own on a terminal (a terminal
    // emulator running vi, say): closing its window would end that program with
    // whatever it holds unsaved.
    static bool RunsTerminalProgram(qint64 process);
};
