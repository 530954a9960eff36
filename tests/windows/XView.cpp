/*
 * Lets tests look at and act on the X server over connections of their own, apart from the one the
 * tested program uses. XView reads window state, properties and the pointer and sends input, while
 * InsistingManager and FramingManager play window managers that a 1 ms timer drives from the event
 * loop. Xlib buffers requests, so methods end in XSync or XFlush where others must see the effect.
 * The managers therefore answer only while the test lets events run, and everything they created
 * on the server ends with their connection.
 */
#include "XView.h"

#include <QThread>

#include <cstring>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#ifdef QUANDELORY_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

// XOpenDisplay returns null when it can't connect; the destructor allows for that, while the
// queries below need an open display.
XView::XView(const char *displayName) : display_(XOpenDisplay(displayName)) {}

XView::~XView()
{
    if (display_)
        XCloseDisplay(display_);
}

bool XView::IsMapped(quintptr window) const
{
    XWindowAttributes a;
    // IsViewable asks for more than a mapped window: its ancestors must be mapped too, so a window
    // inside a hidden frame counts as not mapped.
    return XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

QPoint XView::RootPosition(quintptr window) const
{
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's own corner gives root coordinates even when a manager has put it in
    // a frame; its x and y attributes would then be relative to that frame.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
}

QPoint XView::PointerPosition() const
{
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &windowX, &windowY, &buttons);
    return {x, y};
}

bool XView::IsManaged(quintptr window) const
{
    // WM_STATE is written by the window manager. No property means the window was never managed,
    // and an iconified or withdrawn one holds another state, so all of these give false.
    const Atom wmState = XInternAtom(display_, "WM_STATE", False);
    const QList<long> state = Property32(window, wmState, wmState);
    return !state.isEmpty() && state.first() == NormalState;
}

bool XView::WindowManagerIsManaging() const
{
    // The probe is made once and kept for later calls. A manager frames it some time after the map
    // request, so the first call can still say false and callers have to ask again.
    if (!probe_) {
        probe_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display_, probe_);
    }
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, probe_, &root, &parent, &children, &count);
    if (children)
        XFree(children);
    // A framing manager has moved the probe into a window of its own, so its parent is no longer
    // the root. A manager that adds no frames isn't noticed this way.
    return parent != root;
}

// The values of a property in 32-bit units (as Xlib hands them, in longs), or its bytes.
QList<long> XView::Property32(quintptr window, unsigned long property, unsigned long type) const
{
    // A long has 8 bytes on 64-bit systems although the server sends 4, so the count is taken from
    // sizeof(long): two values arrive as 16 bytes and give two entries.
    const QByteArray bytes = Property(window, property, type, 32);
    return QList<long>(reinterpret_cast<const long *>(bytes.constData()),
                       reinterpret_cast<const long *>(bytes.constData()) + bytes.size() / qsizetype(sizeof(long)));
}

QByteArray XView::Property(quintptr window, unsigned long property, unsigned long type, int wantedFormat) const
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QByteArray value;
    // The length is in 32-bit units, so at most 4096 bytes of the property are read. A missing
    // property, another type or another format than the wanted one gives an empty value.
    if (XGetWindowProperty(display_, window, property, 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data)
            == Success
        && data && format == wantedFormat)
        value = QByteArray(reinterpret_cast<const char *>(data), int(count * (format == 32 ? sizeof(long) : format / 8)));
    if (data)
        XFree(data);
    return value;
}

quintptr XView::WindowManagerCheck() const
{
    // The root property names a window that belongs to the manager; value(0) turns a missing
    // property into 0, which the callers read as no manager announced.
    return quintptr(Property32(DefaultRootWindow(display_), XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False),
                               XA_WINDOW)
                        .value(0));
}

QString XView::WindowManagerName() const
{
    // The name stands on the check window, not on the root, hence the two steps.
    const quintptr check = WindowManagerCheck();
    if (check == 0)
        return {};
    return QString::fromUtf8(Property(check, XInternAtom(display_, "_NET_WM_NAME", False),
                                      XInternAtom(display_, "UTF8_STRING", False), 8));
}

bool XView::WindowManagerAnnounced() const
{
    return WindowManagerCheck() != 0;
}

