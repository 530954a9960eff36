/*
 * Shows the project's files as a tree and opens the selected one. Each node carries its key as
 * item data: groups have two-character keys and files longer ones, so the length tells them apart
 * and the first two characters lead back to the group. Double-click, Enter and the main window's
 * request all reach File_View, which finds the entry in its group's collection and passes it to
 * OpenEntry. Editors and the popup come from Form1, so those steps are skipped until a main window
 * is set.
 */
#include "project/Form2.h"

#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "platform/DesktopServices.h"
#include "platform/FileIcons.h"
#include "windows/Form1.h"
#include "windows/WindowPos.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

namespace {

constexpr int OpenImage = 1;
constexpr int CloseImage = 2;
// The length of "_c" and "_o". "_cmain.c" has 8 characters and is a file; a key of 2 or fewer is a
// group or no node.
constexpr int GroupKeyLength = 2;

// A null item gives an empty key, which fails the length tests, so callers can pass currentItem()
// unchecked.
QString NodeKey(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Form2::KeyRole).toString() : QString();
}

QString NoProgramText(const QString &fileName)
{
    return QStringLiteral("%1 を開くプログラムがありません。右クリックの「エディターで開く」で開けます。\r\n")
        .arg(fileName);
}

} // namespace

Form2::Form2(AppContext &context, QWidget *parent)
    : QWidget(parent, Qt::Tool), ctx(context)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("ファイルリスト"));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setIconSize(QSize(16, 16));
    // Mouse events arrive at the viewport and key events at the tree itself, so both are filtered.
    // The pointer is kept so that eventFilter can compare it without calling into the tree.
    treeViewport_ = TreeView1->viewport();
    treeViewport_->installEventFilter(this);
    TreeView1->installEventFilter(this);

    // Filled before the first AddNode, which looks its picture up here. The order fixes the
    // numbers: open is 1, closed is 2.
    ImageList1 = {style()->standardIcon(QStyle::SP_DirOpenIcon), style()->standardIcon(QStyle::SP_DirClosedIcon)};
    for (const auto &[key, text] : {std::pair{QStringLiteral("_c"), QStringLiteral("ソースファイル")},
                                    std::pair{QStringLiteral("_o"), QStringLiteral("その他のファイル")}}) {
        QTreeWidgetItem *group = AddNode(nullptr, key, text, OpenImage);
        group->setExpanded(true);
    }
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        item->setIcon(0, ImageList1.at(OpenImage - 1));
    });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        item->setIcon(0, ImageList1.at(CloseImage - 1));
    });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &Form2::File_View);
    if (auto *form1 = qobject_cast<Form1 *>(parent))
        SetMainWindow(form1);
    // The file list pane's design size (3015 x 5055 twips) until a saved placement says otherwise.
    resize(201, 337);
    LoadWindowPos(ctx, this, ctx.SysIniPath, QStringLiteral("WINDOW_LIST"));
}

void Form2::SetMainWindow(Form1 *form1)
{
    form1_ = form1;
    // The current node is read when the request arrives; on a group or an empty selection OpenNode
    // does nothing.
    connect(form1, &Form1::openInEditorRequested, this,
            [this] { OpenNode(NodeKey(TreeView1->currentItem()), true); });
}

// The image number counts from 1, hence the step down to the list index. A null parent makes a
// top-level group, and the tree owns the item either way.
QTreeWidgetItem *Form2::AddNode(QTreeWidgetItem *parent, const QString &key, const QString &text, int image)
{
    auto *item = new QTreeWidgetItem({text});
    item->setData(0, KeyRole, key);
    item->setData(0, ImageRole, image);
    item->setIcon(0, ImageList1.at(image - 1));
    if (parent)
        parent->addChild(item);
    else
        TreeView1->addTopLevelItem(item);
    return item;
}

// "_cmain.c" goes under "_c"; a key whose prefix matches no group adds neither picture nor node.
// The picture is appended first, so the list's new size is its number: the first file gets 3,
// after the two group pictures.
void Form2::Add_Tree(const clsFileHead &dmy)
{
    QTreeWidgetItem *group = Group(dmy.Key.left(GroupKeyLength));
    if (!group)
        return;
    ImageList1.append(FileIcons::Associated(dmy.FullPath));
    AddNode(group, dmy.Key, dmy.FileName, ImageList1.size());
}

QTreeWidgetItem *Form2::Group(const QString &key) const
{
    for (int g = 0; g < TreeView1->topLevelItemCount(); ++g)
        if (NodeKey(TreeView1->topLevelItem(g)).compare(key, Qt::CaseInsensitive) == 0)
            return TreeView1->topLevelItem(g);
    return nullptr;
}

// A key no longer than a group key returns the group itself, so callers that mean files must check
// the length as well.
QTreeWidgetItem *Form2::Node(const QString &key) const
{
    QTreeWidgetItem *group = Group(key.left(GroupKeyLength));
    if (!group || key.size() <= GroupKeyLength)
        return group;
    for (int i = 0; i < group->childCount(); ++i)
        if (NodeKey(group->child(i)).compare(key, Qt::CaseInsensitive) == 0)
            return group->child(i);
    return nullptr;
}

