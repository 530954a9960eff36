// The editor's processes as /proc shows them: whose window is the editor's, and whether it runs a program on a terminal.
#include "platform/EditorProcess.h"

#include "platform/ProcessTree.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

bool DescendsFrom(qint64 pid, qint64 ancestor)
{
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (pid == ancestor)
            return true;
        pid = ProcessTree::Read(pid_t(pid)).parent;
    }
    return false;
}

bool IsRunningState(char state)
{
    return state != 0 && state != 'Z' && state != 'X';
}

} // namespace

EditorProcess EditorProcess::Of(qint64 pid)
{
    EditorProcess editor;
    editor.pid = pid;
    const qint64 session = ProcessTree::Read(pid_t(pid)).session;
    if (session > 0 && session != getsid(0))
        editor.session = session;
    return editor;
}

bool EditorProcess::Owns(qint64 process) const
{
    if (process <= 0 || pid <= 0 || process == QCoreApplication::applicationPid())
        return false;
    if (process == pid || DescendsFrom(process, pid))
        return true;
    return session != 0 && ProcessTree::Read(pid_t(process)).session == session;
}

// A terminal starts its program as the leader of a session of its own, on the
// terminal it made for it.
bool EditorProcess::RunsTerminalProgram(qint64 process)
{
    if (process <= 0)
        return false;
    const qint64 ownSession = ProcessTree::Read(pid_t(process)).session;
    for (const ProcessTree::Process &child : ProcessTree::Snapshot())
        if (child.parent == process && IsRunningState(child.state) && child.session == child.pid
            && child.session != ownSession)
            return true;
    return false;
}
