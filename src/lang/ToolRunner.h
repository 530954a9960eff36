#pragma once

#include "lang/ErrorLocations.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

struct AppContext;
class CapturedRun;

// Runs the commands of the language toolbar and prints what happens through
// PutMessage. A captured command (mode 0) runs while the event loop goes on;
// only one runs at a time. A started program (mode 1) is left to run.
class ToolRunner : public QObject
{
    Q_OBJECT
public:
    explicit ToolRunner(AppContext &ctx, QObject *parent = nullptr);

    // Runs the command stored under key; description is the button's text.
    // Ignored while a captured command runs.
    void Exec(const QString &key, const QString &description);

    bool IsBusy() const { return run_ != nullptr; }
    // Ends the running command's whole process group.
    void Stop();
    // For the program's end: the running command is killed before this returns.
    void StopForExit();

signals:
    void BusyChanged(bool busy);
    // A run of the button key is over: a captured command has ended (stopped when
    // "中止" or the program's end ended it), a started program has been started.
    // exitCode is the exit status; -1 when the command did not start or a signal ended it.
    void RunFinished(const QString &key, int exitCode, bool stopped);
    // The captured command's output reported how far it is.
    void ProgressChanged(int done, int total);
    // A captured command has ended after elapsedMs; endLine is its end line, without line end.
    void CapturedRunEnded(const QString &endLine, qint64 elapsedMs);

private:
    // The expanded command: as printed, and as the words that run.
    struct Command
    {
        QString line;
        QStringList words;
    };
    void RunCaptured(const Command &command, const QString &description, LocationKind plainPlace);
    // False when the program could not be started.
    bool StartProgram(const Command &command, const QString &description);
    void EndCapturedRun(const QString &statusLine, int exitCode);
    QString CapturedEndLine() const;
    void Print(const QString &text);
    void PrintToolOutput(const QVariant &read);

    AppContext &ctx_;
    CapturedRun *run_ = nullptr;
    QString key_;
    QString description_;
    bool stopRequested_ = false;
    QElapsedTimer runClock_;
};
