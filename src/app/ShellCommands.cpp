#include "app/ShellCommands.h"

#include "app/AppContext.h"
#include "lang/ToolRunner.h"
#include "platform/ProcessStart.h"
#include "project/Form2.h"
#include "windows/EditorCapture.h"
#include "windows/Form1.h"

#include <QDir>
#include <QFileInfo>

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
    if (ctx.OpenBusy)
        return ShellRefusal::Busy;
    const QString canonicalPath = file.canonicalFilePath();
    if (!OpenProjectEntry(canonicalPath))
        RunProgram(EditorCommand(ctx.EditorPath, canonicalPath), file.absolutePath());
    return ShellRefusal::None;
}

bool ShellCommands::OpenProjectEntry(const QString &canonicalPath)
{
    AppContext &ctx = form1_.ctx;
    if (!form1_.form2)
        return false;
    // A source file opens as its double-click does; an other file in the editor.
    for (const auto &[files, inEditor] : {std::pair{&ctx.SourceFiles, false}, std::pair{&ctx.OtherFiles, true}}) {
        for (int i = 1; i <= files->Count(); ++i) {
            const auto entry = files->Item(i);
            if (entry && QFileInfo(entry->FullPath).canonicalFilePath() == canonicalPath)
                return form1_.form2->OpenNode(entry->Key, inEditor);
        }
    }
    return false;
}
