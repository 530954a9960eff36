#pragma once

#include <QObject>
#include <QString>
#include <QByteArray>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// One captured run of a tool: stdout and stderr share one pipe, stdin is
// /dev/null, and the tool leads a process group of its own. Output is read as it
// arrives (output that trickles in is gathered for GatherMs), at most ReadSize
// bytes per read, and each read's text is delivered by itself through Output.
// A UTF-8 character split across reads arrives whole; invalid bytes become
// U+FFFD. Finished comes only after the tool has ended AND every process
// holding the pipe has closed it (and after the last Output), or when Stop gave
// up waiting. Needs ChildReaper installed to find processes that left the
// tool's tree.
//
// The pipe is read on a thread of the run's own, so that the window's thread
// spends its time on what the output means, not on the kernel's pipe work. An
// output stage set before Start turns each read's text into what Output
// carries, on that thread too; it must touch nothing but its own state. At most
// MaxWaitingReads reads wait for the window's thread: then the tool waits.
class CapturedRun : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReadSize = 4095;
    static constexpr int GatherMs = 10;
    static constexpr int MaxWaitingReads = 256;

    using OutputStage = std::function<QVariant(const QString &text)>;

    explicit CapturedRun(QObject *parent = nullptr);
    // A run still under way is killed, with every process of it.
    ~CapturedRun() override;

    // Starts argv in workDir (the program word is resolved as ResolveProgram
    // does). False, with ErrorString set, when the tool could not be started;
    // Finished then never comes.
    bool Start(const QStringList &argv, const QString &workDir);
    // Without one, Output carries each read's text as a QString.
    void SetOutputStage(OutputStage stage) { stage_ = std::move(stage); }
    bool IsRunning() const { return pid_ > 0; }
    QString ErrorString() const { return error_; }
    pid_t ProcessId() const { return pid_; }

    // Ends every process of the run (its process group, its descendants, and
    // those that left the tree but carry the run's mark): SIGTERM now, SIGKILL
    // for whatever is left after a grace period, and then the run ends even if
    // something out of reach still holds the pipe.
    void Stop();

signals:
    // What the output stage made of one read's text, in the order read.
    void Output(const QVariant &piece);
    // exitCode is the tool's exit status, or -1 when a signal (termSignal) ended it.
    void Finished(int exitCode, int termSignal);

private:
    class Reader;

    void DeliverOutput();
    void ReachedEndOfOutput();
    void ReapIfEnded();
    void FinishIfDone();
    void Signal(int signal);
    void EndAfterGrace();
    void WaitBriefly();
    void Abandon();
    void CloseDescriptors();

    pid_t pid_ = 0;
    int pidFd_ = -1;
    bool outputOpen_ = false;
    bool exited_ = false;
    int exitCode_ = 0;
    int termSignal_ = 0;
    QString error_;
    QByteArray marker_; // NAME=value in the environment of every process of the run
    OutputStage stage_;
    std::unique_ptr<Reader> reader_;
    std::deque<QVariant> delivering_; // taken from the reader, not yet given out
    std::unique_ptr<QSocketNotifier> exitNotifier_;
    QTimer *exitPoll_ = nullptr; // where pidfd is missing
    QTimer *killTimer_ = nullptr;
};
