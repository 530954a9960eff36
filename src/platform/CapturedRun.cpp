#include "platform/CapturedRun.h"

#include "platform/ChildReaper.h"
#include "platform/ProcessStart.h"
#include "platform/ProcessTree.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Reads per wake-up before the event loop gets its turn again, so that a tool
// flooding the pipe cannot starve the window.
constexpr int MaxReadsPerWake = 16;
constexpr int KillGraceMs = 2000;
constexpr int ExitPollMs = 20;
constexpr int ExitWaitMs = 1000;

// Every process of a run inherits this variable: one that left the tool's
// process tree (its parent ended) is still known as the run's.
constexpr char RunMarkerName[] = "QUANDELORY_RUN";

QByteArray NewRunMarker()
{
    static quint64 serial = 0;
    return QByteArray(RunMarkerName) + '=' + QByteArray::number(getpid()) + '.' + QByteArray::number(++serial);
}

// environ with the run's marker in place of any inherited one.
std::vector<char *> RunEnvironment(QByteArray &marker)
{
    std::vector<char *> variables;
    const QByteArray prefix = QByteArray(RunMarkerName) + '=';
    for (char **variable = environ; *variable; ++variable)
        if (!QByteArrayView(*variable).startsWith(prefix))
            variables.push_back(*variable);
    variables.push_back(marker.data());
    variables.push_back(nullptr);
    return variables;
}

// The tool's pipe holds this much: a burst of warnings does not stop the build
// while the window is busy showing the last one.
constexpr int PipeBytes = 1 << 20;

// What the child needs between fork and exec, made before the fork: the child
// of a program with threads may only make async-signal-safe calls.
struct ChildStart
{
    char *const *argv;
    char *const *environment;
    const char *workDir; // empty: stay
    int outputFd; // the pipe's write end
    int errorFd; // where the child reports errno when it cannot exec
};

