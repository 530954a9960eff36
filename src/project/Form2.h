#pragma once

#include <QWidget>

struct AppContext;
class QTreeWidget;

// The file list window: the tree of source and other files. In MDI mode its tree
// is docked into the main window's file list pane.
class Form2 : public QWidget
{
    Q_OBJECT
public:
    explicit Form2(AppContext &ctx, QWidget *parent = nullptr);

    AppContext &ctx;
    QTreeWidget *TreeView1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};
