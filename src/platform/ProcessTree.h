#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

// Processes as /proc shows them: what a started program and its descendants
// are doing, also after they left their parent.
namespace ProcessTree {

struct Process
{
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
    char state = 0; // 0: gone; 'Z': ended, not yet reaped
};

Process Read(pid_t pid);
QList<Process> Snapshot();

// The process is there and has not ended (a zombie has).
bool IsRunning(pid_t pid);
// pid, or any process of session (0: none), is running.
bool AnyRunning(pid_t pid, pid_t session);

// The running processes of a run: root and its descendants, and descendants of
// this program whose environment holds marker ("NAME=value"), which the run
// gave its tool: a process whose parent ended was handed to this program (its
// child subreaper) and can be told from others only so.
QList<pid_t> RunMembers(pid_t root, const QByteArray &marker);

} // namespace ProcessTree