void Form2::File_View()
{
    const QTreeWidgetItem *selected = TreeView1->currentItem();
    const QString key = NodeKey(selected);
    if (key.size() <= GroupKeyLength)
        return;
    // The group comes from the parent node, and its last character, "c" or "o", becomes the open
    // kind. That is set only after the entry is found, so a failed lookup leaves the previous kind
    // standing.
    const QString groupKey = NodeKey(selected->parent());
    const uC_FileHead &files = groupKey == u"_c" ? ctx.SourceFiles : ctx.OtherFiles;
    const auto entry = files.Item(key);
    if (!entry)
        return;
    ctx.OpenKind = groupKey.right(1);
    OpenEntry(*entry);
}

bool Form2::OpenNode(const QString &key, bool inEditor)
{
    QTreeWidgetItem *node = Node(key);
    if (!node || key.size() <= GroupKeyLength)
        return false;
    // File_View works on the current node, so the node is made current first. EditorOnly is set
    // just for this call; left on, it would send later double-clicks on other files to the editor
    // too.
    TreeView1->setCurrentItem(node);
    ctx.EditorOnly = inEditor;
    File_View();
    ctx.EditorOnly = false;
    return true;
}

// A source file, and any file opened in the editor, ends with its window restored
// and raised; a file that went to its associated program has no window of ours.
void Form2::OpenEntry(clsFileHead &entry)
{
    // Tested twice: a live window skips the opening and is only raised, and after an opening the
    // second test finds out whether the entry now has a window. It also requires form1_, which
    // makes the call at the end valid.
    auto isLive = [this](const clsFileHead &file) { return form1_ && form1_->IsEditorWindow(file); };
    if (!isLive(entry)) {
        ctx.OpenKey = entry.Key;
        if (ctx.OpenKind != u"o" || ctx.EditorOnly) {
            if (form1_)
                form1_->Open_Editor(entry.FullPath);
        } else if (ctx.desktop) {
            // The callback holds the context by reference and the name by copy, so it depends
            // neither on this window nor on the entry still existing when it runs.
            AppContext &context = ctx;
            ctx.desktop->OpenAssociated(entry.FullPath, [&context, name = entry.FileName] {
                PutMessage(context, NoProgramText(name));
            });
        }
    }
    if (!isLive(entry))
        return;
    form1_->RaiseEditorWindow(entry, ctx.OpenKind != u"o");
}

QString Form2::SelectedFileKey() const
{
    const QList<QTreeWidgetItem *> selected = TreeView1->selectedItems();
    const QString key = selected.isEmpty() ? QString() : NodeKey(selected.constFirst());
    return key.size() > GroupKeyLength ? key : QString();
}

bool Form2::IsSourceKey(const QString &key)
{
    return key.startsWith(QStringLiteral("_c"), Qt::CaseInsensitive);
}

void Form2::RemoveNode(const QString &key)
{
    // Without the length check Node could return a group, and deleting that would take all its
    // file nodes along. Deleting null, for an unknown key, does nothing.
    if (key.size() > GroupKeyLength)
        delete Node(key);
}

bool Form2::FileNodeSelected() const
{
    return NodeKey(TreeView1->currentItem()).size() > GroupKeyLength;
}

void Form2::ShowPopupForSelection(const QPoint &globalPos)
{
    // The popup follows the selected node, not the one under the pointer.
    if (form1_ && FileNodeSelected())
        form1_->ShowFilePopup(globalPos);
}

// The keyboard's double-click and right-click on the selected file node: Enter
// opens it, Shift+F10 and the Menu key show its popup beside it.
bool Form2::TreeKeyPressed(const QKeyEvent &key)
{
    if (!FileNodeSelected())
        return false;
    // Enter on the numeric keypad carries the keypad modifier, which is masked out so that it
    // counts as a plain Enter.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        File_View();
        return true;
    }
    if ((key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
        || (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        // The item's rectangle is in viewport coordinates, so the viewport has to do the mapping
        // to the screen.
        const QRect node = TreeView1->visualItemRect(TreeView1->currentItem());
        ShowPopupForSelection(treeViewport_->mapToGlobal(node.bottomLeft()));
        return true;
    }
    return false;
}

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    // The tree may be part way through its destruction (the main window going):
    // only a real right-button release or key press reaches it.
    if (event->type() == QEvent::MouseButtonRelease && watched == treeViewport_
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        ShowPopupForSelection(QCursor::pos());
    // A handled key ends here, so the tree does not act on it as well; a right-button release
    // still goes on to the tree.
    if (event->type() == QEvent::KeyPress && watched == TreeView1
        && TreeKeyPressed(*static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void Form2::closeEvent(QCloseEvent *event)
{
    // The file list goes only when the program ends; every attempt keeps its place.
    SaveWindowPos(ctx, this, ctx.SysIniPath, QStringLiteral("WINDOW_LIST"));
    if (!ctx.AppClosing)
        event->ignore();
}
