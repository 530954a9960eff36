#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

struct AppContext;
struct clsFileHead;
class Form1;
class QKeyEvent;
class QTreeWidget;
class QTreeWidgetItem;

// The file list window: the tree of source and other files. In MDI mode its tree
// is docked into the main window's file list pane.
class Form2 : public QWidget
{
    Q_OBJECT
public:
    explicit Form2(AppContext &ctx, QWidget *parent = nullptr);

    // The main window gives the popup menu and starts the editor; a Form1 parent
    // is taken as the main window.
    void SetMainWindow(Form1 *form1);

    // Adds the node of a file entry under its group (the first two characters of
    // its key), with the file's own icon appended to the image list.
    void Add_Tree(const clsFileHead &dmy);
    // Opens the file of the selected node: in the editor (a source file, or any
    // file while EditorOnly is set), else with its associated program.
    void File_View();
    // Opens the file of the node with this key as a double-click on it does;
    // inEditor as "エディターで開く" does. False when there is no such file node.
    bool OpenNode(const QString &key, bool inEditor);

    // The node with this key (letter case ignored), or null.
    QTreeWidgetItem *Node(const QString &key) const;
    // The key of the selected file node; empty when a group or nothing is selected.
    QString SelectedFileKey() const;
    // Whether a file key lies in the source group.
    static bool IsSourceKey(const QString &key);
    void RemoveNode(const QString &key);

    AppContext &ctx;
    QTreeWidget *TreeView1 = nullptr;
    // Images of the tree, numbered from 1: "open", "close", then one per file
    // node ever added.
    QList<QIcon> ImageList1;

    // Item data: the node's key and the number of its image in ImageList1.
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int ImageRole = Qt::UserRole + 1;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *Group(const QString &key) const;
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, const QString &key, const QString &text, int image);
    bool FileNodeSelected() const;
    void ShowPopupForSelection(const QPoint &globalPos);
    bool TreeKeyPressed(const QKeyEvent &key);
    void OpenEntry(clsFileHead &entry);

    Form1 *form1_ = nullptr;
    QWidget *treeViewport_ = nullptr;
};
