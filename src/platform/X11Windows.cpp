#include "platform/X11Windows.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace {

// Fields of /proc/<pid>/stat behind the command name: state, ppid, pgrp, session.
struct ProcStat
{
    qint64 parent = 0;
    qint64 session = 0;
};

ProcStat ReadProcStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readAll();
    // The command name may hold blanks and parentheses: the fields start after the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 4)
        return {};
    return {fields.at(1).toLongLong(), fields.at(3).toLongLong()};
}

bool DescendsFrom(qint64 pid, qint64 ancestor)
{
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (pid == ancestor)
            return true;
        pid = ReadProcStat(pid).parent;
    }
    return false;
}

bool BelongsToEditor(qint64 pid, const EditorProcess &editor)
{
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    if (pid == editor.pid || DescendsFrom(pid, editor.pid))
        return true;
    return editor.session != 0 && ReadProcStat(pid).session == editor.session;
}

bool IsGoneWindowError(unsigned char code)
{
    return code == BadWindow || code == BadDrawable || code == BadMatch;
}

// While alive, X errors on our connection that mean "that window is gone (or no
// longer viewable)" are ignored; every other error goes to the handler before.
class ForeignWindowErrors
{
public:
    explicit ForeignWindowErrors(Display *display)
        : display_(display), previous_(XSetErrorHandler(&Handle)), outer_(active_)
    {
        active_ = this;
    }
    ~ForeignWindowErrors()
    {
        XSync(display_, False);
        active_ = outer_;
        XSetErrorHandler(previous_);
    }
    ForeignWindowErrors(const ForeignWindowErrors &) = delete;
    ForeignWindowErrors &operator=(const ForeignWindowErrors &) = delete;

private:
    static int Handle(Display *display, XErrorEvent *error)
    {
        if (active_ && display == active_->display_ && IsGoneWindowError(error->error_code))
            return 0;
        if (active_ && active_->previous_)
            return active_->previous_(display, error);
        return 0;
    }

    Display *display_;
    XErrorHandler previous_;
    ForeignWindowErrors *outer_;
    static inline ForeignWindowErrors *active_ = nullptr;
};

QNativeInterface::QX11Application *QtX11()
{
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

} // namespace

EditorProcess EditorProcess::Of(qint64 pid)
{
    EditorProcess editor;
    editor.pid = pid;
    const qint64 session = ReadProcStat(pid).session;
    if (session > 0 && session != getsid(0))
        editor.session = session;
    return editor;
}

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
    notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Windows::ProcessEvents);
}

X11Windows::~X11Windows()
{
    if (display_)
        XCloseDisplay(display_);
}

quintptr X11Windows::Root() const
{
    return display_ ? DefaultRootWindow(display_) : 0;
}

QList<quintptr> X11Windows::EditorTopLevels(const EditorProcess &editor)
{
    QList<quintptr> found;
    if (!display_ || editor.pid <= 0)
        return found;
    ForeignWindowErrors errors(display_);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, Root(), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes)
            || attributes.map_state != IsViewable)
            continue;
        // A window that carries a process id is a client, not a frame: no need to look inside.
        const quintptr client = WindowPid(children[i]) ? children[i] : ClientWindowOf(children[i], 2);
        if (Qualifies(client, editor))
            found.append(client);
    }
    if (children)
        XFree(children);
    ScheduleEventProcessing();
    return found;
}

// Under a window manager the client sits inside its frame and carries WM_STATE;
// without one the top-level window is the client itself.
quintptr X11Windows::ClientWindowOf(quintptr window, int depth) const
{
    if (HasProperty(window, atomWmState_))
        return window;
    if (depth > 0) {
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count)) {
            quintptr client = 0;
            for (unsigned int i = count; i-- > 0 && !client;) {
                const quintptr inner = ClientWindowOf(children[i], depth - 1);
                if (HasProperty(inner, atomWmState_))
                    client = inner;
            }
            if (children)
                XFree(children);
            if (client)
                return client;
        }
    }
    return window;
}

bool X11Windows::Qualifies(quintptr client, const EditorProcess &editor) const
{
    if (!BelongsToEditor(WindowPid(client), editor))
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, client, &attributes) || attributes.override_redirect
        || attributes.map_state != IsViewable)
        return false;
    Window owner = 0;
    return !XGetTransientForHint(display_, client, &owner);
}

bool X11Windows::HasProperty(quintptr window, unsigned long atom) const
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    const bool read = XGetWindowProperty(display_, window, atom, 0, 0, False, AnyPropertyType,
                                         &type, &format, &items, &after, &data)
                      == Success;
    if (data)
        XFree(data);
    return read && type != None;
}

bool X11Windows::IsManaged(quintptr window) const
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    bool managed = false;
    if (XGetWindowProperty(display_, window, atomWmState_, 0, 1, False, atomWmState_, &type,
                           &format, &items, &after, &data)
            == Success
        && type == atomWmState_ && format == 32 && items == 1)
        managed = *reinterpret_cast<unsigned long *>(data) != WithdrawnState;
    if (data)
        XFree(data);
    return managed;
}

qint64 X11Windows::WindowPid(quintptr window) const
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(display_, window, atomNetWmPid_, 0, 1, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data)
            == Success
        && type == XA_CARDINAL && format == 32 && items == 1)
        pid = static_cast<qint64>(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

QList<quintptr> X11Windows::WaitForEditorWindow(const EditorProcess &editor, int timeoutMs,
                                                const std::function<bool()> &keepWaiting)
{
    QList<quintptr> found = EditorTopLevels(editor);
    if (!display_ || !found.isEmpty() || !keepWaiting())
        return found;
    QEventLoop loop;
    const auto check = [&] {
        if (found.isEmpty()) {
            found = EditorTopLevels(editor);
            if (!found.isEmpty() || !keepWaiting())
                loop.quit();
        }
    };
    // Map events wake the check at once; the poll covers windows that become
    // eligible without a map on the root (a property set late, a frame reused).
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, &loop, check);
    const auto mapped = connect(this, &X11Windows::windowMapped, &loop, check);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    SelectRootMaps(true);
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    SelectRootMaps(false);
    disconnect(mapped);
    return found;
}

