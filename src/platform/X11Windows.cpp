// X11Windows: our own X connection and its events, the watches of windows, and the requests of held windows redirected to us.
#include "platform/X11Windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include "platform/X11Properties.h"
#include "platform/X11Requests.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <utility>

using namespace XcbRequests;
using namespace WindowProperties;

namespace {

// How long a window manager is given to answer our move of a top-level.
constexpr int OwnMoveAnswerMs = 100;

} // namespace

X11Windows::X11Windows(QObject *parent) : QObject(parent)
{
    auto *x11 = QtX11();
    if (!x11)
        return;
    display_ = XOpenDisplay(x11->display() ? DisplayString(x11->display()) : nullptr);
    if (!display_)
        return;
    atomWmState_ = XInternAtom(display_, "WM_STATE", False);
    atomNetWmPid_ = XInternAtom(display_, "_NET_WM_PID", False);
    atomWmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    atomWmDeleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    atomNetWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    atomUtf8String_ = XInternAtom(display_, "UTF8_STRING", False);
    atomWmTakeFocus_ = XInternAtom(display_, "WM_TAKE_FOCUS", False);
    atomNetWmIcon_ = XInternAtom(display_, "_NET_WM_ICON", False);
    atomNetActiveWindow_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    atomNetSupportingWmCheck_ = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    qApp->installNativeEventFilter(this);
    qApp->installEventFilter(this);
    ownMoveCheck_ = new QTimer(this);
    ownMoveCheck_->setSingleShot(true);
    ownMoveCheck_->setInterval(OwnMoveAnswerMs);
    connect(ownMoveCheck_, &QTimer::timeout, this, &X11Windows::ReportMovedOwnPositions);
    notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Windows::ProcessEvents);
}

X11Windows::~X11Windows()
{
    if (!display_)
        return;
    qApp->removeNativeEventFilter(this);
    XCloseDisplay(display_);
}

quintptr X11Windows::Root() const
{
    return display_ ? DefaultRootWindow(display_) : 0;
}

void X11Windows::WatchForTransients(bool on)
{
    transientsWanted_ = on;
    SelectRootEvents();
}

void X11Windows::SelectRootEvents()
{
    if (!display_)
        return;
    const bool wanted = rootMapsWanted_ || transientsWanted_;
    XSelectInput(display_, Root(), wanted ? SubstructureNotifyMask : NoEventMask);
    XFlush(display_);
}

// The selection is made on our own connection, where the events are read;
// whether it met the window is read in FinishWatch.
void X11Windows::StartWatch(quintptr window)
{
    watchAnswer_.reset();
    if (!display_ || window == 0)
        return;
    watched_.insert(window);
    ended_.remove(window);
    xcb_connection_t *connection = XGetXCBConnection(display_);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    watchAnswer_ = {window, xcb_change_window_attributes_checked(connection, xcb_window_t(window),
                                                                 XCB_CW_EVENT_MASK, &mask).sequence};
    xcb_flush(connection);
}

// A window that ended before the selection took effect sends no notice.
void X11Windows::FinishWatch()
{
    if (!watchAnswer_)
        return;
    const auto [window, sequence] = *std::exchange(watchAnswer_, std::nullopt);
    const Reply<xcb_generic_error_t> error(xcb_request_check(XGetXCBConnection(display_), {sequence}));
    if (error && IsGoneWindowError(error->error_code))
        QTimer::singleShot(0, this, [this, window] {
            if (watched_.remove(window))
                NoteEnded(window);
        });
    ScheduleEventProcessing();
}

void X11Windows::NoteEnded(quintptr window)
{
    ended_.insert(window);
    emit windowDestroyed(window);
}

void X11Windows::WatchFocusOf(quintptr window)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    XSelectInput(display_, window, FocusChangeMask);
    ScheduleEventProcessing();
}

void X11Windows::StopWatching(quintptr window)
{
    if (!display_ || !watched_.remove(window))
        return;
    ForeignWindowErrors errors(display_);
    XSelectInput(display_, window, NoEventMask);
    ScheduleEventProcessing();
}

