#include "dialogs/DialogMenus.h"

#include "app/AppContext.h"
#include "dialogs/Form4.h"
#include "lang/Form11.h"
#include "lang/Form3.h"
#include "lang/Form6.h"
#include "platform/FilePicker.h"
#include "project/Form10.h"
#include "project/Form5.h"
#include "windows/Form1.h"

#include <QAction>
#include <QLabel>

namespace {

template <typename Dialog>
void ShowModal(Form1 &form1)
{
    Dialog dialog(form1.ctx, &form1);
    dialog.exec();
}

void SetProjectFileCaption(Form1 &form1, const QString &path)
{
    if (form1.form3)
        form1.form3->projectFileName->setText(path);
}

} // namespace

void NewProject(Form1 &form1)
{
    AppContext &ctx = form1.ctx;
    const QString keptLangName = ctx.LangName;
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
        SetProjectFileCaption(form1, ctx.ProjectFile);
        form1.Open_Project();
        return;
    }
    ctx.ProjectFile = keptProjectFile;
    SetProjectFileCaption(form1, keptProjectFile);
    ctx.LangName = keptLangName;
}

void OpenProject(Form1 &form1)
{
    const QString path = form1.ctx.picker->FileGet(
        QStringLiteral("プロジェクトファイル(*.qpj)|*.qpj"), QStringLiteral("OPEN"), QString(), &form1);
    if (path.isEmpty())
        return;
    form1.ctx.ProjectFile = path;
    SetProjectFileCaption(form1, path);
    form1.Open_Project2();
}

void ConnectDialogMenus(Form1 &form1)
{
    Form1 *main = &form1;
    QObject::connect(form1.mnuFileNewproject, &QAction::triggered, main, [main] { NewProject(*main); });
    QObject::connect(form1.mnuFileOpenproject, &QAction::triggered, main, [main] { OpenProject(*main); });
    for (QAction *addNew : {form1.mnuFileAddNew, form1.mnuPopupFileaddNew})
        QObject::connect(addNew, &QAction::triggered, main, &Form1::NewFileOpen);
    for (QAction *addOpen : {form1.mnuFileAddOpen, form1.mnuPopupFileaddOpen})
        QObject::connect(addOpen, &QAction::triggered, main, &Form1::Add_File);
    QObject::connect(form1.mnuPopupFiledel, &QAction::triggered, main, &Form1::Del_File);
    QObject::connect(form1.mnuCustom, &QAction::triggered, main, [main] { ShowModal<Form4>(*main); });
    QObject::connect(form1.mnuCustPrj, &QAction::triggered, main, [main] { ShowModal<Form10>(*main); });
    QObject::connect(form1.mnuVer, &QAction::triggered, main, [main] { ShowModal<Form11>(*main); });
}
