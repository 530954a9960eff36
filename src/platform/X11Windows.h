#pragma once

#include "platform/EditorProcess.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>

#include <functional>
#include <optional>

class QSocketNotifier;
struct LookRequest;
struct xcb_connection_t;
class QTimer;
typedef struct _XDisplay Display;
union _XEvent;
struct xcb_configure_notify_event_t;
struct xcb_reparent_notify_event_t;


// A client's input model (ICCCM): its input hint, and whether it lists WM_TAKE_FOCUS.
struct InputModel
{
    bool acceptsFocus = true;
    bool takesFocus = false;
};

// What taking a window needs to know of it, read in one round trip.
struct WindowLook
{
    QSize size; // invalid: the window is gone
    QString title;
    QList<QImage> icons;
    InputModel input;
};

// Window services Qt lacks: finding another process's top-level windows,
// reparenting them to the root, focus, close requests and notice of their end,
// title and icon. For windows held in our containers it also does what a
// window manager does for its clients: it answers their configure and map
// requests and tells them where they are on the screen. Events come to our own
// X connection; requests that need no answer, and questions asked together in
// one round trip, go over Qt's. Calls on foreign windows tolerate windows that
// are gone. Without an X11 display (another Qt platform) every query finds
// nothing.
//
// The work is spread over files by role:
//   X11Windows.cpp       our connection, its events, the watches of windows
//   X11EditorSearch.cpp  finding an editor's windows, at once or as they are mapped
//   X11WindowLook.cpp    a window's look and properties (title, icons, WM_STATE, owner)
//   X11Take.cpp          withdraw, put-in, give-back; a held window's requests answered
//   X11Focus.cpp         raise, activate, the keyboard, WM_PROTOCOLS messages
//   X11Geometry.cpp      parents, frames, positions, stacking
//   X11OwnPosition.cpp   our own top-levels' position as Qt believes it
//   X11Requests.h        the error scope for foreign windows, xcb requests on Qt's connection
//   X11Properties.h      xcb property readers
class X11Windows : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11Windows(QObject *parent = nullptr);
    ~X11Windows() override;

    bool IsAvailable() const { return display_ != nullptr; }
    quintptr Root() const;

    // --- Finding an editor's windows (X11EditorSearch.cpp)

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
    // What the last wait for a window saw of the windows it found is news only
    // until the open that waited is over.
    void ForgetFoundWindows();

    // --- A window's look and properties (X11WindowLook.cpp)

    bool IsWindow(quintptr window) const;
    // The window is there and belongs to the editor: a closed window's id may
    // have gone to another client's window.
    bool IsWindowOf(quintptr window, const EditorProcess &editor) const;
    // The process id the window's client gives (_NET_WM_PID), 0 when it gives none.
    qint64 WindowPid(quintptr window) const;
    bool IsMapped(quintptr window) const;
    QSize WindowSize(quintptr window) const;
    QString WindowTitle(quintptr window) const;
    // The window's icons (_NET_WM_ICON), one image per size; empty when it has none.
    QList<QImage> WindowIcons(quintptr window) const;
    WindowLook LookAt(quintptr window) const;
    // The window's WM_TRANSIENT_FOR, 0 when it has none.
    quintptr TransientFor(quintptr window) const;
    void SetTransientFor(quintptr window, quintptr owner);

    // --- Frames and geometry (X11Geometry.cpp)

    QPoint RootPosition(quintptr window) const;
    // The outer geometry of the window's frame (the window itself without a manager).
    QRect FrameGeometry(quintptr window) const;
    // Of the given client windows, the one highest in the stacking order; 0 when none is mapped.
    quintptr Topmost(const QList<quintptr> &clients) const;
    // The window's parent, 0 when the window is gone.
    quintptr ParentOf(quintptr window) const;

    // --- The take and the give-back (X11Take.cpp)

    // A window that a window manager holds in its frame is withdrawn (unmapped,
    // with the synthetic UnmapNotify of the conventions); FinishWithdraw waits
    // until the manager has let go of it, and other work can be done meanwhile.
    // It tells whether the manager leaves a withdrawn window in its frame: such
    // a manager (weston's) takes the window once more when it sees it leave the
    // frame, and answers only when it has done its own work on the window's
    // map, 10 ms and more after the take could have put the window in. Once
    // seen, it is not waited for again: its late take is undone as it comes.
    // A manager seen to take withdrawn windows out of its frame (openbox's,
    // mutter's) is waited for until it has done so, whatever it says first:
    // mutter marks the window withdrawn and then puts it on the root, and a
    // window it finds mapped there, put in meanwhile, it takes as new.
    void StartWithdraw(quintptr window);
    bool FinishWithdraw(int timeoutMs = 1000);
    // Unmaps the window and puts it on the root at rootGeometry; Map shows it again.
    void MoveToRoot(quintptr window, const QRect &rootGeometry);
    // Puts the window into the container at its top-left, shown: on the take,
    // and after someone else (a late window manager) took it away. Gives the
    // window's parent afterwards, 0 when the window is gone. Split in two,
    // other work can be done while the server works; a valid size is given to
    // the window before it is shown.
    quintptr PutInto(quintptr window, quintptr container);
    void StartPutInto(quintptr window, quintptr container, QSize size = {});
    quintptr FinishPutInto();
    void Map(quintptr window);
    // A held window's size and its position in root coordinates, sent to it as
    // a window manager's synthetic ConfigureNotify: toolkits place popups by it.
    void ConfirmGeometry(quintptr window);
    // Configure and map requests of the container's children come to us
    // (configureRequested) instead of taking effect by themselves. Map requests
    // are granted at once.
    void RedirectChildRequests(quintptr container);
    // Grants a size request that nobody holds on to.
    void ResizeHeldWindow(quintptr window, QSize size);

    // --- Raising, focus and protocol messages (X11Focus.cpp)

    // Restores a top-level window from its minimized state and raises it; with
    // a position it also moves the window (its frame, under a manager) there.
    void RestoreAndRaise(quintptr window, std::optional<QPoint> position = {});
    void Raise(quintptr window);
    // Raises a top-level window (through the window manager when one holds
    // it) and gives it the keyboard.
    void Activate(quintptr window);
    // Activates the window once it is mapped.
    void ActivateWhenMapped(quintptr window);
    // Sends WM_DELETE_WINDOW once. False when the window is gone or does not
    // take part in that protocol.
    bool SendCloseRequest(quintptr window);
    void SetInputFocus(quintptr window);
    // Gives a client the keyboard by its input model (ICCCM): focus set on the
    // window unless its input hint refuses it, and WM_TAKE_FOCUS sent when it
    // lists that protocol, so that it hands the focus to its focused widget.
    // A window not mapped yet gets it once it is.
    void GiveFocus(quintptr window);
    // The same for a window known to be mapped whose input model is known.
    void GiveFocus(quintptr window, InputModel input);
    quintptr FocusedWindow() const;
    // False where giving a captured editor the keyboard would take it from the
    // whole session (mutter as a Wayland compositor): the keyboard then stays
    // with our main window, and keys reach an editor while the pointer is over it.
    bool EditorsMayHoldTheKeyboard();

    // --- Watching windows (X11Windows.cpp)

    // windowDestroyed is emitted when the window ends, titleChanged and
    // iconChanged when it changes them, windowUnmapped when it is unmapped.
    // Split in two, other work can be done while the server works.
    void StartWatch(quintptr window);
    void FinishWatch();
    void StopWatching(quintptr window);
    // focusArrived is reported whenever the window itself gets the focus.
    void WatchFocusOf(quintptr window);
    // transientAppeared is reported for every transient window that appears on
    // the screen: when it is mapped, or under a manager when taken into a frame.
    void WatchForTransients(bool on);
    // Clicks inside the window (and its descendants) are reported by
    // clickedInside before they reach the window's own clients.
    void InterceptClicks(quintptr window);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void windowDestroyed(quintptr window);
    void windowUnmapped(quintptr window);
    void windowReparented(quintptr window, quintptr parent);
    void titleChanged(quintptr window);
    void iconChanged(quintptr window);
    void clickedInside(quintptr window);
    // A window mapped on the root, or a client a manager took into a frame (the frame).
    void topLevelAppeared(quintptr window);
    void transientAppeared(quintptr window, quintptr owner);
    void focusArrived(quintptr window);
    // A held window asks for a size (invalid: it asked only to move or restack).
    void configureRequested(quintptr window, QSize size);
    // The manager has let go of the window being withdrawn (for the withdraw's own wait).
    void withdrawAnswered();