void X11Windows::InterceptClicks(quintptr window)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    // A synchronous passive grab, as window managers use for click-to-focus: the
    // press is reported to us and then replayed to the window under the pointer.
    XGrabButton(display_, AnyButton, AnyModifier, window, False, ButtonPressMask, GrabModeSync,
                GrabModeAsync, None, None);
    ScheduleEventProcessing();
}

// Round trips read events into Xlib's queue without waking the socket notifier,
// so every call that makes one schedules processing, on every path: a click left
// in the queue would keep the pointer frozen by our synchronous button grab.
void X11Windows::ScheduleEventProcessing() const
{
    if (eventProcessingScheduled_)
        return;
    eventProcessingScheduled_ = true;
    QTimer::singleShot(0, const_cast<X11Windows *>(this), &X11Windows::ProcessEvents);
}

void X11Windows::ProcessEvents()
{
    eventProcessingScheduled_ = false;
    if (!display_)
        return;
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        HandleEvent(event);
    }
}

void X11Windows::OnRootChildMapped(quintptr window)
{
    if (rootMapsWanted_)
        emit topLevelAppeared(window);
    // Without a manager a client maps itself on the root; under one, it was
    // seen when the manager took it into its frame.
    if (transientsWanted_ && WindowPid(window))
        NoteTransient(window);
}

// What the window manager is, by the name on its check window, looked up once:
// while an editor starts, not as its window maps. Weston's manager leaves a
// withdrawn window in its frame, and the first take need not find that out by
// waiting. Mutter as a Wayland compositor (GNOME's shell included) takes the
// keyboard from the session when an X window it does not manage (a captured
// editor's) gets the focus, and keeps the focus events of the windows it
// managed once; and mutter shows a window before it is taken (NoteFramed).
void X11Windows::RecogniseManager()
{
    xcb_connection_t *connection = QtConnection();
    if (managerRecognised_ || !connection)
        return;
    managerRecognised_ = true;
    const PropertyReply check = ReadProperty(
        connection, xcb_get_property(connection, 0, xcb_window_t(Root()), atomNetSupportingWmCheck_, XCB_ATOM_WINDOW, 0, 1));
    const quint32 checkWindow = PropertyValues32(check.get(), XCB_ATOM_WINDOW).value(0);
    const QString name = checkWindow != 0 ? WindowTitle(checkWindow) : QString();
    if (name == QLatin1String("Weston WM") && managerWithdraw_ == ManagerWithdraw::Unknown)
        managerWithdraw_ = ManagerWithdraw::InFrame;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const bool xwayland = screen && screen->name().startsWith(QLatin1String("XWAYLAND"));
    const bool mutter = name == QLatin1String("Mutter") || name == QLatin1String("GNOME Shell");
    editorsMayHoldTheKeyboard_ = !(xwayland && mutter);
    framedWindowsMayBeTakenUnshown_ = !mutter;
}

bool X11Windows::EditorsMayHoldTheKeyboard()
{
    RecogniseManager();
    return editorsMayHoldTheKeyboard_;
}

// A client is looked at as soon as a manager takes it into a frame: the map
// that follows is the manager's. Not under mutter, which maps the client only
// at its next paint: mutter 43 has been seen to crash (a window's picture freed
// while still drawn) after a window it had framed but not yet shown was taken
// from it. There the client's own map is waited for.
void X11Windows::NoteFramed(quintptr client, quintptr frame)
{
    framedClients_.insert(frame, client);
    if (framedWindowsMayBeTakenUnshown_)
        emit topLevelAppeared(frame);
    else
        SelectMapsOf(client);
}

// The window's map is reported on our connection, its property changes still
// while it is watched. Not waited for: a window gone by then is no error.
void X11Windows::SelectMapsOf(quintptr window)
{
    xcb_connection_t *connection = XGetXCBConnection(display_);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | (watched_.contains(window) ? XCB_EVENT_MASK_PROPERTY_CHANGE : 0);
    DropErrors(connection, xcb_change_window_attributes_checked(connection, xcb_window_t(window), XCB_CW_EVENT_MASK, &mask));
    xcb_flush(connection);
}

