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
#include <spawn.h>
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

class SpawnSetup
{
public:
    SpawnSetup(int pipeWriteFd, const QByteArray &workDir)
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeWriteFd, 1);
        posix_spawn_file_actions_adddup2(&actions, pipeWriteFd, 2);
        if (!workDir.isEmpty())
            posix_spawn_file_actions_addchdir_np(&actions, workDir.constData());

        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK
                                             | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attr, 0);
        sigset_t set;
        sigemptyset(&set);
        posix_spawnattr_setsigmask(&attr, &set);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2})
            sigaddset(&set, sig);
        posix_spawnattr_setsigdefault(&attr, &set);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
};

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
      killTimer_(new QTimer(this))
{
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

    marker_ = NewRunMarker();
    std::vector<char *> environment = RunEnvironment(marker_);
    pid_t pid = 0;
    int rc;
    {
        SpawnSetup setup(fds[1], QFile::encodeName(workDir));
        rc = posix_spawn(&pid, wordPointers[0], &setup.actions, &setup.attr,
                         wordPointers.data(), environment.data());
    }
    // Only the tool and what it starts hold the write end: its end is our EOF.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        error_ = StartError(rc);
        return false;
    }

    pid_ = pid;
    ChildReaper::Claim(pid_);
    readFd_ = fds[0];
    fcntl(readFd_, F_SETFL, fcntl(readFd_, F_GETFL) | O_NONBLOCK);
    outputOpen_ = true;
    exited_ = false;
    exitCode_ = 0;
    termSignal_ = 0;
    pending_.clear();
    readNotifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &CapturedRun::ReadAvailable);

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

void CapturedRun::ReadAvailable()
{
    // Room in front of each read for the bytes of a character cut by the last one.
    char buffer[3 + ReadSize];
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
        if (n < 0 && errno == EAGAIN)
            return;
        ReachedEndOfOutput();
        return;
    }
}

void CapturedRun::ReachedEndOfOutput()
{
    const QString rest = QString::fromUtf8(pending_); // a cut character: U+FFFD
    pending_.clear();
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
    readNotifier_.reset();
    exitNotifier_.reset();
    if (readFd_ >= 0)
        close(readFd_);
    if (pidFd_ >= 0)
        close(pidFd_);
    readFd_ = pidFd_ = -1;
}