private:
    enum class MapAction { Focus, Activate };

    // Events and watches (X11Windows.cpp).
    void ProcessEvents();
    void ScheduleEventProcessing() const;
    void HandleEvent(const _XEvent &event);
    void NoteEnded(quintptr window);
    void SelectRootEvents();
    void OnRootChildMapped(quintptr window);
    void NoteFramed(quintptr client, quintptr frame);
    void SelectMapsOf(quintptr window);
    void OnClientMapped(quintptr window);
    void NoteTransient(quintptr window);

    // The search (X11EditorSearch.cpp).
    quintptr ClientWindowOf(quintptr window, int depth) const;
    // The window, or its topmost descendant within depth levels, that carries
    // WM_STATE; 0 when none does.
    quintptr ManagedWindowIn(quintptr window, int depth) const;
    // The client in a top-level window; isClient tells a client at the top level at once.
    quintptr ClientOf(quintptr topLevel, const std::function<bool(quintptr)> &isClient) const;
    bool CarriesPid(quintptr window) const;
    // The client windows of the viewable top-level windows, from the bottom of
    // the stacking order up.
    QList<quintptr> ViewableClients(const std::function<bool(quintptr)> &isClient) const;
    bool Qualifies(quintptr client, const EditorProcess &editor, WindowLook *look = nullptr);
    // The editor's window in a top-level window that was just mapped, if it is one.
    QList<quintptr> EditorWindowIn(quintptr topLevel, const EditorProcess &editor);
    quintptr QualifyingClient(const QList<quintptr> &clients, const EditorProcess &editor);
    void SelectRootMaps(bool on);
    void RecogniseManager();

    // Properties (X11WindowLook.cpp).
    LookRequest RequestLook(xcb_connection_t *connection, quint32 window) const;
    WindowLook ReadLook(xcb_connection_t *connection, const LookRequest &request) const;
    quint32 FirstValue(quintptr window, unsigned long atom, unsigned long type) const;
    bool HasProperty(quintptr window, unsigned long atom) const;
    // WM_STATE says Normal or Iconic: a window manager holds the window.
    bool IsManaged(quintptr window) const;

    // The take (X11Take.cpp).
    // A notice of the window being withdrawn: out of its frame, or its WM_STATE changed.
    void NoteWithdrawNotice(bool leftFrame);

    // Focus and protocols (X11Focus.cpp).
    bool OnceMapped(quintptr window, MapAction action);
    void OnMapped(quintptr window);
    bool ListsProtocol(quintptr window, unsigned long protocol) const;
    InputModel InputModelOf(quintptr window) const;
    void SendProtocolMessage(quintptr window, unsigned long protocol, unsigned long time);

    // Geometry (X11Geometry.cpp).
    quintptr TopLevelAncestor(quintptr window) const;

    // Our own position (X11OwnPosition.cpp).
    // Our own top-level windows: Qt takes a window manager's synthetic
    // ConfigureNotify for where the window is on the screen. A manager that
    // reports the position inside its frame instead (weston's XWayland manager
    // does) or moves its frame without a word leaves Qt's idea of our position
    // wrong, and with it every mapToGlobal. Such a report is corrected, and a
    // move of the frame is told to Qt as a manager should have told it.
    void CorrectOwnPositionReport(xcb_configure_notify_event_t *configure);
    void WatchOwnFrame(const xcb_reparent_notify_event_t *reparent);
    void ReportOwnPosition(quint32 window);
    // A manager may also ignore our own move of a top-level without a word
    // (weston's does), and Qt believes the window went where it was asked: once
    // the manager has had time to answer, the server's word is taken.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ReportMovedOwnPositions();
    QSet<quint32> movedOwnWindows_;
    QTimer *ownMoveCheck_ = nullptr;
    // Frames holding our top-level windows, and the window each holds.
    QHash<quint32, quint32> ownFrames_;
    bool rootMapsWanted_ = false;
    // The window being withdrawn, and the frame it is withdrawn from.
    quintptr withdrawing_ = 0;
    quintptr withdrawFrame_ = 0;
    bool withdrawAnswered_ = false;
    enum class ManagerWithdraw { Unknown, OutOfFrame, InFrame };
    ManagerWithdraw managerWithdraw_ = ManagerWithdraw::Unknown;
    bool managerRecognised_ = false;
    bool editorsMayHoldTheKeyboard_ = true;
    bool framedWindowsMayBeTakenUnshown_ = true;
    // Since the window being withdrawn was first seen marked withdrawn in its frame.
    QElapsedTimer withdrawnInFrame_;
    int pollsWithdrawnInFrame_ = 0;
    // The sequence number of the question that ends a put-in.
    std::optional<unsigned int> putIntoAnswer_;
    // The window being watched, and the sequence number of its selection.
    std::optional<std::pair<quintptr, unsigned int>> watchAnswer_;
    // Seen during the last wait for a window, until a withdraw uses it: the
    // client a window manager put into each frame.
    QHash<quintptr, quintptr> framedClients_;
    // Seen as the windows were found, until the open is over.
    QHash<quintptr, WindowLook> foundLooks_;
    bool transientsWanted_ = false;

    Display *display_ = nullptr;
    QSocketNotifier *notifier_ = nullptr;
    QSet<quintptr> watched_;
    // Watched windows seen to end. Not asked about again: the server may have
    // given the id to another client's window meanwhile. An id leaves the set
    // when a window with it is found or watched anew.
    QSet<quintptr> ended_;
    // Actions waiting for their window to be mapped.
    QHash<quintptr, MapAction> onMap_;
    unsigned long atomWmState_ = 0;
    unsigned long atomNetWmPid_ = 0;
    unsigned long atomWmProtocols_ = 0;
    unsigned long atomWmDeleteWindow_ = 0;
    unsigned long atomNetWmName_ = 0;
    unsigned long atomUtf8String_ = 0;
    unsigned long atomWmTakeFocus_ = 0;
    unsigned long atomNetWmIcon_ = 0;
    unsigned long atomNetActiveWindow_ = 0;
    unsigned long atomNetSupportingWmCheck_ = 0;
    mutable bool eventProcessingScheduled_ = false;
};

// Qt's own X connection: windows Qt reparented into ours join its save-set, so
// that they go back to the desktop should the program end without giving them
// back; Sync lets requests Qt made reach the server before ours.
namespace QtX11Connection {
void AddToSaveSet(quintptr window);
void Sync();
} // namespace QtX11Connection
