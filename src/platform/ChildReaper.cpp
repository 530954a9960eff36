#include "platform/ChildReaper.h"

#include "platform/ProcessTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildReaper {

namespace {

// A child that has ended and that nobody reaped for this long waits for no
// one: a library that forks and waits (libdbus does, on its own thread) is
// never robbed of its child's status.
constexpr int ReapDelayMs = 1000;

int wakeFds[2] = {-1, -1};
struct sigaction previousAction;
QSet<pid_t> claimed;
QHash<pid_t, qint64> endedSince; // ended children not reaped yet, since when
QElapsedTimer clock;
QTimer *again = nullptr;

// Only async-signal-safe calls: a byte on the pipe wakes the event loop. The
// handler that was there before (Qt's, when it waits for QProcess children
// by signal) still runs.
void OnChildSignal(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    [[maybe_unused]] const ssize_t n = write(wakeFds[1], "", 1);
    errno = savedErrno;
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction)
            previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    }
}

void DrainWakeups()
{
    char buffer[64];
    while (read(wakeFds[0], buffer, sizeof buffer) > 0) {
    }
}

} // namespace

void Install()
{
    if (wakeFds[0] >= 0)
        return;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (pipe2(wakeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    struct sigaction action = {};
    action.sa_sigaction = OnChildSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, &previousAction);
    clock.start();
    again = new QTimer(QCoreApplication::instance());
    again->setSingleShot(true);
    QObject::connect(again, &QTimer::timeout, again, &ReapOrphans);
    auto *notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        DrainWakeups();
        ReapOrphans();
    });
}

void Claim(pid_t pid)
{
    claimed.insert(pid);
}

void Release(pid_t pid)
{
    claimed.remove(pid);
    ReapOrphans();
}

void ReapOrphans()
{
    const pid_t self = getpid();
    const pid_t ourGroup = getpgrp();
    const qint64 now = clock.isValid() ? clock.elapsed() : 0;
    QHash<pid_t, qint64> waiting;
    for (const ProcessTree::Process &process : ProcessTree::Snapshot()) {
        if (process.parent != self || process.state != 'Z' || process.group == ourGroup
            || claimed.contains(process.pid))
            continue;
        const qint64 since = endedSince.value(process.pid, now);
        if (now - since >= ReapDelayMs)
            waitpid(process.pid, nullptr, WNOHANG);
        else
            waiting.insert(process.pid, since);
    }
    endedSince = waiting;
    if (again && !endedSince.isEmpty() && !again->isActive())
        again->start(ReapDelayMs);
}

} // namespace ChildReaper
