#pragma once

#include <QElapsedTimer>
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

    // Reads "TW" and "MH" (entering MDI mode), fitted to the client area.
    void ReadPaneSizes();
    // Writes "TW" and "MH" at shutdown, fitted to the client area the panes were
    // last laid out in. A run that never showed the panes leaves the stored
    // sizes as they are.
    void SavePaneSizes();
    // RefWindow laid the panes out in this client area under this cool bar.
    void NotePaneClient(QSize client, int coolBarHeight);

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
    void PlaceStrip();
    void PlaceStripAgainWhileSettling();
    bool StripWanted() const;

    QSize FittedPaneSizes() const;

    Form1 &form1;
    // Whether this run has pane sizes of its own: read, or set by a splitter.
    bool paneSizesKnown = false;
    // The client area and cool bar height of the last MDI layout; empty until then.
    QSize paneClient;
    int paneCoolBarHeight = 0;
    // Since a maximize became the strip: the window manager restores the
    // window's frame after that, and the strip is placed again as it does.
    QElapsedTimer stripPlaced;
};
