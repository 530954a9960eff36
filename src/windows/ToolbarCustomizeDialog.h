#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class QToolBar;

// Lets the user choose which buttons of a toolbar are shown and in what order.
// The toolbar itself is not touched; Arrangement() gives the result.
class ToolbarCustomizeDialog : public QDialog
{
    Q_OBJECT
public:
    ToolbarCustomizeDialog(const QToolBar *toolbar, QWidget *parent);

    // Keys of the buttons to show, in order.
    QStringList Arrangement() const;

private:
    void AddSelected();
    void RemoveSelected();
    void MoveSelected(int step);
    void UpdateButtons();

    QListWidget *available_;
    QListWidget *current_;
    QPushButton *add_;
    QPushButton *remove_;
    QPushButton *up_;
    QPushButton *down_;
};
