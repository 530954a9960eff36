#pragma once

#include "platform/X11Windows.h"
#include "windows/EditorWindows.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class Form1;
class QMdiArea;
class QMdiSubWindow;
class QWindow;

// Hosts the editors' X11 windows: in the editor pane as MDI sub-windows (each
// foreign window in a window container) or on the desktop. Gives captured
// editors the keyboard when their sub-window is activated or clicked, and our
// widgets when the user clicks them. A sub-window disappears when its editor
// destroys the window; closing the sub-window asks the editor to close.
class EditorHost : public QObject, public EditorWindows
{
    Q_OBJECT
public:
    explicit EditorHost(QMdiArea *pane, QObject *parent = nullptr);
    ~EditorHost() override;

    // Creates the host of form1's editor pane and hands it to form1.
    static EditorHost *Install(Form1 &form1);

    bool IsWindow(quintptr hWnd) const override;
    void TakeIntoPane(quintptr hWnd) override;
    void GiveBackToDesktop(quintptr hWnd) override;
    void RestoreAndRaise(quintptr hWnd) override;
    void Raise(quintptr hWnd) override;
    void RequestClose(quintptr hWnd) override;

    // A window on the desktop: restored, raised and moved to the screen's top-left.
    void RestoreAtScreenTopLeft(quintptr hWnd);

    // The editor just started: its windows are looked for from now on.
    void NoteStartedEditor(qint64 pid);
    // Waits until the started editor maps a window it may be captured by, or
    // until it has ended with all its processes; true when a window was found.
    bool WaitForEditorWindow(int timeoutMs);
    // Looks once for such a window; true when there is one.
    bool LookForEditorWindow();
    // The started editor, or a process of its session, is still running.
    bool EditorRunning() const;
    // The started editor's unowned top-level windows, in stacking order (as the
    // wait just found them, when it found any).
    QList<quintptr> EditorTopLevels();

    // Gives every window in the pane back to the desktop. Runs by itself when
    // the application is about to quit: our windows must not take the editors'
    // windows with them.
    void GiveAllBackToDesktop();

    // The sub-window holding hWnd, or null when it is not in the pane.
    QMdiSubWindow *SubWindowOf(quintptr hWnd) const;
    X11Windows &X11() { return x11_; }

signals:
    // The window sits in the pane, shown.
    void windowCaptured(quintptr hWnd);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Captured
    {
        QPointer<QMdiSubWindow> sub;
        quintptr frame = 0; // our X window the editor window sits in
    };

    void Forget(quintptr hWnd);
    void FocusEditor(quintptr hWnd);
    quintptr CapturedIn(const QObject *object) const;
    void OnClickedInside(quintptr frame);

    QPointer<QMdiArea> pane_;
    X11Windows x11_;
    EditorProcess editor_;
    QList<quintptr> foundByWait_;
    QHash<quintptr, Captured> captured_;
    bool editorHasFocus_ = false;
};