void X11Windows::OnClientMapped(quintptr window)
{
    if (const quintptr frame = framedClients_.key(window, 0); frame != 0 && rootMapsWanted_)
        emit topLevelAppeared(frame);
    OnMapped(window);
}

void X11Windows::NoteTransient(quintptr window)
{
    if (const quintptr owner = TransientFor(window))
        emit transientAppeared(window, owner);
}

void X11Windows::HandleEvent(const XEvent &event)
{
    switch (event.type) {
    case DestroyNotify:
        onMap_.remove(event.xdestroywindow.window);
        if (watched_.remove(event.xdestroywindow.window))
            NoteEnded(event.xdestroywindow.window);
        break;
    case MapNotify:
        if (event.xmap.event == Root())
            OnRootChildMapped(event.xmap.window);
        else if (event.xmap.event == event.xmap.window)
            OnClientMapped(event.xmap.window);
        break;
    case ReparentNotify:
        if (rootMapsWanted_ && event.xreparent.event == Root() && event.xreparent.parent != Root())
            NoteFramed(event.xreparent.window, event.xreparent.parent);
        if (transientsWanted_ && event.xreparent.event == Root() && event.xreparent.parent != Root())
            NoteTransient(event.xreparent.window);
        else if (event.xreparent.event == event.xreparent.window && watched_.contains(event.xreparent.window))
            emit windowReparented(event.xreparent.window, event.xreparent.parent);
        break;
    case UnmapNotify:
        if (event.xunmap.event == event.xunmap.window && watched_.contains(event.xunmap.window))
            emit windowUnmapped(event.xunmap.window);
        break;
    case PropertyNotify:
        if (!watched_.contains(event.xproperty.window))
            break;
        if (event.xproperty.atom == XA_WM_NAME || event.xproperty.atom == atomNetWmName_)
            emit titleChanged(event.xproperty.window);
        else if (event.xproperty.atom == atomNetWmIcon_)
            emit iconChanged(event.xproperty.window);
        break;
    case FocusIn:
        // Not when the focus merely lies in a descendant, nor moves with the pointer.
        if (event.xfocus.detail != NotifyVirtual && event.xfocus.detail != NotifyNonlinearVirtual
            && event.xfocus.detail != NotifyPointer && event.xfocus.mode == NotifyNormal)
            emit focusArrived(event.xfocus.window);
        break;
    case ButtonPress:
        XAllowEvents(display_, ReplayPointer, event.xbutton.time);
        XFlush(display_);
        emit clickedInside(event.xbutton.window);
        break;
    default:
        break;
    }
}

bool X11Windows::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & ~0x80) {
    case XCB_CONFIGURE_REQUEST: {
        const auto *request = reinterpret_cast<const xcb_configure_request_event_t *>(event);
        const bool sized = request->value_mask & (XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT);
        emit configureRequested(request->window,
                                sized ? QSize(request->width, request->height) : QSize());
        return true;
    }
    case XCB_CONFIGURE_NOTIFY:
        CorrectOwnPositionReport(static_cast<xcb_configure_notify_event_t *>(message));
        return false;
    case XCB_REPARENT_NOTIFY: {
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        if (withdrawing_ && reparent->window == withdrawing_ && reparent->event == withdrawing_)
            NoteWithdrawNotice(true);
        WatchOwnFrame(reparent);
        return false;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (withdrawing_ && property->window == withdrawing_ && property->atom == atomWmState_)
            NoteWithdrawNotice(false);
        return false;
    }
    case XCB_MAP_REQUEST:
        if (xcb_connection_t *connection = QtConnection()) {
            xcb_map_window(connection, reinterpret_cast<const xcb_map_request_event_t *>(event)->window);
            xcb_flush(connection);
        }
        return true;
    default:
        return false;
    }
}
