#include "platform/CapturedRun.h"

#include "platform/ChildReaper.h"
#include "platform/ProcessStart.h"
#include "platform/ProcessTree.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <system_error>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// What is read of the pipe once the run has given up on it.
constexpr int MaxReadsAtTheEnd = 16;
// Reads given out per turn of the event loop, so that a tool flooding the
// pipe cannot starve the window.
constexpr size_t MaxReadsPerTurn = 16;
constexpr int WakeLessPollMs = 50;
constexpr size_t ReadsPerWake = 8;
constexpr int ReadsPerBurst = 16;
// A UTF-8 character cut by a read leaves at most this much of it for the next.
constexpr int MaxCutBytes = 3;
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

// Every signal blocked while it lives, on the calling thread.
class SignalsBlocked
{
public:
    SignalsBlocked()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked &) = delete;
    SignalsBlocked &operator=(const SignalsBlocked &) = delete;

private:
    sigset_t previous_;
};

// The tool as a command in a terminal starts: every signal disposition back to
// the default, nothing blocked, its output into the pipe, /dev/null as its
// input, no other descriptor of the shell's, and a session of its own: no
// terminal to read a password from (a tool that tries fails instead of
// stopping the run), one process group that Stop ends, and the scheduler's
// share of a session of its own instead of a part of the shell's. The child is
// made without copying the shell's memory map, as fork would: writing to every
// page of it after each start would cost a large shell dearly. Its pid, or 0
// with an errno in error.
pid_t SpawnTool(char *const *argv, char *const *environment, const char *workDir, int outputFd, int &error)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (*workDir)
        posix_spawn_file_actions_addchdir_np(&actions, workDir);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // Every signal to its default: sigfillset leaves out the two the C library
    // keeps for itself, which the child would then ignore, so the set is filled
    // by hand.
    sigset_t all;
    memset(&all, 0xff, sizeof all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    pid_t pid = 0;
    error = posix_spawn(&pid, argv[0], &actions, &attributes, argv, environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : 0;
}

// How many bytes at the end of data begin a UTF-8 character that is not complete yet.
qsizetype IncompleteTail(QByteArrayView data)
{
    const qsizetype limit = qMin<qsizetype>(MaxCutBytes, data.size());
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

// Reads the tool's pipe on a thread of its own, passes each read's text
// through the output stage there, and keeps what it made for the window's
// thread, which it wakes through the run's event queue.
class CapturedRun::Reader
{
public:
    Reader(CapturedRun &run, int readFd, OutputStage stage)
        : run_(run), readFd_(readFd), wakeFd_(eventfd(0, EFD_CLOEXEC)), stage_(std::move(stage))
    {
        // Signals are the window thread's business.
        const SignalsBlocked blocked;
        try {
            thread_ = std::thread(&Reader::Run, this);
        } catch (const std::system_error &) {
            // No thread to be had (the system's limit): Started says so.
        }
    }

    bool Started() const { return thread_.joinable(); }

    ~Reader()
    {
        Stop(false);
        close(readFd_);
        if (wakeFd_ >= 0)
            close(wakeFd_);
    }

    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Window thread: moves the first reads not taken yet (MaxReadsPerTurn at
    // most) to the end of into. What is left: Taken::More, and the run is woken
    // again; Taken::End once the pipe's end has been read and everything taken.
    enum class Taken { All, More, End };
    // A reader waiting for room is woken only once half of it is free: while
    // the window is the slower party, waking the reader for every turn's few
    // reads would cost both threads a switch each time.
    Taken Take(std::deque<QVariant> &into)
    {
        Taken taken;
        bool roomToReadOn;
        {
            const std::lock_guard lock(mutex_);
            const auto end = pieces_.begin() + qMin(pieces_.size(), MaxReadsPerTurn);
            std::move(pieces_.begin(), end, std::back_inserter(into));
            pieces_.erase(pieces_.begin(), end);
            taken = !pieces_.empty() ? Taken::More : ended_ ? Taken::End : Taken::All;
            wakePosted_ = false;
            if (taken == Taken::More)
                PostWake();
            roomToReadOn = pieces_.size() <= MaxWaitingReads / 2;
        }
        if (roomToReadOn)
            room_.notify_one();
        return taken;
    }

    // Ends the thread and waits for it; with readWhatIsLeft, it first reads
    // what the pipe holds now, and ends the output there.
    void Stop(bool readWhatIsLeft)
    {
        if (!thread_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            readWhatIsLeft_ = readWhatIsLeft; // seen by the thread once stopping_ is
            stopping_ = true;
        }
        room_.notify_one();
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
        thread_.join();
    }

private:
    enum class ReadEnd { PipeEmpty, EndOfOutput, Stopping };

    // A compiler writes its diagnostics a few bytes at a time. Waking for each
    // write would cost the window a print and a log write per piece, and the
    // build a switch to the shell each time: output that trickles in is
    // gathered for a moment first. A tool that floods the pipe is read at once.
    void Run()
    {
        bool flooding = false; // the last wake found at least a full read waiting
        ReadEnd end = ReadEnd::PipeEmpty;
        while (end == ReadEnd::PipeEmpty && WaitFor(readFd_, -1) && (flooding || WaitFor(-1, GatherMs))) {
            const ReadOutcome read = ReadUntilEmpty(false);
            end = read.end;
            flooding = read.bytes >= ReadSize;
            const std::lock_guard lock(mutex_);
            if (!pieces_.empty())
                PostWake();
        }
        if (end != ReadEnd::EndOfOutput && readWhatIsLeft_)
            ReadUntilEmpty(true);
        if (!pending_.isEmpty())
            Keep(QString::fromUtf8(std::exchange(pending_, {}))); // a cut character: U+FFFD
        const std::lock_guard lock(mutex_);
        ended_ = true;
        PostWake();
    }

    // Waits until fd is readable or timeoutMs have passed (fd -1: only the
    // time); false once the run stops reading.
    bool WaitFor(int fd, int timeoutMs)
    {
        // Without the wake-up descriptor, stopping_ is looked at now and then.
        if (wakeFd_ < 0 && (timeoutMs < 0 || timeoutMs > WakeLessPollMs))
            timeoutMs = WakeLessPollMs;
        pollfd fds[] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}};
        while (poll(fds, fd < 0 ? 1 : 2, timeoutMs) < 0 && errno == EINTR) {
        }
        return !stopping_;
    }

    struct ReadOutcome
    {
        ReadEnd end;
        qint64 bytes; // read on the way
    };

    // Reads until the pipe is empty, or (lastLook) a few reads at most, even
    // though the run is stopping. The reads come in bursts, and their texts
    // after each burst: a tool that fills the pipe waits for room, and the
    // first read of a burst wakes it to find the room of the whole burst, not
    // the room of one read for each wake.
    ReadOutcome ReadUntilEmpty(bool lastLook)
    {
        qint64 bytes = 0;
        for (int reads = 0; !lastLook || reads < MaxReadsAtTheEnd;) {
            if (stopping_ && !lastLook)
                return {ReadEnd::Stopping, bytes};
            std::optional<ReadEnd> end;
            int count = 0;
            while (!end && count < ReadsPerBurst && (!lastLook || reads < MaxReadsAtTheEnd)) {
                const ssize_t n = read(readFd_, burst_[count].data() + MaxCutBytes, ReadSize);
                if (n > 0) {
                    burstSizes_[count++] = n;
                    ++reads;
                    bytes += n;
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    end = ReadEnd::EndOfOutput;
                } else if (errno == EAGAIN) {
                    end = ReadEnd::PipeEmpty;
                }
            }
            for (int k = 0; k < count; ++k)
                KeepRead(burst_[k].data(), burstSizes_[k]);
            if (end)
                return {*end, bytes};
        }
        return {ReadEnd::PipeEmpty, bytes};
    }

    // One read's text: a character cut at the read's end waits for the next one.
    void KeepRead(char *buffer, ssize_t size)
    {
        char *const readStart = buffer + MaxCutBytes;
        char *const start = readStart - pending_.size();
        memcpy(start, pending_.constData(), pending_.size());
        const QByteArrayView data(start, readStart + size);
        const qsizetype cut = IncompleteTail(data);
        pending_ = data.last(cut).toByteArray();
        if (cut < data.size())
            Keep(QString::fromUtf8(data.chopped(cut)));
    }

    // Keeps what the stage makes of text, once there is room for it. The
    // window is woken once a few reads wait, or when the pipe has run empty
    // (Run): a wake for every read of a flood would cost both threads a
    // switch each time.
    void Keep(const QString &text)
    {
        QVariant piece = stage_ ? stage_(text) : QVariant(text);
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return pieces_.size() < MaxWaitingReads || stopping_; });
        pieces_.push_back(std::move(piece));
        if (pieces_.size() >= ReadsPerWake)
            PostWake();
    }

    // With the mutex held.
    void PostWake()
    {
        if (wakePosted_ || (stopping_ && !readWhatIsLeft_))
            return;
        wakePosted_ = true;
        QMetaObject::invokeMethod(&run_, &CapturedRun::DeliverOutput, Qt::QueuedConnection);
    }

    CapturedRun &run_;
    const int readFd_;
    const int wakeFd_; // written to make the thread look at stopping_
    const OutputStage stage_;
    QByteArray pending_; // the start of a character cut by the last read
    // Each read with room in front for the bytes of a character cut by the one before.
    std::array<std::array<char, MaxCutBytes + ReadSize>, ReadsPerBurst> burst_;
    std::array<ssize_t, ReadsPerBurst> burstSizes_;

    std::mutex mutex_;
    std::condition_variable room_;
    std::deque<QVariant> pieces_;
    bool wakePosted_ = false;
    bool ended_ = false;
    std::atomic<bool> stopping_ = false;
    bool readWhatIsLeft_ = false;
    std::thread thread_;
};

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

    fcntl(fds[0], F_SETPIPE_SZ, PipeBytes);
    marker_ = NewRunMarker();
    std::vector<char *> environment = RunEnvironment(marker_);
    const QByteArray nativeWorkDir = QFile::encodeName(workDir);
    int startError = 0;
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    // The reader comes first: a tool is started only when its output can be read.
    auto reader = std::make_unique<Reader>(*this, fds[0], stage_);
    const pid_t pid = reader->Started() ? SpawnTool(wordPointers.data(), environment.data(),
                                                     nativeWorkDir.constData(), fds[1], startError)
                                        : 0;
    // Only the tool and what it starts hold the write end: its end is our EOF.
    close(fds[1]);
    if (pid == 0) {
        error_ = reader->Started() ? StartError(startError) : QStringLiteral("出力を読むスレッドを開始できませんでした");
        return false;
    }

    pid_ = pid;
    ChildReaper::Claim(pid_);
    outputOpen_ = true;
    exited_ = false;
    exitCode_ = 0;
    termSignal_ = 0;
    reader_ = std::move(reader);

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
        reader_->Stop(true);
        while (outputOpen_ && reader_)
            DeliverOutput();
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

// Gives out what the reader has read, each read by itself and in order, even
// when a slot comes back here through a nested event loop.
void CapturedRun::DeliverOutput()
{
    if (!reader_)
        return;
    const Reader::Taken taken = reader_->Take(delivering_);
    while (!delivering_.empty()) {
        const QVariant piece = std::move(delivering_.front());
        delivering_.pop_front();
        emit Output(piece);
    }
    if (taken == Reader::Taken::End && reader_)
        ReachedEndOfOutput();
}

void CapturedRun::ReachedEndOfOutput()
{
    reader_.reset();
    outputOpen_ = false;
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
    reader_.reset();
    exitNotifier_.reset();
    if (pidFd_ >= 0)
        close(pidFd_);
    pidFd_ = -1;
}
