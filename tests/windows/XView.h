#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QtGlobal>

typedef struct _XDisplay Display;

// The test's own look at the X server, as a user would see it.
class XView
{
public:
    // A look at the given X server, by default the test's own.
    explicit XView(const char *displayName = nullptr);
    ~XView();
    XView(const XView &) = delete;
    XView &operator=(const XView &) = delete;

    bool IsMapped(quintptr window) const;
    QPoint RootPosition(quintptr window) const;
    QPoint PointerPosition() const;
    // A window manager has taken the window: it carries WM_STATE NormalState.
    bool IsManaged(quintptr window) const;
    // True while a window manager holds a small probe window of ours in its frame.
    bool WindowManagerIsManaging() const;
    // A window manager has announced itself on the root (_NET_SUPPORTING_WM_CHECK).
    bool WindowManagerAnnounced() const;
    // The name the announced window manager gives itself (_NET_WM_NAME), or "".
    QString WindowManagerName() const;
    // The window by which the manager announced itself, or 0.
    quintptr WindowManagerCheck() const;
    // Whether a program may give the keyboard to a window of its own. A
    // compositor's window manager for XWayland takes the focus back from every
    // window it has not activated, and a headless compositor activates none.
    bool ClientsMayTakeTheKeyboard() const;
    // A small top-level window of the test's own, and its end.
    quintptr CreateWindow() const;
    void DestroyWindow(quintptr window) const;
    // Asks the window manager to maximize a top-level window, as its maximize
    // button does (_NET_WM_STATE).
    void AskToMaximize(quintptr window) const;
    // Sends a key press to whichever window has the keyboard focus.
    void PressKeyOnFocus(const char *keysym) const;
    // Viewable override-redirect children of the root (popups, menus, tooltips).
    QList<QRect> PopupRects() const;

    // Input through the X server's own input path (XTEST), as a user's hands
    // give it: grabs, focus and the window under the pointer all take part.
    // False when the test was built without XTEST or the server lacks it.
    bool CanFakeInput() const;
    void MovePointer(QPoint rootPos) const;
    // Moves the pointer to rootPos, or a pixel beside it every other time:
    // for a wait that moves the pointer on until a move has arrived.
    void NudgePointer(QPoint rootPos) const;
    void PressButton(unsigned int button = 1) const;
    void ReleaseButton(unsigned int button = 1) const;
    void Click(QPoint rootPos, unsigned int button = 1) const;
    // A key, with Control held when withControl is set.
    void TypeKey(const char *keysym, bool withControl = false) const;
    // Printable ASCII text and line ends, key by key.
    void TypeText(const QString &text) const;

private:
    QByteArray Property(quintptr window, unsigned long property, unsigned long type, int wantedFormat) const;
    QList<long> Property32(quintptr window, unsigned long property, unsigned long type) const;

    Display *display_;
    mutable unsigned long probe_ = 0;
    mutable int nudges_ = 0;
};

// A window manager that takes the keyboard back to `owner` whenever `window`
// gets it, as a compositor's manager for XWayland does for windows it did not
// activate itself. It answers while the event loop runs.
class InsistingManager
{
public:
    InsistingManager(quintptr window, quintptr owner);
    ~InsistingManager();
    InsistingManager(const InsistingManager &) = delete;
    InsistingManager &operator=(const InsistingManager &) = delete;

    int TakenBack() const { return takenBack_; }

private:
    void Answer();

    Display *display_;
    quintptr window_;
    quintptr owner_;
    int takenBack_ = 0;
    QTimer poll_;
};

// A window manager's frame (override-redirect, so that a session's own manager
// leaves it alone) holding a client marked managed in WM_STATE. Asked to let
// the client go (the conventions' synthetic UnmapNotify), it marks the client
// withdrawn and, when takesOutAfterMs is not negative, puts it on the root that
// much later, as mutter does; otherwise it leaves it in the frame, as weston's
// manager does. It answers while the event loop runs. Given a name, it
// announces itself on the root by that name while it lives.
// Made with FramesMapRequests it is the session's manager instead, in a session
// without one (IsManaging() tells): the window asked to be mapped goes into a
// new frame, which is mapped, while the window itself stays unmapped, as mutter
// leaves it until its next paint. With takesAgainAfterMs not negative, it takes
// the window it let go out of wherever it went, onto the root, that much
// later, as mutter on a busy machine has been seen to do.
class FramingManager
{
public:
    struct FramesMapRequests {};

    explicit FramingManager(int takesOutAfterMs, const char *announcedName = nullptr);
    FramingManager(int takesOutAfterMs, FramesMapRequests, int takesAgainAfterMs = -1);
    ~FramingManager();
    FramingManager(const FramingManager &) = delete;
    FramingManager &operator=(const FramingManager &) = delete;

    bool IsManaging() const { return managing_; }
    quintptr Frame() const { return frame_; }
    quintptr Client() const { return client_; }
    bool TookAgain() const { return tookAgain_; }

private:
    void Answer();
    void AnswerAsTheEventLoopRuns();
    void Announce(const char *name);
    void MakeFrame();
    void Frame(unsigned long window);
    void PutClientOnTheRoot();

    Display *display_;
    int takesOutAfterMs_;
    int takesAgainAfterMs_ = -1;
    bool tookAgain_ = false;
    bool managing_ = false;
    unsigned long frame_ = 0;
    unsigned long client_ = 0;
    unsigned long check_ = 0;
    // The check window of the session's own manager, given back at the end.
    unsigned long sessionCheck_ = 0;
    QTimer poll_;
};
