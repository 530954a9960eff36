/*
 * Brings the program up in a fixed order: paths, settings, editor, main window, side windows,
 * window mode and last the named project. The steps share one context, and later ones read what
 * earlier ones stored in it. The signal handlers work on the main window and its tool runner, so
 * they need Start to have got that far. Both end in Close, which acts once.
 */
#include "app/Startup.h"

#include "app/AppContext.h"
#include "app/ConfigLocation.h"
#include "app/ShellCommands.h"
#include "dialogs/DialogMenus.h"
#include "windows/EditorHost.h"
#include "windows/EditorLineForms.h"
#include "lang/Form3.h"
#include "lang/ToolRunner.h"
#include "lang/MessageTopic.h"
#include "platform/MessageBoxService.h"
#include "project/Form2.h"
#include "util/Numbers.h"
#include "util/PathUtil.h"
#include "windows/LayoutRules.h"
#include "windows/Form1.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

Startup::Startup(AppContext &context) : ctx(context) {}

// Defined here because the unique_ptr members need the complete Form1 and ShellCommands, which the
// header only declares.
Startup::~Startup() = default;

bool Startup::Start(const QString &exeDir, const QString &commandLine)
{
    ctx.ExeDir = exeDir;
    // Has to be known before SysIniPath, which lies in UserDir when that is set and in exeDir
    // otherwise. All settings below are read through SysIniPath.
    ctx.UserDir = ConfigLocation::UserFolder(exeDir);
    ctx.SysIniPath = PathUtil::AddBackslash(ctx.UserDir.isEmpty() ? exeDir : ctx.UserDir)
                     + QStringLiteral("quandelory.ini");
    ctx.AppClosing = false;
    ReadProgramSettings();
    if (!EnsureEditor())
        return false;

    form1_ = std::make_unique<Form1>(ctx);
    EditorHost::Install(*form1_);
    ConnectDialogMenus(*form1_);
    const qint64 mode = LeadingInteger(ctx.ini.GetIniString(
                                           QStringLiteral("SYSTEM"), QStringLiteral("MODE"),
                                           QStringLiteral("1"), ctx.SysIniPath))
                            .value_or(1);
    // Only the two modes of the View menu exist; anything else starts in MDI.
    ctx.WndMode = LayoutRules::NormalizedMode(int(mode));
    form1_->show();
    LoadWindows();
    form1_->WndModeChg(ctx.WndMode);
    form1_->CheckWindowModeMenu(ctx.WndMode);
    form1_->setWindowTitle(PathUtil::VersionCaption());
    form1_->RefWindow();

    // At most one of path and refusal is filled, and an empty command line fills neither. A
    // refusal shows a warning but does not stop the start.
    const CommandLineProject named = ProjectCandidate(commandLine, exeDir);
    if (!named.refusal.isEmpty())
        ctx.messages->Show(MsgIcon::Warning, MsgButtons::Ok, QString(), named.refusal);
    if (!named.path.isEmpty())
        form1_->OpenProjectFile(named.path);
    return true;
}

Startup::CommandLineProject Startup::ProjectCandidate(const QString &commandLine, const QString &exeDir)
{
    // A quoted path with blanks around it, such as " '/p/a.qpj' " in double quotes, has to lose
    // the blanks first so that the quotes stand at the ends.
    const QString candidate = PathUtil::StripQuotes(commandLine.trimmed(), 0);
    if (candidate.isEmpty())
        return {};
    // Existence is tested before the extension, so a missing notes.txt is reported as not found.
    // The extension is compared in lower case, so A.QPJ passes.
    if (PathUtil::SearchFile(candidate, exeDir).isEmpty())
        return {{}, QStringLiteral("%1\nが見つかりません。プロジェクトを開かずに起動しました。").arg(candidate)};
    if (PathUtil::GetExtension(candidate).toLower() != QStringLiteral("qpj"))
        return {{},
                QStringLiteral("%1\nはプロジェクトファイル (.qpj) ではありません。プロジェクトを開かずに起動しました。")
                    .arg(candidate)};
    // Opening the project changes the current folder: keep the path absolute.
    return {QFileInfo(candidate).absoluteFilePath(), {}};
}

