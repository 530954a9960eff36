#pragma once

#include <QObject>
#include <QSize>

class Form1;
class QMouseEvent;
class QWidget;

// The main window's panes, splitters and window modes: the state that the
// layout keeps between passes and the events that drive it.
class Form1Layout : public QObject
{
    Q_OBJECT
public:
    explicit Form1Layout(Form1 &form);

    // Pane sizes wanted by the splitters and by "TW"/"MH". The panes show less
    // while the client area is too small for them.
    int filePaneWidth;
    int messagePaneHeight;
    // The client area as last read by RefWindow.
    QSize ClientRect;

    // Click on the View menu's "MDI" (1) or "SDI" (2).
    void OnViewWS(int index);
    // The windows of Form2 and Form3 start to report their resizes here.
    void WatchToolWindows();
    // The tree and the message text box sized to whatever holds them now.
    void FitDockedContents();
    // A maximized main window in SDI mode becomes a strip at the screen's top.
    void MaximizeToStrip();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FollowClientSize();
    bool SplitterMoved(QObject *splitter, QMouseEvent *event);

    Form1 &form1;
};
