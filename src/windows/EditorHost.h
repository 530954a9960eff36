#pragma once

#include "platform/X11Windows.h"
#include "windows/EditorWindows.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class Form1;
class QIcon;
class QMdiArea;
class QMdiSubWindow;
class QWindow;

// Hosts the editors' X11 windows: in the editor pane as MDI sub-windows (each
// foreign window in a native widget of its own) or on the desktop. A window
// taken for the first time fills the pane, and keeps filling it as the pane
// changes size; one that comes back from the desktop returns to its place in
// the pane. Sub-windows are kept within the pane. Until the user sizes its
// sub-window, the sub-window follows the editor's own size requests. The
// sub-window shows the editor's title and icon. Gives captured editors the
// keyboard when their sub-window is activated or clicked, and our widgets when
// the user clicks them; keeps the editors' dialogs above the main window. A
// sub-window disappears when its editor destroys or withdraws the window;
// closing the sub-window asks the editor to close.
//
// The work is spread over files by role (the X11 questions go to X11Windows):
//   EditorHost.cpp          signals and events, the editor start, titles and
//                           icons, raising and arranging the sub-windows
//   EditorHostTake.cpp      the sub-window's life with its window: take, hold,
//                           give-back, a late window manager's moves undone
//   EditorHostFocus.cpp     the keyboard between the editors and our widgets,
//                           the editors' dialogs
//   EditorHostGeometry.cpp  a held window's size requests, and its position told to it
class EditorHost : public QObject, public EditorWindows
{
    Q_OBJECT
public:
    explicit EditorHost(QMdiArea *pane, QObject *parent = nullptr);
    ~EditorHost() override;

    // Creates the host of form1's editor pane and hands it to form1.
    static EditorHost *Install(Form1 &form1);

    bool IsWindow(quintptr hWnd) const;
    bool IsEditorWindow(const clsFileHead &file) const override;
    void TakeIntoPane(quintptr hWnd) override;
    void GiveBackToDesktop(quintptr hWnd) override;
    void RestoreAndRaise(quintptr hWnd) override;
    void Raise(quintptr hWnd) override;
    void RequestClose(quintptr hWnd) override;

    // A window on the desktop: restored, raised and moved to the screen's
    // top-left, or just below the main window where it would cover it there.
    // Its end is watched for from then on.
    void PlaceOnDesktop(quintptr hWnd);
    // Raises the window and gives it the keyboard, in the pane or on the desktop.
    void Activate(quintptr hWnd);

    // The name of the file a window edits, for its caption.
    std::function<QString(quintptr)> fileNameOf;
    // The caption of the window: its own title, naming the file.
    QString Caption(quintptr hWnd) const;
    // Of the given windows, the active one: in the pane the active sub-window's,
    // on the desktop the one highest in the stacking order.
    quintptr ActiveOf(const QList<quintptr> &windows) const;
    void CascadeSubWindows();
    void TileSubWindows();

    // The editor just started: its windows are looked for from now on.
    void NoteStartedEditor(qint64 pid);
    // The sub-window the started editor's window is to go in is shown at once,
    // empty, under the name of its file: the user sees the open begin, and the
    // window goes in without our windows asking the server anything while it
    // is busy with the editor's map.
    void ShowSubWindowFor(const QString &fileName);
    // The start is over: a sub-window shown for a window that did not come goes.
    void EndEditorStart();
    // Waits until the started editor maps a window it may be captured by, or
    // until it has ended with all its processes; true when a window was found.
    bool WaitForEditorWindow(int timeoutMs);
    // Looks once for such a window; true when there is one.
    bool LookForEditorWindow();
    // The started editor, or a process of its session, is still running.
    bool EditorRunning() const;
    const EditorProcess &StartedEditor() const { return editor_; }
    // The started editor's unowned top-level windows, in stacking order (as the
    // wait just found them, when it found any).
    QList<quintptr> EditorTopLevels();

    // Gives every window in the pane back to the desktop. Runs by itself when
    // the application is about to quit: our windows must not take the editors'
    // windows with them.
    void GiveAllBackToDesktop();

    // A one-instance editor hands a file to a window it has already opened and
    // ends: of the given windows, the one whose title comes to name fileName
    // within timeoutMs, or 0.
    quintptr WaitForWindowNaming(const QString &fileName, const QList<quintptr> &windows, int timeoutMs);
    // The window holds files besides its own: its caption is the editor's own
    // title, which names the file it shows.
    void NoteSharedWindow(quintptr hWnd);

