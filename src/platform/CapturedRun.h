#pragma once

#include <QObject>
#include <QString>
#include <QByteArray>
#include <QStringList>

#include <memory>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// One captured run of a tool: stdout and stderr share one pipe, stdin is
// /dev/null, and the tool leads a process group of its own. Output is read as it
// arrives (output that trickles in is gathered for GatherMs), at most ReadSize
// bytes per read, and each read's text is delivered by
// itself through Output. A UTF-8 character split across reads arrives whole;
// invalid bytes become U+FFFD. Finished comes only after the tool has ended AND
// every process holding the pipe has closed it, or when Stop gave up waiting.
// Needs ChildReaper installed to find processes that left the tool's tree.
class CapturedRun : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReadSize = 4095;
    static constexpr int GatherMs = 10;

    explicit CapturedRun(QObject *parent = nullptr);
    // A run still under way is killed, with every process of it.
    ~CapturedRun() override;

    // Starts argv in workDir (the program word is resolved as ResolveProgram
    // does). False, with ErrorString set, when the tool could not be started;
    // Finished then never comes.
    bool Start(const QStringList &argv, const QString &workDir);
    bool IsRunning() const { return pid_ > 0; }
    QString ErrorString() const { return error_; }
    pid_t ProcessId() const { return pid_; }

    // Ends every process of the run (its process group, its descendants, and
    // those that left the tree but carry the run's mark): SIGTERM now, SIGKILL
    // for whatever is left after a grace period, and then the run ends even if
    // something out of reach still holds the pipe.
    void Stop();

signals:
    void Output(const QString &text);
    // exitCode is the tool's exit status, or -1 when a signal (termSignal) ended it.
    void Finished(int exitCode, int termSignal);

private:
    void OutputArrived();
    void ReadGathered();
    void ReadAvailable();
    void ReachedEndOfOutput();
    void ReapIfEnded();
    void FinishIfDone();
    void Signal(int signal);
    void EndAfterGrace();
    void WaitBriefly();
    void Abandon();
    void CloseDescriptors();

    pid_t pid_ = 0;
    int readFd_ = -1;
    int pidFd_ = -1;
    bool outputOpen_ = false;
    bool flooding_ = false; // the last read left output in the pipe
    bool exited_ = false;
    int exitCode_ = 0;
    int termSignal_ = 0;
    QString error_;
    QByteArray marker_; // NAME=value in the environment of every process of the run
    QByteArray pending_; // the start of a character cut by the last read
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> exitNotifier_;
    QTimer *exitPoll_ = nullptr; // where pidfd is missing
    QTimer *killTimer_ = nullptr;
    QTimer *gatherTimer_ = nullptr;
};
