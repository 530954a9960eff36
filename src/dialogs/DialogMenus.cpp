/*
 * Answers the main window's menu signals, mostly by running a modal dialog over it. The dialogs
 * hand their result back through the shared AppContext, not through exec's return value.
 * NewProject relies on that twice, first for the language and then for the project file: it
 * empties the field, runs the dialog, and takes a field that is still empty as a cancel.
 */
#include "dialogs/DialogMenus.h"

#include "app/AppContext.h"
#include "dialogs/Form4.h"
#include "lang/Form11.h"
#include "lang/Form6.h"
#include "platform/FilePicker.h"
#include "project/Form10.h"
#include "project/Form5.h"
#include "windows/Form1.h"


namespace {

template <typename Dialog>
void ShowModal(Form1 &form1)
{
    // Lives on the stack, so the dialog is gone as soon as exec returns.
    Dialog dialog(form1.ctx, &form1);
    dialog.exec();
}

} // namespace

void NewProject(Form1 &form1)
{
    AppContext &ctx = form1.ctx;
    const QString keptLangName = ctx.LangName;
    // Emptied so that a name found after the dialog can only be a fresh choice; the old one is put
    // back on cancel.
    ctx.LangName.clear();
    ShowModal<Form6>(form1);
    if (ctx.LangName.isEmpty()) {
        ctx.LangName = keptLangName;
        return;
    }

    const QString keptProjectFile = ctx.ProjectFile;
    ctx.ProjectFile.clear();
    Form5 dialog(ctx, &form1);
    dialog.setWindowTitle(dialog.windowTitle() + u'[' + ctx.LangName + u']');
    dialog.exec();
    if (!ctx.ProjectFile.isEmpty()) {
        // D-Bus clients read the open project's path from this caption.
        form1.ShowProjectFilePath(ctx.ProjectFile);
        form1.Open_Project();
        return;
    }
    // Cancelled at the second step: the language was already replaced by then, so project file,
    // caption and language all go back together.
    ctx.ProjectFile = keptProjectFile;
    form1.ShowProjectFilePath(keptProjectFile);
    ctx.LangName = keptLangName;
}

void OpenProject(Form1 &form1)
{
    const QString path = form1.ctx.picker->FileGet(
        QStringLiteral("プロジェクトファイル(*.qpj)|*.qpj"), QStringLiteral("OPEN"), QString(), &form1);
    if (path.isEmpty())
        return;
    form1.OpenProjectFile(path);
}

void ConnectDialogMenus(Form1 &form1)
{
    Form1 *main = &form1;
    // The lambdas capture the pointer, and main as context object ends these connections with the
    // window.
    QObject::connect(main, &Form1::newProjectRequested, main, [main] { NewProject(*main); });
    QObject::connect(main, &Form1::openProjectRequested, main, [main] { OpenProject(*main); });
    QObject::connect(main, &Form1::addNewFileRequested, main, &Form1::NewFileOpen);
    QObject::connect(main, &Form1::addExistingFileRequested, main, &Form1::Add_File);
    QObject::connect(main, &Form1::environmentSettingsRequested, main, [main] { ShowModal<Form4>(*main); });
    QObject::connect(main, &Form1::projectSettingsRequested, main, [main] { ShowModal<Form10>(*main); });
    QObject::connect(main, &Form1::versionInfoRequested, main, [main] { ShowModal<Form11>(*main); });
}