void Startup::ReadProgramSettings()
{
    const QString system = QStringLiteral("SYSTEM");
    // A missing EDITOR gives an empty path, which EnsureEditor takes as the first run. It is read
    // first because the default for EDITORLINE depends on it.
    ctx.EditorPath = ctx.ini.GetIniString(system, QStringLiteral("EDITOR"), {}, ctx.SysIniPath);
    // An emptied "行番号の指定" cannot be stored as an empty value (writing one
    // deletes the key): EDITORLINE_OO "0" says that the editor gets no line.
    const bool lineOff =
        ctx.ini.GetIniString(system, QStringLiteral("EDITORLINE_OO"), QStringLiteral("1"), ctx.SysIniPath)
        == QStringLiteral("0");
    ctx.EditorLine = lineOff ? QString()
                             : ctx.ini.GetIniString(system, QStringLiteral("EDITORLINE"),
                                                    DefaultEditorLine(ctx.EditorPath), ctx.SysIniPath);
    // Stays 0 unless TIME_OO is "1"; a TIME stored without it has no effect.
    ctx.EditorWaitMs = 0;
    if (ctx.ini.GetIniString(system, QStringLiteral("TIME_OO"), QStringLiteral("0"), ctx.SysIniPath)
        == QStringLiteral("1")) {
        const qint64 ms = LeadingInteger(ctx.ini.GetIniString(system, QStringLiteral("TIME"),
                                                              QStringLiteral("20000"), ctx.SysIniPath))
                              .value_or(20000);
        // Clamped before narrowing, so that 3000000000 becomes 2147483647 instead of wrapping to a
        // negative number. Negative values within range pass unchanged.
        ctx.EditorWaitMs = qint32(std::clamp<qint64>(ms, INT32_MIN, INT32_MAX));
    }
}

bool Startup::EnsureEditor()
{
    if (!ctx.EditorPath.isEmpty())
        return true;
    ctx.messages->Show(MsgIcon::Information, MsgButtons::Ok, QStringLiteral("ようこそ！"),
                       QStringLiteral("ご利用頂きありがとうございます\n"
                                      "はじめに使用するエディターを設定して下さい"));
    // The dialog is expected to leave its choice in ctx.EditorPath, which is tested again below.
    // If it leaves the path empty, or no dialog is set, the start ends.
    if (showEnvironmentDialog)
        showEnvironmentDialog();
    return !ctx.EditorPath.isEmpty();
}

void Startup::LoadWindows()
{
    // The side windows come first: form3 is read just below to find the object that carries the
    // bus interface. Without a topic nothing is served on the bus.
    form1_->AttachSideWindows(new Form2(ctx, form1_.get()), new Form3(ctx, form1_.get()));
    shell_ = std::make_unique<ShellCommands>(*form1_);
    if (form1_->form3->topic)
        shell_->Serve(form1_->form3->topic);
}

void Startup::EndOnSignal()
{
    ToolRunner *runner = form1_->toolRunner;
    if (!runner->IsBusy()) {
        Close(0);
        return;
    }
    // Connected before Stop, so that a tool ending at once is not missed. The queued call runs
    // Close from the event loop, after the runner has finished sending its signal, and is dropped
    // if the main window is gone.
    QObject::connect(
        runner, &ToolRunner::BusyChanged, form1_.get(),
        [this](bool busy) {
            if (!busy)
                Close(0);
        },
        Qt::QueuedConnection);
    runner->Stop();
}

void Startup::EndOnSecondSignal(int signal)
{
    // SIGTERM is 15 and gives 143.
    Close(128 + signal);
}

// The first way out taken is the one that counts.
void Startup::Close(int exitCode)
{
    // After a second signal has closed with 143, the queued call from EndOnSignal may still arrive
    // with 0. It returns here and the exit code stays 143.
    if (closing_)
        return;
    // Set before close(), so that a call arriving while the window closes returns at once.
    closing_ = true;
    form1_->close();
    QCoreApplication::exit(exitCode);
}
