#include "app/ShellCommands.h"

#include "app/AppContext.h"
#include "lang/ToolRunner.h"
#include "platform/ProcessStart.h"
#include "project/Form2.h"
#include "windows/EditorCapture.h"
#include "windows/Form1.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

ShellCommands::ShellCommands(Form1 &form1) : form1_(form1) {}

void ShellCommands::Serve(QObject *busObject)
{
    auto *shell = new ShellInterface(*this, busObject);
    QObject::connect(form1_.toolRunner, &ToolRunner::RunFinished, shell, &ShellInterface::RunFinished);
}

ShellRefusal ShellCommands::Run(const QString &key)
{
    if (form1_.ctx.ProjectFile.isEmpty())
        return ShellRefusal::NoProject;
    if (!form1_.HasLanguageButton(key))
        return ShellRefusal::UnknownKey;
    if (form1_.toolRunner->IsBusy())
        return ShellRefusal::Busy;
    form1_.Exec_Toolbar(key);
    return ShellRefusal::None;
}

void ShellCommands::Stop()
{
    form1_.toolRunner->Stop();
}

ShellRefusal ShellCommands::OpenFile(const QString &path)
{
    // The path comes from another program: a device, a pipe or a folder is never opened.
    const QFileInfo file(path);
    if (!QDir::isAbsolutePath(path) || !file.isFile())
        return ShellRefusal::NotAFile;
    AppContext &ctx = form1_.ctx;
    if (ctx.OpenBusy || openQueued_)
        return ShellRefusal::Busy;
    const QString canonicalPath = file.canonicalFilePath();
    const std::optional<ProjectEntry> entry = FindProjectEntry(canonicalPath);
    if (!entry) {
        const ProcInfo started = RunProgram(EditorCommand(ctx.EditorPath, canonicalPath), file.absolutePath());
        return started.pid == 0 ? ShellRefusal::EditorStartFailed : ShellRefusal::None;
    }
    // Opening a project's file waits for the editor's window, and a failed start
    // shows a box: both come after the answer, so that the caller never waits on them.
    openQueued_ = true;
    QTimer::singleShot(0, &form1_, [this, key = entry->key, inEditor = entry->inEditor] {
        openQueued_ = false;
        if (form1_.form2)
            form1_.form2->OpenNode(key, inEditor);
    });
    return EditorStartable(ctx) ? ShellRefusal::None : ShellRefusal::EditorStartFailed;
}

std::optional<ShellCommands::ProjectEntry> ShellCommands::FindProjectEntry(const QString &canonicalPath) const
{
    const AppContext &ctx = form1_.ctx;
    // A source file opens as its double-click does; an other file in the editor.
    for (const auto &[files, inEditor] : {std::pair{&ctx.SourceFiles, false}, std::pair{&ctx.OtherFiles, true}}) {
        for (const auto &slot : *files) {
            if (QFileInfo(slot.entry->FullPath).canonicalFilePath() == canonicalPath)
                return ProjectEntry{slot.entry->Key, inEditor};
        }
    }
    return std::nullopt;
}

// Whether the editor command names a program that exists and may be run.
bool ShellCommands::EditorStartable(const AppContext &ctx)
{
    return !ResolveProgram(CommandWords(ctx.EditorPath, ctx.ProjectDir).value(0), ctx.ProjectDir).isEmpty();
}