bool XView::ClientsMayTakeTheKeyboard() const
{
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display_, window);
    bool held = false;
    // Waits up to 2 seconds, in steps of 20 ms, for the window to show. Giving the focus to a
    // window that isn't viewable is an X error, so the attempt has to wait for that.
    for (int waitedMs = 0; waitedMs < 2000 && !held; waitedMs += 20) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable) {
            XSetInputFocus(display_, window, RevertToParent, CurrentTime);
            XSync(display_, False);
            QThread::msleep(200); // time for a manager to take it back
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            // Holding the focus after the pause means no manager took it back. One attempt
            // decides; a window that never shows leaves the answer at false.
            held = focus == window;
            break;
        }
        QThread::msleep(20);
    }
    XDestroyWindow(display_, window);
    XSync(display_, False);
    return held;
}

quintptr XView::CreateWindow() const
{
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    // The id is of use to other connections only once the server has created the window, so this
    // waits for it. The window is left unmapped.
    XSync(display_, False);
    return window;
}

void XView::DestroyWindow(quintptr window) const
{
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

void XView::AskToMaximize(quintptr window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // add
    event.xclient.data.l[1] = long(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = long(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1; // from an application
    // The message goes to the root with both substructure masks, which is where a window manager
    // listens for requests from clients. It only asks: the window changes if and when the manager
    // acts on it.
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display_);
}

void XView::PressKeyOnFocus(const char *keysym) const
{
    // Straight to the focus window: the InputFocus destination would pick the
    // window under the pointer when that lies inside the focus window.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.window = focus;
    e.xkey.display = display_;
    e.xkey.root = DefaultRootWindow(display_);
    // The event carries a keycode, so the key name is translated twice: to a keysym, then to the
    // key of the current layout that bears it. The modifier state stays 0.
    e.xkey.keycode = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    e.xkey.same_screen = True;
    // An event sent this way is marked as synthetic, which a receiver can tell from a real key
    // press. No release follows.
    XSendEvent(display_, focus, False, KeyPressMask, &e);
    XFlush(display_);
}

QList<QRect> XView::PopupRects() const
{
    QList<QRect> rects;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        // Popups are override-redirect windows, which bypass the manager and so are direct
        // children of the root; their x and y are root coordinates. The size limit drops tiny
        // helper windows: 20 pixels in either direction is out, 21 by 21 is in.
        if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable
            && a.override_redirect && a.width > 20 && a.height > 20)
            rects.append(QRect(a.x, a.y, a.width, a.height));
    }
    if (children)
        XFree(children);
    return rects;
}

#ifdef QUANDELORY_HAVE_XTEST

bool XView::CanFakeInput() const
{
    int event = 0, error = 0, major = 0, minor = 0;
    // The server may lack the extension even when the library was there at build time, so it is
    // asked at run time. Without the library the variant below always says no.
    return XTestQueryExtension(display_, &event, &error, &major, &minor);
}

void XView::MovePointer(QPoint rootPos) const
{
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent(display_, -1, rootPos.x(), rootPos.y(), CurrentTime);
    XSync(display_, False);
}

void XView::PressButton(unsigned int button) const
{
    // The server holds the button down until ReleaseButton is called, for every client, so the two
    // calls have to be paired.
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XSync(display_, False);
}

void XView::ReleaseButton(unsigned int button) const
{
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
}

