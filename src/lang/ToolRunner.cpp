/*
 * Carries out toolbar commands and reports their course to the message log and through signals.
 * Exec expands the stored command and picks a path by its mode: a captured run returns at once and
 * goes on through the signals of a CapturedRun, while a started program is reported before Exec
 * returns. A captured run's output is turned into plain text, styles and progress on the reading
 * thread, then printed on the window's. run_ doubles as the busy flag, so each way a captured run
 * ends sets it to null before BusyChanged(false) goes out.
 */
#include "lang/ToolRunner.h"

#include "app/AppContext.h"
#include "lang/Macros.h"
#include "lang/MessageLog.h"
#include "lang/RunProgress.h"
#include "lang/TerminalText.h"
#include "platform/CapturedRun.h"
#include "platform/ProcessStart.h"

#include <QDir>

namespace {

const QString LineEnd = QStringLiteral("\r\n");

// One read of a tool's output as the window takes it.
struct ToolOutput
{
    TerminalPiece piece;
    std::optional<RunProgress> progress;
};

// Terminal sequences are read where the output is read, on the run's reading
// thread: from the window on everything sees plain text.
CapturedRun::OutputStage ReadTerminalOutput()
{
    // The lambda is mutable because TerminalText carries state from one read to the next, such as
    // a sequence cut between them; each run gets a fresh one, so no style or half line leaks into
    // the next command.
    return [terminal = TerminalText()](const QString &text) mutable {
        ToolOutput output{terminal.Feed(text), {}};
        output.progress = ProgressIn(output.piece.text);
        return QVariant::fromValue(std::move(output));
    };
}

// The order of the tests matters: a run ended by Stop usually dies of a signal, and a signal also
// comes with exit code -1. A tool killed by signal 11 thus gives the signal line, not "-1"; a
// plain exit with 0 gives an empty string.
QString ExitStatusLine(bool stopped, int exitCode, int termSignal)
{
    if (stopped)
        return QStringLiteral("コマンドを中止しました\r\n");
    if (termSignal != 0)
        return QStringLiteral("コマンドはシグナル %1 で終了しました\r\n").arg(termSignal);
    if (exitCode != 0)
        return QStringLiteral("コマンドは終了コード %1 で終了しました\r\n").arg(exitCode);
    return {};
}

} // namespace

ToolRunner::ToolRunner(AppContext &ctx, QObject *parent) : QObject(parent), ctx_(ctx) {}

void ToolRunner::Exec(const QString &key, const QString &description)
{
    const auto cmd = ctx_.ToolBarCmds.Item(key);
    if (IsBusy() || !cmd)
        return;
    const Command command{ExpandMacros(ctx_, cmd->Cmd), ExpandCommandWords(ctx_, cmd->Cmd)};
    // A file dialog may have moved the current folder since the last run.
    QDir::setCurrent(ctx_.ProjectDir);
    // Kept for EndCapturedRun and StopForExit, which report the run after Exec has returned.
    key_ = key;
    if (cmd->Mode == 0) {
        RunCaptured(command, description, cmd->PlainPlace);
        return;
    }
    int exitCode = 0;
    // A mode other than 0 and 1 runs nothing and is still reported as finished, with 0.
    if (cmd->Mode == 1)
        exitCode = StartProgram(command, description) ? 0 : -1;
    emit RunFinished(key, exitCode, false);
}

void ToolRunner::RunCaptured(const Command &command, const QString &description, LocationKind plainPlace)
{
    Print(description + QStringLiteral("コマンド開始") + LineEnd);
    Print(command.line + LineEnd);
    if (ctx_.messageLog) {
        ErrorLocations &locations = ctx_.messageLog->Locations();
        locations.SetProjectFolder(ctx_.ProjectDir);
        // Must come before the output arrives, since the end line takes its error and warning
        // counts from these locations.
        locations.BeginRun(plainPlace);
    }
    description_ = description;
    stopRequested_ = false;
    run_ = new CapturedRun(this);
    run_->SetOutputStage(ReadTerminalOutput());
    connect(run_, &CapturedRun::Output, this, &ToolRunner::PrintToolOutput);
    connect(run_, &CapturedRun::Finished, this, [this](int exitCode, int termSignal) {
        EndCapturedRun(ExitStatusLine(stopRequested_, exitCode, termSignal), exitCode);
    });
    runClock_.start();
    emit BusyChanged(true);
    // A failed start emits no Finished, so the run is ended here; this also pairs the
    // BusyChanged(true) above with its false.
    if (!run_->Start(command.words, ctx_.ProjectDir))
        EndCapturedRun(QStringLiteral("エラー: 「%1」を開始できませんでした (%2)\r\n")
                             .arg(command.words.value(0), run_->ErrorString()),
                         -1);
}

void ToolRunner::EndCapturedRun(const QString &statusLine, int exitCode)
{
    run_->disconnect(this);
    // Usually reached from the run's own Finished signal, so deleting it at once would destroy the
    // sender while it is still emitting.
    run_->deleteLater();
    run_ = nullptr;
    Print(LineEnd);
    if (!statusLine.isEmpty())
        Print(statusLine);
    const QString endLine = CapturedEndLine();
    Print(endLine);
    emit BusyChanged(false);
    emit CapturedRunEnded(endLine.chopped(LineEnd.size()), runClock_.elapsed());
    emit RunFinished(key_, exitCode, stopRequested_);
}

// "...コマンド完了", followed by the errors and warnings recognised in the run's output.
QString ToolRunner::CapturedEndLine() const
{
    QString line = description_ + QStringLiteral("コマンド完了");
    if (ctx_.messageLog) {
        const ErrorLocations &found = ctx_.messageLog->Locations();
        if (found.Errors() > 0 || found.Warnings() > 0)
            line += QStringLiteral(" (エラー %1, 警告 %2)").arg(QString::number(found.Errors()),
                                                             QString::number(found.Warnings()));
    }
    return line + LineEnd;
}

bool ToolRunner::StartProgram(const Command &command, const QString &description)
{
    Print(description + QStringLiteral("起動") + LineEnd);
    Print(command.line + LineEnd);
    ctx_.procInfo = RunProgram(command.words, ctx_.ProjectDir);
    if (ctx_.procInfo.pid == 0)
        Print(QStringLiteral("エラー: 「%1」を起動できませんでした\r\n").arg(command.words.value(0)));
    Print(description + QStringLiteral("起動完了") + LineEnd);
    return ctx_.procInfo.pid != 0;
}

void ToolRunner::Stop()
{
    if (!IsBusy())
        return;
    // Set before the run is told to stop, because the status line is chosen from it once Finished
    // arrives, which happens later from the event loop.
    stopRequested_ = true;
    run_->Stop();
}

void ToolRunner::StopForExit()
{
    if (!IsBusy())
        return;
    run_->disconnect(this);
    // Deleted directly, since a deferred delete needs an event loop that may not turn again.
    delete run_; // kills the process group
    run_ = nullptr;
    Print(LineEnd + ExitStatusLine(true, 0, 0));
    Print(CapturedEndLine());
    emit BusyChanged(false);
    emit RunFinished(key_, -1, true);
}

void ToolRunner::Print(const QString &text)
{
    PutMessage(ctx_, text);
}

void ToolRunner::PrintToolOutput(const QVariant &read)
{
    const ToolOutput output = read.value<ToolOutput>();
    if (ctx_.messageLog)
        ctx_.messageLog->PutToolOutput(output.piece);
    // Progress is passed on even without a message log.
    if (output.progress)
        emit ProgressChanged(output.progress->done, output.progress->total);
}