    // The sub-window holding hWnd, or null when it is not in the pane.
    QMdiSubWindow *SubWindowOf(quintptr hWnd) const;
    X11Windows &X11() { return x11_; }

signals:
    // The window sits in the pane, shown.
    void windowCaptured(quintptr hWnd);
    // The window has ended, or its editor withdrew it from the pane: it is no
    // file's window any more.
    void windowEnded(quintptr hWnd);
    // A close request was not sent: the editor runs a program on a terminal,
    // which would end unsaved. Its window is on the desktop, open.
    void keptOpen(quintptr hWnd);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where a window's sub-window was when the window left for the desktop.
    struct PanePlace
    {
        bool fills = true;
        QRect geometry;
    };

    struct Captured
    {
        QPointer<QMdiSubWindow> sub;
        quintptr frame = 0;    // our X window the editor window sits in
        QPoint confirmedAt;    // root position last told to the editor
        QElapsedTimer taken;   // since the window came into the pane
        // The window manager kept the window in its frame when it let go, and
        // takes it once more when it sees it left (weston's does).
        bool managerTakesLate = false;
    };

    // The take and the hold (EditorHostTake.cpp).
    QMdiSubWindow *NewSubWindow();
    void PrepareSubWindow();
    void ShowSubWindow(QMdiSubWindow *sub, const PanePlace &place);
    // Puts the window into its sub-window, shown, and starts looking after it.
    void Hold(quintptr hWnd, QMdiSubWindow *sub, const PanePlace &place, InputModel input);
    void Forget(quintptr hWnd);
    void RemoveSubWindow(QMdiSubWindow *sub);
    void OnDestroyed(quintptr hWnd);
    void OnUnmapped(quintptr hWnd);
    void OnReparented(quintptr hWnd, quintptr parent);
    static bool Settling(const Captured &held);
    static QRect ScreenGeometry(const Captured &held);
    void PutBack(quintptr hWnd);
    void CheckPutBackWindows();
    void WaitForLateManager(quintptr hWnd);

    // The keyboard and the editors' dialogs (EditorHostFocus.cpp).
    // With its input model when it is known and the window mapped.
    void FocusEditor(quintptr hWnd, std::optional<InputModel> input = std::nullopt);
    void OnClickedInside(quintptr frame);
    void TakeKeyboardFromEditors(quintptr ownWindow);
    void OnMainWindowFocused();
    void OnTransientAppeared(quintptr dialog, quintptr owner);

    // Size and place (EditorHostGeometry.cpp).
    void OnConfigureRequested(quintptr hWnd, QSize size);
    // Sizes the sub-window so that the editor window gets windowSize.
    void SizeSubWindowFor(QMdiSubWindow *sub, QSize windowSize);
    QSize PaneRoomFor(const QMdiSubWindow *sub) const;
    // Tells the editor its window's geometry, as a window manager tells a client.
    void ConfirmGeometry(quintptr hWnd);
    void ScheduleGeometryConfirmation();
    void ScheduleGeometryConfirmationFor(const QObject *watched);
    void ConfirmMovedWindows();
    void FollowPaneSize(QSize oldSize);
    bool FillsPane(const QMdiSubWindow *sub) const;
    void KeepInPane(QMdiSubWindow *sub);

    quintptr CapturedIn(const QObject *object) const;
    void ShowTitle(quintptr hWnd);
    void ShowIcon(quintptr hWnd);
    QString CaptionOf(quintptr hWnd, const QString &title) const;
    QIcon IconOf(quintptr hWnd, const QList<QImage> &images) const;

    QPointer<QMdiArea> pane_;
    QPointer<QMdiSubWindow> spare_; // made ready for the next window, maybe shown
    X11Windows x11_;
    EditorProcess editor_;
    QList<quintptr> foundByWait_;
    QHash<quintptr, Captured> captured_;
    QHash<quintptr, PanePlace> places_; // windows that have been in the pane
    QSet<quintptr> sizedByUser_; // windows whose sub-window the user has sized
    QSet<quintptr> unsettled_;   // windows put back, to be looked at again
    QSet<quintptr> shared_;      // windows a one-instance editor put other files in
    QTimer settleCheck_;
    QTimer lateConfirmation_;
    bool sizingSubWindow_ = false;
    quintptr holding_ = 0; // the window whose sub-window is being shown
    bool confirmationScheduled_ = false;
    bool editorHasFocus_ = false;
    QElapsedTimer handedBack_; // since the main window's keyboard went back to the editor
    int quickTakeBacks_ = 0;   // times in a row the manager took it back at once
};