namespace {

// One stroke of the key, with the modifier key held around it unless it is 0.
void StrokeKey(Display *display, KeyCode code, KeyCode heldModifier)
{
    if (heldModifier)
        XTestFakeKeyEvent(display, heldModifier, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // Left out, the modifier would stay pressed on the server and change all later input.
    if (heldModifier)
        XTestFakeKeyEvent(display, heldModifier, False, CurrentTime);
    XSync(display, False);
}

} // namespace

void XView::TypeKey(const char *keysym, bool withControl) const
{
    // Only the key is looked up, not its shift level: A and a are usually on the same key and give
    // the same stroke here. TypeText adds Shift where it is needed.
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    StrokeKey(display_, code, withControl ? XKeysymToKeycode(display_, XK_Control_L) : 0);
}

void XView::TypeText(const QString &text) const
{
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (const QChar c : text) {
        // For printable Latin-1 characters the keysym equals the character code, so text should
        // stay in that range; a line break has no such keysym and becomes Return.
        const KeySym sym = c == u'\n' ? XK_Return : KeySym(c.unicode());
        const KeyCode code = XKeysymToKeycode(display_, sym);
        // Upper case and most punctuation sit on the shifted level of their key.
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
        StrokeKey(display_, code, shifted ? shift : 0);
    }
}

#else

// Without the extension library the input methods do nothing, so tests must ask this first and not
// wait for an effect.
bool XView::CanFakeInput() const
{
    return false;
}
void XView::MovePointer(QPoint) const {}
void XView::PressButton(unsigned int) const {}
void XView::ReleaseButton(unsigned int) const {}
void XView::TypeKey(const char *, bool) const {}
void XView::TypeText(const QString &) const {}

#endif

void XView::NudgePointer(QPoint rootPos) const
{
    // The counter moves the target by 0 and 1 pixel in turn, so repeated calls with one position
    // still move the pointer and cause motion events.
    MovePointer(rootPos + QPoint(nudges_++ % 2, 0));
}

void XView::Click(QPoint rootPos, unsigned int button) const
{
    MovePointer(rootPos);
    PressButton(button);
    ReleaseButton(button);
}

InsistingManager::InsistingManager(quintptr window, quintptr owner)
    : display_(XOpenDisplay(nullptr)), window_(window), owner_(owner)
{
    if (!display_)
        return;
    // Event masks are kept per client, so selecting focus events on a window of another connection
    // leaves its owner's own selection alone.
    XSelectInput(display_, window, FocusChangeMask);
    // Once this returns the selection is in force, so no focus change made after the constructor
    // is missed.
    XSync(display_, False);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Answer(); });
    poll_.start(1);
}

InsistingManager::~InsistingManager()
{
    if (display_)
        XCloseDisplay(display_);
}

void InsistingManager::Answer()
{
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        // Only a real change of focus counts; those caused by a keyboard grab beginning or ending
        // carry another mode and are left alone.
        if (event.type == FocusIn && event.xfocus.window == window_ && event.xfocus.mode == NotifyNormal) {
            // The focus goes back to the owner each time, however often the window takes it;
            // takenBack_ counts the rounds for the test.
            XSetInputFocus(display_, owner_, RevertToParent, CurrentTime);
            XFlush(display_);
            ++takenBack_;
        }
    }
}

namespace {

void SetWmState(Display *display, Window window, long state)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    // The property is a pair, the state and the icon window, which is 0 for none. Format 32 data
    // has to be passed to Xlib as longs.
    const long value[2] = {state, 0};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(value), 2);
}

} // namespace

// Creates a client that is framed from the start and selects no redirection on the root, so this
// form can run beside a session's own manager.
FramingManager::FramingManager(int takesOutAfterMs, const char *announcedName)
    : display_(XOpenDisplay(nullptr)), takesOutAfterMs_(takesOutAfterMs)
{
    if (!display_)
        return;
    if (announcedName)
        Announce(announcedName);
    MakeFrame();
    client_ = XCreateSimpleWindow(display_, frame_, 10, 20, 100, 90, 0, 0, 0);
    SetWmState(display_, client_, NormalState);
    XMapWindow(display_, client_);
    XMapWindow(display_, frame_);
    // Needed for Answer: a client that withdraws sends its UnmapNotify to the root, and it arrives
    // only with this mask.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
    AnswerAsTheEventLoopRuns();
}

namespace {

// An Xlib error handler gets no user data and is set for the whole process, so its result has to
// go through a variable outside the class.
bool rootTaken = false;

int NoteRootTaken(Display *, XErrorEvent *error)
{
    rootTaken = error->error_code == BadAccess;
    // Returning lets the program go on, while Xlib's default handler would end it.
    return 0;
}

// A window not yet framed gets what it asks for.
void GrantConfigure(Display *display, const XConfigureRequestEvent &request)
{
    // All fields are copied, but the server uses just those whose bits are set in value_mask, so
    // values not asked for do no harm.
    XWindowChanges changes{};
    changes.x = request.x;
    changes.y = request.y;
    changes.width = request.width;
    changes.height = request.height;
    changes.border_width = request.border_width;
    changes.sibling = request.above;
    changes.stack_mode = request.detail;
    XConfigureWindow(display, request.window, unsigned(request.value_mask), &changes);
    XFlush(display);
}

} // namespace

