#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QSize>

#include <functional>

class QSocketNotifier;
typedef struct _XDisplay Display;
union _XEvent;

// The editor process whose windows are looked for. A forking editor's windows
// belong to a child that may outlive its parent; that child still shares the
// session of the started process (a detached start gives the editor a session of
// its own), so the session is noted while the started process is alive.
struct EditorProcess
{
    qint64 pid = 0;
    qint64 session = 0; // 0: unknown or shared with us, not used

    static EditorProcess Of(qint64 pid);
};

// Window services Qt lacks, on our own X connection: finding another process's
// top-level windows, reparenting them to the root, focus, close requests and
// notice of their end. Calls on foreign windows tolerate windows that are gone.
// Without an X11 display (another Qt platform) every query finds nothing.
class X11Windows : public QObject
{
    Q_OBJECT
public:
    explicit X11Windows(QObject *parent = nullptr);
    ~X11Windows() override;

    bool IsAvailable() const { return display_ != nullptr; }

    // The editor's mapped top-level client windows without WM_TRANSIENT_FOR,
    // override-redirect windows excluded, in stacking order from the bottom up
    // (without a window manager: the order in which they were first mapped).
    // Under a window manager the clients inside its frames are listed.
    QList<quintptr> EditorTopLevels(const EditorProcess &editor);

    // Waits until EditorTopLevels finds a window, timeoutMs has passed or
    // keepWaiting gives false (the editor has ended), and gives what it found.
    // Our windows keep painting meanwhile; user input waits until the wait ends.
    QList<quintptr> WaitForEditorWindow(const EditorProcess &editor, int timeoutMs,
                                        const std::function<bool()> &keepWaiting);

    bool IsWindow(quintptr window) const;
    QSize WindowSize(quintptr window) const;
    QString WindowTitle(quintptr window) const;
    // The window's parent, 0 when the window is gone.
    quintptr ParentOf(quintptr window) const;
    quintptr Root() const;

    // A window that a window manager holds in its frame is withdrawn (unmapped,
    // with the synthetic UnmapNotify of the conventions) and waited for until the
    // manager has let go of it.
    void Withdraw(quintptr window, int timeoutMs = 1000);
    // Unmaps the window and reparents it to the root at rootPos; Map shows it again.
    void MoveToRoot(quintptr window, QPoint rootPos);
    void Map(quintptr window);
    // Restores a top-level window from its minimized state and raises it;
    // moveToTopLeft also moves it to the screen's top-left corner.
    void RestoreAndRaise(quintptr window, bool moveToTopLeft = false);
    void Raise(quintptr window);
    // Sends WM_DELETE_WINDOW once. False when the window is gone or does not
    // take part in that protocol.
    bool SendCloseRequest(quintptr window);
    void SetInputFocus(quintptr window);
    quintptr FocusedWindow() const;

    // windowDestroyed is emitted when the window ends.
    void WatchForDestroy(quintptr window);
    void StopWatching(quintptr window);
    // Clicks inside the window (and its descendants) are reported by
    // clickedInside before they reach the window's own clients.
    void InterceptClicks(quintptr window);

signals:
    void windowDestroyed(quintptr window);
    void clickedInside(quintptr window);
    void windowMapped();

private:
    void ProcessEvents();
    void HandleEvent(const _XEvent &event);
    void ScheduleEventProcessing() const;
    quintptr ClientWindowOf(quintptr window, int depth) const;
    bool Qualifies(quintptr client, const EditorProcess &editor) const;
    qint64 WindowPid(quintptr window) const;
    bool HasProperty(quintptr window, unsigned long atom) const;
    // WM_STATE says Normal or Iconic: a window manager holds the window.
    bool IsManaged(quintptr window) const;
    void SelectRootMaps(bool on);

    Display *display_ = nullptr;
    QSocketNotifier *notifier_ = nullptr;
    QSet<quintptr> watched_;
    unsigned long atomWmState_ = 0;
    unsigned long atomNetWmPid_ = 0;
    unsigned long atomWmProtocols_ = 0;
    unsigned long atomWmDeleteWindow_ = 0;
    unsigned long atomNetWmName_ = 0;
    unsigned long atomUtf8String_ = 0;
    mutable bool eventProcessingScheduled_ = false;
};

// Qt's own X connection: windows Qt reparented into ours join its save-set, so
// that they go back to the desktop should the program end without giving them
// back; Sync lets requests Qt made reach the server before ours.
namespace QtX11Connection {
void AddToSaveSet(quintptr window);
void Sync();
} // namespace QtX11Connection