void X11Windows::SelectRootMaps(bool on)
{
    XSelectInput(display_, Root(), on ? SubstructureNotifyMask : NoEventMask);
    XFlush(display_);
}

bool X11Windows::IsWindow(quintptr window) const
{
    if (!display_ || window == 0)
        return false;
    ForeignWindowErrors errors(display_);
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(display_, window, &attributes) != 0;
    ScheduleEventProcessing();
    return exists;
}

QSize X11Windows::WindowSize(quintptr window) const
{
    if (!display_ || window == 0)
        return {};
    ForeignWindowErrors errors(display_);
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(display_, window, &attributes) != 0;
    ScheduleEventProcessing();
    return exists ? QSize(attributes.width, attributes.height) : QSize();
}

QString X11Windows::WindowTitle(quintptr window) const
{
    if (!display_ || window == 0)
        return {};
    ForeignWindowErrors errors(display_);
    QString title;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display_, window, atomNetWmName_, 0, 1024, False, atomUtf8String_,
                           &type, &format, &items, &after, &data)
            == Success
        && type == atomUtf8String_ && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(items));
    if (data)
        XFree(data);
    char *name = nullptr;
    if (title.isEmpty() && XFetchName(display_, window, &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    ScheduleEventProcessing();
    return title;
}

quintptr X11Windows::ParentOf(quintptr window) const
{
    if (!display_ || window == 0)
        return 0;
    ForeignWindowErrors errors(display_);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, window, &root, &parent, &children, &count);
    if (children)
        XFree(children);
    ScheduleEventProcessing();
    return parent;
}

void X11Windows::Withdraw(quintptr window, int timeoutMs)
{
    const quintptr parent = ParentOf(window);
    if (!display_ || parent == 0 || parent == Root())
        return;
    {
        ForeignWindowErrors errors(display_);
        XUnmapWindow(display_, window);
        XEvent event{};
        event.xunmap.type = UnmapNotify;
        event.xunmap.event = Root();
        event.xunmap.window = window;
        event.xunmap.from_configure = False;
        XSendEvent(display_, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    // The manager is done when it has taken the window out of its frame (openbox
    // puts it back on the root before it drops WM_STATE) or has marked it
    // withdrawn in WM_STATE (weston's XWayland manager leaves it in its
    // unmapped frame).
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ParentOf(window) != parent || !IsManaged(window))
            loop.quit();
    });
    poll.start(2);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void X11Windows::MoveToRoot(quintptr window, QPoint rootPos)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    XUnmapWindow(display_, window);
    XReparentWindow(display_, window, Root(), rootPos.x(), rootPos.y());
    ScheduleEventProcessing();
}

void X11Windows::Map(quintptr window)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    XMapWindow(display_, window);
    ScheduleEventProcessing();
}

void X11Windows::RestoreAndRaise(quintptr window, bool moveToTopLeft)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    if (moveToTopLeft)
        XMoveWindow(display_, window, 0, 0);
    // Mapping an iconified window asks the window manager to restore it.
    XMapRaised(display_, window);
    ScheduleEventProcessing();
}

void X11Windows::Raise(quintptr window)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    XRaiseWindow(display_, window);
    ScheduleEventProcessing();
}

bool X11Windows::SendCloseRequest(quintptr window)
{
    if (!display_ || window == 0)
        return false;
    ForeignWindowErrors errors(display_);
    Atom *protocols = nullptr;
    int count = 0;
    bool supported = false;
    if (XGetWMProtocols(display_, window, &protocols, &count)) {
        supported = std::find(protocols, protocols + count, atomWmDeleteWindow_)
                    != protocols + count;
        XFree(protocols);
    }
    if (supported) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atomWmProtocols_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(atomWmDeleteWindow_);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
    }
    ScheduleEventProcessing();
    return supported;
}

void X11Windows::SetInputFocus(quintptr window)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    ScheduleEventProcessing();
}

quintptr X11Windows::FocusedWindow() const
{
    if (!display_)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    ScheduleEventProcessing();
    return focus;
}

void X11Windows::WatchForDestroy(quintptr window)
{
    if (!display_ || window == 0)
        return;
    watched_.insert(window);
    {
        ForeignWindowErrors errors(display_);
        XSelectInput(display_, window, StructureNotifyMask);
    }
    // A window that ended before the selection took effect sends no notice.
    if (!IsWindow(window))
        QTimer::singleShot(0, this, [this, window] {
            if (watched_.remove(window))
                emit windowDestroyed(window);
        });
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

void X11Windows::HandleEvent(const XEvent &event)
{
    switch (event.type) {
    case DestroyNotify:
        if (watched_.remove(event.xdestroywindow.window))
            emit windowDestroyed(event.xdestroywindow.window);
        break;
    case MapNotify:
        if (event.xmap.event == Root())
            emit windowMapped();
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

namespace QtX11Connection {

namespace {
xcb_connection_t *Connection()
{
    auto *x11 = QtX11();
    return x11 ? x11->connection() : nullptr;
}
} // namespace

void AddToSaveSet(quintptr window)
{
    if (xcb_connection_t *connection = Connection()) {
        xcb_change_save_set(connection, XCB_SET_MODE_INSERT, static_cast<xcb_window_t>(window));
        xcb_flush(connection);
    }
}

void Sync()
{
    if (xcb_connection_t *connection = Connection())
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace QtX11Connection