FramingManager::FramingManager(int takesOutAfterMs, FramesMapRequests, int takesAgainAfterMs)
    : display_(XOpenDisplay(nullptr)), takesOutAfterMs_(takesOutAfterMs), takesAgainAfterMs_(takesAgainAfterMs)
{
    if (!display_)
        return;
    // Only one client may redirect the root's children: another manager has it.
    rootTaken = false;
    const auto previous = XSetErrorHandler(NoteRootTaken);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask | SubstructureNotifyMask);
    // Errors arrive later than the request that caused them. Waiting here makes a BadAccess come
    // in while NoteRootTaken is still installed; after the handler is put back it would go to the
    // previous one.
    XSync(display_, False);
    XSetErrorHandler(previous);
    // False means another manager holds the root, so no map requests will reach this object.
    managing_ = !rootTaken;
    AnswerAsTheEventLoopRuns();
}

void FramingManager::AnswerAsTheEventLoopRuns()
{
    QObject::connect(&poll_, &QTimer::timeout, [this] { Answer(); });
    poll_.start(1);
}

// Override-redirect, so that a session's own manager leaves it alone.
void FramingManager::MakeFrame()
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // The frame starts unmapped, so that its client can be put inside before it shows.
    frame_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 120, 120, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect, &attributes);
}

// Earlier frames stay until the manager ends; their clients then go back to
// the root (the save-set), as under any manager that ends.
void FramingManager::Frame(unsigned long window)
{
    // frame_ and client_ are overwritten, so from here on Answer watches the newest window for
    // withdrawal and no longer the earlier ones.
    MakeFrame();
    client_ = window;
    XAddToSaveSet(display_, client_);
    XReparentWindow(display_, client_, frame_, 10, 20);
    SetWmState(display_, client_, NormalState);
    XMapWindow(display_, frame_);
    XFlush(display_);
}

void FramingManager::Announce(const char *name)
{
    const Window root = DefaultRootWindow(display_);
    const Atom supportingCheck = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    // Must be read before the root property is overwritten below: the destructor puts this value
    // back so that a running session manager is announced again.
    sessionCheck_ = XView().WindowManagerCheck();
    check_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    XChangeProperty(display_, check_, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(name), int(std::strlen(name)));
    XChangeProperty(display_, root, supportingCheck, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&check_), 1);
}

FramingManager::~FramingManager()
{
    if (!display_)
        return;
    // check_ is set only by Announce. The root property is restored or deleted before the check
    // window is destroyed, so it doesn't name a window that is gone.
    if (check_ != 0) {
        const Window root = DefaultRootWindow(display_);
        const Atom supportingCheck = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        if (sessionCheck_ != 0)
            XChangeProperty(display_, root, supportingCheck, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&sessionCheck_), 1);
        else
            XDeleteProperty(display_, root, supportingCheck);
        XDestroyWindow(display_, check_);
    }
    // The frames go with the connection, after the clients in the save-set have left them.
    XCloseDisplay(display_);
}

void FramingManager::Answer()
{
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapRequest)
            Frame(event.xmaprequest.window);
        else if (event.type == ConfigureRequest)
            GrantConfigure(display_, event.xconfigurerequest);
        // A client withdraws by sending this event itself. Unmap events made by the server, as
        // when a window changes its parent, have send_event unset and must not count as a
        // withdrawal.
        if (event.type != UnmapNotify || !event.xunmap.send_event || event.xunmap.window != client_)
            continue;
        // The state changes at once while the window stays in the frame for takesOutAfterMs_,
        // which gives tests a gap between the two steps; a negative time leaves it there.
        SetWmState(display_, client_, WithdrawnState);
        XFlush(display_);
        if (takesOutAfterMs_ < 0)
            continue;
        // With poll_ as context the pending calls are dropped when poll_ is destroyed along with
        // this object, so they can't run on a dead manager.
        QTimer::singleShot(takesOutAfterMs_, &poll_, [this] {
            PutClientOnTheRoot();
            // The second move comes this long after the first, when the application may already be
            // using the window again; a negative time leaves it out.
            if (takesAgainAfterMs_ >= 0)
                QTimer::singleShot(takesAgainAfterMs_, &poll_, [this] {
                    PutClientOnTheRoot();
                    // Set only after the server has done the move, so a test that waits for it
                    // sees the finished state.
                    tookAgain_ = true;
                });
        });
    }
}

// Done on the server when it returns.
void FramingManager::PutClientOnTheRoot()
{
    XReparentWindow(display_, client_, DefaultRootWindow(display_), 0, 0);
    XSync(display_, False);
}