// Every signal disposition back to the default and nothing blocked, as a
// command in a terminal starts. The two signals the C library keeps for
// itself are included: its sigaction refuses them, so they are set with the
// system call (an all-zero kernel sigaction is SIG_DFL, no flags, no mask).
void ResetSignals()
{
    const unsigned long defaultAction[4] = {};
    for (int signal = 1; signal < _NSIG; ++signal)
        syscall(SYS_rt_sigaction, signal, defaultAction, nullptr, (_NSIG - 1) / 8);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void ExecTool(const ChildStart &start)
{
    // A session of its own: no terminal to read a password from (a tool that
    // tries fails instead of stopping the run), one process group that Stop
    // ends, and the scheduler's share of a session of its own, as a command in
    // a terminal has, instead of a part of the shell's.
    setsid();
    ResetSignals();
    // Descriptors of the shell stay with the shell.
    syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const bool ready = input >= 0 && dup2(start.outputFd, 1) == 1 && dup2(start.outputFd, 2) == 2
                       && dup2(input, 0) == 0 && fcntl(1, F_SETFD, 0) == 0 && fcntl(2, F_SETFD, 0) == 0
                       && (!*start.workDir || chdir(start.workDir) == 0);
    if (ready)
        execve(start.argv[0], start.argv, start.environment);
    const int error = errno;
    [[maybe_unused]] const ssize_t n = write(start.errorFd, &error, sizeof error);
    _exit(127);
}

// Forks and execs the tool; its pid, or 0 with the child's errno in error.
pid_t StartChild(const ChildStart &start, int errorReadFd, int &error)
{
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = fork();
    if (pid == 0)
        ExecTool(start);
    error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(start.errorFd);
    if (pid < 0)
        return 0;
    // Nothing comes when exec succeeded: the descriptor closed with it.
    int childError = 0;
    ssize_t n;
    do
        n = read(errorReadFd, &childError, sizeof childError);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return pid;
    error = childError;
    waitpid(pid, nullptr, 0);
    return 0;
}

// How many bytes at the end of data begin a UTF-8 character that is not complete yet.
qsizetype IncompleteTail(QByteArrayView data)
{
    const qsizetype limit = qMin<qsizetype>(3, data.size());
    for (qsizetype back = 1; back <= limit; ++back) {
        const auto byte = static_cast<uchar>(data[data.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const int length = (byte & 0xE0) == 0xC0 ? 2
                         : (byte & 0xF0) == 0xE0 ? 3
                         : (byte & 0xF8) == 0xF0 ? 4
                                                 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

QString StartError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("プログラムまたは作業フォルダーが見つかりません");
    case EACCES:
        return QStringLiteral("実行する権限がありません");
    case ENOEXEC:
        return QStringLiteral("実行できる形式ではありません");
    default:
        return qt_error_string(error);
    }
}

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

} // namespace

CapturedRun::CapturedRun(QObject *parent)
    : QObject(parent),
      exitPoll_(new QTimer(this)),
      killTimer_(new QTimer(this)),
      gatherTimer_(new QTimer(this))
{
    gatherTimer_->setSingleShot(true);
    gatherTimer_->setInterval(GatherMs);
    connect(gatherTimer_, &QTimer::timeout, this, &CapturedRun::ReadGathered);
    exitPoll_->setInterval(ExitPollMs);
    connect(exitPoll_, &QTimer::timeout, this, &CapturedRun::ReapIfEnded);
    killTimer_->setSingleShot(true);
    connect(killTimer_, &QTimer::timeout, this, &CapturedRun::EndAfterGrace);
}

CapturedRun::~CapturedRun()
{
    blockSignals(true);
    if (IsRunning()) {
        Signal(SIGKILL);
        WaitBriefly();
        if (!exited_)
            ChildReaper::Release(pid_);
    }
    CloseDescriptors();
}

bool CapturedRun::Start(const QStringList &argv, const QString &workDir)
{
    error_.clear();
    if (IsRunning()) {
        error_ = QStringLiteral("別のコマンドを実行中です");
        return false;
    }
    const QString program = argv.isEmpty() ? QString() : ResolveProgram(argv.first(), workDir);
    if (program.isEmpty()) {
        error_ = QStringLiteral("プログラムが見つかりません");
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = qt_error_string(errno);
        return false;
    }

    QByteArrayList words{QFile::encodeName(program)};
    for (const QString &word : argv.mid(1))
        words << word.toLocal8Bit();
    std::vector<char *> wordPointers;
    for (QByteArray &word : words)
        wordPointers.push_back(word.data());
    wordPointers.push_back(nullptr);

    fcntl(fds[0], F_SETPIPE_SZ, PipeBytes);
    int errorFds[2];
    if (pipe2(errorFds, O_CLOEXEC) != 0) {
        error_ = qt_error_string(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }

    marker_ = NewRunMarker();
    std::vector<char *> environment = RunEnvironment(marker_);
    const QByteArray nativeWorkDir = QFile::encodeName(workDir);
    int startError = 0;
    const pid_t pid = StartChild({wordPointers.data(), environment.data(), nativeWorkDir.constData(),
                                  fds[1], errorFds[1]},
                                 errorFds[0], startError);
    close(errorFds[0]);
    // Only the tool and what it starts hold the write end: its end is our EOF.
    close(fds[1]);
    if (pid == 0) {
        close(fds[0]);
        error_ = StartError(startError);
        return false;
    }

    pid_ = pid;
    ChildReaper::Claim(pid_);
    readFd_ = fds[0];
    fcntl(readFd_, F_SETFL, fcntl(readFd_, F_GETFL) | O_NONBLOCK);
    outputOpen_ = true;
    flooding_ = false;
    exited_ = false;
    exitCode_ = 0;
    termSignal_ = 0;
    pending_.clear();
    readNotifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &CapturedRun::OutputArrived);

    pidFd_ = OpenPidFd(pid_);
    if (pidFd_ >= 0) {
        exitNotifier_ = std::make_unique<QSocketNotifier>(pidFd_, QSocketNotifier::Read);
        connect(exitNotifier_.get(), &QSocketNotifier::activated, this, &CapturedRun::ReapIfEnded);
    } else {
        exitPoll_->start();
    }
    return true;
}

void CapturedRun::Stop()
{
    if (!IsRunning() || killTimer_->isActive())
        return;
    Signal(SIGTERM);
    killTimer_->start(KillGraceMs);
}

// The tool's process group, and every process of the run wherever it went.
void CapturedRun::Signal(int signal)
{
    if (pid_ <= 0)
        return;
    kill(-pid_, signal);
    for (const pid_t member : ProcessTree::RunMembers(pid_, marker_))
        kill(member, signal);
}

// What is still there after the grace period is killed, and the run ends
// now even if a process out of reach still holds the pipe.
void CapturedRun::EndAfterGrace()
{
    Signal(SIGKILL);
    if (outputOpen_) {
        ReadAvailable();
        if (readFd_ >= 0)
            ReachedEndOfOutput();
    }
    if (!exited_) {
        WaitBriefly();
        if (!exited_)
            Abandon();
    }
}

void CapturedRun::WaitBriefly()
{
    QElapsedTimer clock;
    clock.start();
    while (!exited_ && clock.elapsed() < ExitWaitMs) {
        ReapIfEnded();
        if (!exited_)
            usleep(ExitPollMs * 1000);
    }
}

// A tool that even SIGKILL has not ended yet: the reaper takes it when it does.
void CapturedRun::Abandon()
{
    ChildReaper::Release(pid_);
    exited_ = true;
    exitCode_ = -1;
    termSignal_ = SIGKILL;
    exitPoll_->stop();
    exitNotifier_.reset();
    FinishIfDone();
}

// A compiler writes its diagnostics a few bytes at a time. Waking for each
// write would cost the shell a read, a print and a log write per piece, and
// the build a switch to the shell each time: output that trickles in is
// gathered for a moment first. A tool that floods the pipe is read at once.
void CapturedRun::OutputArrived()
{
    if (flooding_) {
        ReadAvailable();
        return;
    }
    readNotifier_->setEnabled(false);
    gatherTimer_->start();
}

void CapturedRun::ReadGathered()
{
    ReadAvailable();
    if (readNotifier_)
        readNotifier_->setEnabled(true);
}

void CapturedRun::ReadAvailable()
{
    // Room in front of each read for the bytes of a character cut by the last one.
    char buffer[3 + ReadSize];
    flooding_ = true;
    for (int reads = 0; reads < MaxReadsPerWake && readFd_ >= 0; ++reads) {
        char *const readStart = buffer + 3;
        const ssize_t n = read(readFd_, readStart, ReadSize);
        if (n > 0) {
            char *const start = readStart - pending_.size();
            memcpy(start, pending_.constData(), pending_.size());
            const QByteArrayView data(start, readStart + n);
            const qsizetype cut = IncompleteTail(data);
            pending_ = data.last(cut).toByteArray();
            const QString text = QString::fromUtf8(data.chopped(cut));
            if (!text.isEmpty())
                emit Output(text);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            flooding_ = false;
            return;
        }
        ReachedEndOfOutput();
        return;
    }
}

void CapturedRun::ReachedEndOfOutput()
{
    const QString rest = QString::fromUtf8(pending_); // a cut character: U+FFFD
    pending_.clear();
    gatherTimer_->stop();
    readNotifier_.reset();
    close(readFd_);
    readFd_ = -1;
    outputOpen_ = false;
    if (!rest.isEmpty())
        emit Output(rest);
    FinishIfDone();
}

void CapturedRun::ReapIfEnded()
{
    if (exited_)
        return;
    int status = 0;
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    if (reaped == 0 || (reaped < 0 && errno != ECHILD))
        return;
    // ECHILD: someone else reaped it; its status is lost, so count it as a success.
    exited_ = true;
    ChildReaper::Release(pid_);
    const bool known = reaped == pid_;
    exitCode_ = !known ? 0 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    termSignal_ = known && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    exitPoll_->stop();
    exitNotifier_.reset();
    if (pidFd_ >= 0)
        close(pidFd_);
    pidFd_ = -1;
    FinishIfDone();
}

void CapturedRun::FinishIfDone()
{
    if (outputOpen_ || !exited_)
        return;
    pid_ = 0;
    killTimer_->stop();
    emit Finished(exitCode_, termSignal_);
}

void CapturedRun::CloseDescriptors()
{
    gatherTimer_->stop();
    readNotifier_.reset();
    exitNotifier_.reset();
    if (readFd_ >= 0)
        close(readFd_);
    if (pidFd_ >= 0)
        close(pidFd_);
    readFd_ = pidFd_ = -1;
}
