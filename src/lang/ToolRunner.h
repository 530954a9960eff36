#pragma once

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

private:
    // The expanded command: as printed, and as the words that run.
    struct Command
    {
        QString line;
        QStringList words;
    };
    void RunCaptured(const Command &command, const QString &description);
    void StartProgram(const Command &command, const QString &description);
    void CapturedRunEnded(const QString &statusLine);
    QString CapturedEndLine() const;
    void Print(const QString &text);

    AppContext &ctx_;
    CapturedRun *run_ = nullptr;
    QString description_;
    bool stopRequested_ = false;
};
