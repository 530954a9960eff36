// Adding files to the open project and releasing them from it.
#include "app/AppContext.h"
#include "platform/FilePicker.h"
#include "platform/MessageBoxService.h"
#include "project/Form2.h"
#include "project/Form8.h"
#include "windows/Form1.h"

namespace {

// "ソースファイル(*.c;*.h)|*.c;*.h|すべてのファイル(*.*)|*.*" for the list "c,h".
// The extensions are used as they stand, blanks included.
QString SourceFileFilter(const QString &sourceExtensions)
{
    QStringList patterns;
    // Splitting an empty string still yields one empty extension, which would add a bare "*."
    // pattern, so an empty setting is kept out of the loop.
    if (!sourceExtensions.isEmpty()) {
        for (const QString &extension : sourceExtensions.split(u','))
            patterns.append(QStringLiteral("*.") + extension);
    }
    const QString patternList = patterns.join(u';');
    return QStringLiteral("ソースファイル(") + patternList + QStringLiteral(")|") + patternList
           + QStringLiteral("|すべてのファイル(*.*)|*.*");
}

} // namespace

void Form1::Add_File()
{
    const QString sources =
        ctx.ini.GetIniString(QStringLiteral("MAIN"), QStringLiteral("SOURCE"), QString(), ctx.LangFile);
    const QString path = ctx.picker->FileGet(SourceFileFilter(sources), QStringLiteral("OPEN"),
                                             ctx.ProjectDir, this);
    if (!path.isEmpty())
        Add_File_List(path, 1);
    activateWindow();
}

void Form1::NewFileOpen()
{
    Form8 dialog(ctx, this);
    dialog.exec();
    // The dialog hands its result back through ctx.NewFN, set just before it accepts, so an empty
    // value here means nothing was created.
    if (ctx.NewFN.isEmpty())
        return;
    const QString created = ctx.NewFN;
    // Emptied once copied: a value left behind would make the next cancelled dialog add this file
    // again.
    ctx.NewFN.clear();
    Add_File_List(created, 1);
}

void Form1::Del_File()
{
    const QString key = SelectedFileKey();
    if (key.isEmpty())
        return;
    const MsgResult answer = ctx.messages->Show(
        MsgIcon::Question, MsgButtons::YesNo, QString(),
        QStringLiteral("選択されたファイルをプロジェクトから解放します\r\nよろしいですか？"));
    if (answer != MsgResult::Yes)
        return;

    // The key's prefix picks the collection here and the matching count below, so the two stay in
    // step.
    const bool source = Form2::IsSourceKey(key);
    uC_FileHead &files = source ? ctx.SourceFiles : ctx.OtherFiles;
    // Closed while the file still names its window.
    const auto entry = files.Item(key);
    if (entry)
        CloseEditorWindow(*entry);
    if (entry && files.Remove(key))
        (source ? ctx.SourceCount : ctx.OtherCount) = static_cast<qint16>(files.Count());
    // The node goes even when the collection held no entry for the key. Saving comes last because
    // Save_Project writes the lists from the collections as they then stand.
    RemoveFileFromTree(key);
    Save_Project();
}
