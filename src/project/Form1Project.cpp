// Opening, filling and saving the project in the main window.
#include "app/AppContext.h"
#include "app/Version.h"
#include "lang/InputNotes.h"
#include "lang/LanguageFile.h"
#include "platform/FileIcons.h"
#include "platform/MessageBoxService.h"
#include "project/ProjectFileCheck.h"
#include "project/ProjectFiles.h"
#include "util/PathUtil.h"
#include "windows/Form1.h"
#include "windows/WindowTitle.h"

#include <QCoreApplication>

namespace {

const QString MainSection = QStringLiteral("MAIN");
const QStringList ListSections = {QStringLiteral("SOURCE"), QStringLiteral("OTHER")};

// Adds one file to the lists and the tree, and with Mode 1 opens it. A refused
// file is reported: in a message box when the user added it, as a line in the
// message window while a project file is read.
void AddToProject(Form1 &form, ProjectFileAdder &adder, const QString &fn, int Mode)
{
    AppContext &ctx = form.ctx;
    const ProjectFileAdder::Outcome added = adder.Add(fn);
    if (!added.entry) {
        if (Mode == 1)
            ctx.messages->Show(MsgIcon::Warning, MsgButtons::Ok, QString(), added.refusal);
        else
            PrintInputNotes(ctx, {added.refusal.simplified()});
        return;
    }
    form.AddFileToTree(*added.entry);
    if (Mode != 1)
        return;
    if (ctx.OpenKind == u"c")
        form.Open_Editor(fn);
    else
        form.Open_File();
}

} // namespace

void Form1::Open_Project()
{
    EnableProjectMenus();
    TakeOnProjectLanguage(ctx);
    SetTitle2();

    const QString iconFile = PathUtil::SearchFile(
        PathUtil::AddBackslash(ctx.ExeDir)
            + ctx.ini.GetIniString(MainSection, QStringLiteral("ICON"), QStringLiteral("*"), ctx.LangFile),
        ctx.ExeDir);
    if (const QIcon icon = FileIcons::Picture(iconFile); !icon.isNull())
        setWindowIcon(icon);

    ReadToolBar(LanguageBand(), ctx.ToolBarCmds, ctx.LangFile);
    ApplyToolbarDisplayOnOpen();
    ctx.OtherCount = 0;
    ctx.SourceCount = 0;
}

void Form1::Open_Project2()
{
    Open_Project();
    ProjectFileAdder adder(ctx);
    for (const ListedFiles &listed : ReadListedFiles(ctx, ListSections)) {
        PrintInputNotes(ctx, listed.notes);
        for (const QString &path : listed.paths)
            AddToProject(*this, adder, path, 0);
    }
    activateWindow();
}

bool Form1::OpenProjectFile(const QString &path)
{
    if (const QString refusal = ProjectFileRefusal(path); !refusal.isEmpty()) {
        ctx.messages->Show(MsgIcon::Error, MsgButtons::Ok, QString(), refusal);
        return false;
    }
    ctx.ProjectFile = path;
    ShowProjectFilePath(path);
    // The windows finish drawing before the project is read.
    QCoreApplication::processEvents();
    Open_Project2();
    return true;
}

void Form1::Save_Project()
{
    ctx.ini.ReplaceIniSections({ListSection(ListSections.at(0), ctx.SourceFiles, ctx.ProjectDir),
                                ListSection(ListSections.at(1), ctx.OtherFiles, ctx.ProjectDir)},
                               ctx.ProjectFile);
}

void Form1::Add_File_List(const QString &fn, int Mode)
{
    // An add that arrives while an editor is being started waits for that open.
    while (ctx.OpenBusy)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ProjectFileAdder adder(ctx);
    AddToProject(*this, adder, fn, Mode);
}

void Form1::SetTitle2()
{
    const QString projectName =
        ctx.ini.GetIniString(MainSection, QStringLiteral("PROJECT-NAME"), QString(), ctx.ProjectFile);
    setWindowTitle(ComposeProjectTitle(projectName, ctx.LangName, Version::Major, Version::Minor,
                                       Version::Revision));
}
