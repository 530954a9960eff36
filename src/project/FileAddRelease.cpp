// Adding files to the open project and releasing them from it.
#include "app/AppContext.h"
#include "platform/FilePicker.h"
#include "platform/MessageBoxService.h"
#include "project/Form2.h"
#include "project/Form8.h"
#include "windows/EditorWindows.h"
#include "windows/Form1.h"

#include <QTreeWidget>

namespace {

// "ソースファイル(*.c;*.h)|*.c;*.h|すべてのファイル(*.*)|*.*" for the list "c,h".
// The extensions are used as they stand, blanks included.
QString SourceFileFilter(const QString &sourceExtensions)
{
    QStringList patterns;
    if (!sourceExtensions.isEmpty()) {
        for (const QString &extension : sourceExtensions.split(u','))
            patterns.append(QStringLiteral("*.") + extension);
    }
    const QString patternList = patterns.join(u';');
    return QStringLiteral("ソースファイル(") + patternList + QStringLiteral(")|") + patternList
           + QStringLiteral("|すべてのファイル(*.*)|*.*");
}

QString NodeKey(const QTreeWidgetItem *node)
{
    return node ? node->data(0, Form2::KeyRole).toString() : QString();
}

QTreeWidgetItem *SelectedNode(const QTreeWidget *tree)
{
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

} // namespace

void Form1::Add_File()
{
    const QString sources =
        ctx.ini.GetIniString(QStringLiteral("MAIN"), QStringLiteral("SOURCE"), QString(), ctx.LangFile);
    const QString path = ctx.picker->FileGet(SourceFileFilter(sources), QStringLiteral("OPEN"),
                                             QString(), this);
    if (!path.isEmpty())
        Add_File_List(path, 1);
    activateWindow();
}

void Form1::NewFileOpen()
{
    Form8 dialog(ctx, this);
    dialog.exec();
    if (ctx.NewFN.isEmpty())
        return;
    const QString created = ctx.NewFN;
    ctx.NewFN.clear();
    Add_File_List(created, 1);
}

void Form1::Del_File()
{
    if (!form2)
        return;
    QTreeWidgetItem *node = SelectedNode(form2->TreeView1);
    const QString key = NodeKey(node);
    if (key.size() <= 2)
        return;
    const MsgResult answer = ctx.messages->Show(
        MsgIcon::Question, MsgButtons::YesNo, QString(),
        QStringLiteral("選択されたファイルをプロジェクトから解放します\r\nよろしいですか？"));
    if (answer != MsgResult::Yes)
        return;

    const bool source = NodeKey(node->parent()) == QStringLiteral("_c");
    uC_FileHead &files = source ? ctx.SourceFiles : ctx.OtherFiles;
    const auto entry = files.Item(key);
    const quintptr hWnd = entry ? entry->hWnd : 0;
    if (entry && files.Remove(key))
        (source ? ctx.SourceCount : ctx.OtherCount) = static_cast<qint16>(files.Count());
    if (hWnd != 0 && editorWindows && editorWindows->IsWindow(hWnd))
        editorWindows->RequestClose(hWnd);
    delete node;
    Save_Project();
}
