/*
 * Reads process states from /proc and works out from them what is running and which processes
 * belong to a run. Read parses one stat file, Snapshot gathers the numeric entries that could be
 * read, and the running checks and RunMembers build on these. Nothing is cached, so an answer
 * describes the moment of reading, and a process may end right after it.
 */
#include "platform/ProcessTree.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <unistd.h>

namespace ProcessTree {

namespace {

QByteArray ReadProcFile(pid_t pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.readAll() : QByteArray();
}

bool HasMarker(pid_t pid, const QByteArray &marker)
{
    // The entries of environ end in a zero byte. The zero put in front lets the first entry match
    // as well, and the zeros around marker keep A=1 from matching A=12 or BA=1.
    const QByteArray environment = '\0' + ReadProcFile(pid, "environ");
    return environment.contains('\0' + marker + '\0');
}

// Walks up from pid until root or this program is reached; 0 when neither is.
pid_t ReachedAncestor(pid_t pid, pid_t root, const QHash<pid_t, pid_t> &parentOf)
{
    const pid_t self = getpid();
    // The depth limit ends the walk should the parents, read at slightly different moments, form a
    // loop. A pid missing from the map yields 0 and ends it too.
    for (int depth = 0; pid > 1 && depth < 256; ++depth) {
        if (pid == root || pid == self)
            return pid;
        pid = parentOf.value(pid);
    }
    return 0;
}

} // namespace

Process Read(pid_t pid)
{
    Process process;
    const QByteArray line = ReadProcFile(pid, "stat");
    // The command name may hold blanks and parentheses: the fields start after the last ')'.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return process;
    // For "7 (a b) S 1 7 7 ..." the part after the last ')' splits into S, 1, 7, 7: state, parent,
    // group and session.
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    if (fields.size() < 4 || fields.at(0).isEmpty())
        return process;
    process.pid = pid;
    process.state = fields.at(0).at(0);
    process.parent = fields.at(1).toInt();
    process.group = fields.at(2).toInt();
    process.session = fields.at(3).toInt();
    return process;
}

QList<Process> Snapshot()
{
    QList<Process> processes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        if (const Process process = Read(pid); process.state != 0)
            processes.append(process);
    }
    return processes;
}

bool IsRunning(pid_t pid)
{
    const char state = pid > 0 ? Read(pid).state : 0;
    return state != 0 && state != 'Z' && state != 'X';
}

bool AnyRunning(pid_t pid, pid_t session)
{
    if (IsRunning(pid))
        return true;
    // From here on pid itself has ended, but others of its session may go on.
    if (session <= 0)
        return false;
    for (const Process &process : Snapshot())
        if (process.session == session && process.state != 'Z' && process.state != 'X')
            return true;
    return false;
}

QList<pid_t> RunMembers(pid_t root, const QByteArray &marker)
{
    const QList<Process> processes = Snapshot();
    QHash<pid_t, pid_t> parentOf;
    for (const Process &process : processes)
        parentOf.insert(process.pid, process.parent);
    QList<pid_t> members;
    for (const Process &process : processes) {
        if (process.state == 'Z' || process.state == 'X')
            continue;
        const pid_t reached = ReachedAncestor(process.pid, root, parentOf);
        // A process whose walk ends at root needs no marker. One that ends at this program could
        // be any other child of it, so it must carry the marker.
        if (reached == root || (reached != 0 && process.pid != reached && HasMarker(process.pid, marker)))
            members.append(process.pid);
    }
    return members;
}

} // namespace ProcessTree
