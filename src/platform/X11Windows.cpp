#include "platform/X11Windows.h"

#include <QEventLoop>
#include <QFile>
#include <QScopedPointer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

// How long a window manager is given to answer our move of a top-level.
constexpr int OwnMoveAnswerMs = 100;
constexpr int WithdrawPollMs = 20;
// A manager that takes a window marked withdrawn out of its frame does so in the
// same burst of work; one that leaves it there is known after this long.
constexpr int InFrameWithdrawMs = 100;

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
    // A request's error arrives before any later reply: when the last request
    // sent has been answered, every error of the scope has been seen.
    ~ForeignWindowErrors()
    {
        if (NextRequest(display_) - 1 != LastKnownRequestProcessed(display_))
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

xcb_connection_t *QtConnection()
{
    auto *x11 = QtX11();
    return x11 ? x11->connection() : nullptr;
}

template<typename T>
using Reply = QScopedPointer<T, QScopedPointerPodDeleter>;

// A request on Qt's connection whose error (a window gone) is dropped, neither
// waited for nor handed to Qt's handler.
void DropErrors(xcb_connection_t *connection, xcb_void_cookie_t request)
{
    xcb_discard_reply(connection, request.sequence);
}

// xcb sends an event as 32 bytes, whatever the size of the event's own struct.
template<typename Event>
void SendEvent(xcb_connection_t *connection, xcb_window_t destination, uint32_t mask, const Event &event)
{
    static_assert(sizeof(Event) <= 32);
    std::array<char, 32> bytes{};
    std::memcpy(bytes.data(), &event, sizeof event);
    DropErrors(connection, xcb_send_event_checked(connection, 0, destination, mask, bytes.data()));
}

// The unmap and the synthetic UnmapNotify of the conventions, on Qt's
// connection and without waiting.
void SendWithdraw(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window)
{
    DropErrors(connection, xcb_unmap_window_checked(connection, window));
    xcb_unmap_notify_event_t unmap{};
    unmap.response_type = XCB_UNMAP_NOTIFY;
    unmap.event = root;
    unmap.window = window;
    SendEvent(connection, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, unmap);
    xcb_flush(connection);
}

// A new size for another client's window, without waiting.
void RequestSize(xcb_connection_t *connection, xcb_window_t window, QSize size)
{
    const uint32_t values[] = {uint32_t(size.width()), uint32_t(size.height())};
    DropErrors(connection, xcb_configure_window_checked(connection, window,
                                                        XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values));
}

// Events of another client's window, selected on Qt's connection.
void SelectOnQtConnection(xcb_connection_t *connection, xcb_window_t window, uint32_t events)
{
    DropErrors(connection, xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &events));
    xcb_flush(connection);
}

using PropertyReply = Reply<xcb_get_property_reply_t>;

PropertyReply ReadProperty(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    return PropertyReply(xcb_get_property_reply(connection, cookie, nullptr));
}

// The property's value when it has the given type and format, empty otherwise.
QByteArray PropertyBytes(const xcb_get_property_reply_t *reply, xcb_atom_t type, uint8_t format)
{
    if (!reply || reply->type != type || reply->format != format)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
}

QList<quint32> PropertyValues32(const xcb_get_property_reply_t *reply, xcb_atom_t type)
{
    const QByteArray bytes = PropertyBytes(reply, type, 32);
    QList<quint32> values(bytes.size() / 4);
    if (!values.isEmpty())
        std::memcpy(values.data(), bytes.constData(), size_t(values.size()) * 4);
    return values;
}

// _NET_WM_NAME, else WM_NAME.
struct TitleRequest
{
    xcb_get_property_cookie_t netName;
    xcb_get_property_cookie_t name;
};

TitleRequest RequestTitle(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t netWmName,
                          xcb_atom_t utf8String)
{
    return {xcb_get_property(connection, 0, window, netWmName, utf8String, 0, 1024),
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024)};
}

QString ReadTitle(xcb_connection_t *connection, const TitleRequest &request, xcb_atom_t utf8String)
{
    const PropertyReply netName = ReadProperty(connection, request.netName);
    const PropertyReply name = ReadProperty(connection, request.name);
    const QString title = QString::fromUtf8(PropertyBytes(netName.get(), utf8String, 8));
    return title.isEmpty() ? QString::fromLocal8Bit(PropertyBytes(name.get(), XCB_ATOM_STRING, 8).constData())
                           : title;
}

xcb_get_property_cookie_t RequestIcons(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t netWmIcon)
{
    // Up to 256 x 256 pixels of icons in all.
    return xcb_get_property(connection, 0, window, netWmIcon, XCB_ATOM_CARDINAL, 0, 65536 + 64);
}

QList<QImage> ReadIcons(xcb_connection_t *connection, xcb_get_property_cookie_t request)
{
    const PropertyReply reply = ReadProperty(connection, request);
    const QList<quint32> values = PropertyValues32(reply.get(), XCB_ATOM_CARDINAL);
    // Each icon: width, height, then width x height ARGB pixels.
    QList<QImage> icons;
    for (qsizetype at = 0; at + 2 <= values.size();) {
        const qsizetype width = values[at], height = values[at + 1];
        if (width == 0 || height == 0 || width > 1024 || height > 1024
            || width * height > values.size() - at - 2)
            break;
        QImage icon(int(width), int(height), QImage::Format_ARGB32);
        for (qsizetype y = 0; y < height; ++y)
            std::memcpy(icon.scanLine(int(y)), values.constData() + at + 2 + y * width, size_t(width) * 4);
        icons.append(icon);
        at += 2 + width * height;
    }
    return icons;
}

xcb_get_property_cookie_t RequestProtocols(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t wmProtocols)
{
    return xcb_get_property(connection, 0, window, wmProtocols, XCB_ATOM_ATOM, 0, 64);
}

QList<quint32> ReadProtocols(xcb_connection_t *connection, xcb_get_property_cookie_t request)
{
    const PropertyReply reply = ReadProperty(connection, request);
    return PropertyValues32(reply.get(), XCB_ATOM_ATOM);
}

struct InputModelRequest
{
    xcb_get_property_cookie_t hints;
    xcb_get_property_cookie_t protocols;
};

InputModelRequest RequestInputModel(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t wmProtocols)
{
    return {xcb_get_property(connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9),
            RequestProtocols(connection, window, wmProtocols)};
}

InputModel ReadInputModel(xcb_connection_t *connection, const InputModelRequest &request, xcb_atom_t takeFocus)
{
    const PropertyReply hintsReply = ReadProperty(connection, request.hints);
    // WM_HINTS: flags, then the input hint.
    constexpr quint32 InputHintFlag = 1;
    const QList<quint32> hints = PropertyValues32(hintsReply.get(), XCB_ATOM_WM_HINTS);
    InputModel input;
    if (hints.size() >= 2 && (hints[0] & InputHintFlag))
        input.acceptsFocus = hints[1] != 0;
    input.takesFocus = ReadProtocols(connection, request.protocols).contains(takeFocus);
    return input;
}

} // namespace

// The questions of a look at a window, sent before any answer is read.
struct LookRequest
{
    xcb_get_geometry_cookie_t geometry;
    TitleRequest title;
    xcb_get_property_cookie_t icons;
    InputModelRequest input;
};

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
    atomWmTakeFocus_ = XInternAtom(display_, "WM_TAKE_FOCUS", False);
    atomNetWmIcon_ = XInternAtom(display_, "_NET_WM_ICON", False);
    atomNetActiveWindow_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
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

QList<quintptr> X11Windows::EditorTopLevels(const EditorProcess &editor)
{
    QList<quintptr> found;
    if (!display_ || editor.pid <= 0)
        return found;
    ForeignWindowErrors errors(display_);
    for (const quintptr client : ViewableClients([this](quintptr window) { return CarriesPid(window); }))
        if (Qualifies(client, editor))
            found.append(client);
    return found;
}

QList<quintptr> X11Windows::ViewableClients(const std::function<bool(quintptr)> &isClient) const
{
    QList<quintptr> clients;
    if (!display_)
        return clients;
    ForeignWindowErrors errors(display_);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, Root(), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
            clients.append(ClientOf(children[i], isClient));
    }
    if (children)
        XFree(children);
    ScheduleEventProcessing();
    return clients;
}

// Under a window manager the client sits inside its frame and carries WM_STATE;
// without one the top-level window is the client itself.
quintptr X11Windows::ClientWindowOf(quintptr window, int depth) const
{
    const quintptr client = ManagedWindowIn(window, depth);
    return client ? client : window;
}

// Each window is asked about WM_STATE once: under a busy server every question
// is a slow round trip.
quintptr X11Windows::ManagedWindowIn(quintptr window, int depth) const
{
    if (HasProperty(window, atomWmState_))
        return window;
    quintptr client = 0;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (depth > 0 && XQueryTree(display_, window, &root, &parent, &children, &count)) {
        for (unsigned int i = count; i-- > 0 && !client;)
            client = ManagedWindowIn(children[i], depth - 1);
    }
    if (children)
        XFree(children);
    return client;
}

// The questions go out together: one round trip, where a server busy with a
// window just mapped (XWayland) makes every round trip slow. Errors (a window
// gone) come back with the replies, not to Qt's handler. A window that
// qualifies is alive, though its id may be one an ended window had. With
// look, what a take needs to know of the window is asked in the same trip.
bool X11Windows::Qualifies(quintptr client, const EditorProcess &editor, WindowLook *look)
{
    xcb_connection_t *connection = QtConnection();
    if (!connection)
        return false;
    const auto window = xcb_window_t(client);
    const auto pidCookie = xcb_get_property(connection, 0, window, atomNetWmPid_, XCB_ATOM_CARDINAL, 0, 1);
    const auto attributesCookie = xcb_get_window_attributes(connection, window);
    const auto ownerCookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
    const std::optional<LookRequest> lookRequest =
        look ? std::optional(RequestLook(connection, window)) : std::nullopt;
    const PropertyReply pidReply = ReadProperty(connection, pidCookie);
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributesCookie, nullptr));
    const PropertyReply owner = ReadProperty(connection, ownerCookie);
    if (lookRequest)
        *look = ReadLook(connection, *lookRequest);
    const qint64 pid = PropertyValues32(pidReply.get(), XCB_ATOM_CARDINAL).value(0);
    const bool qualifies = BelongsToEditor(pid, editor) && attributes && !attributes->override_redirect
                           && attributes->map_state == XCB_MAP_STATE_VIEWABLE && owner && owner->type == XCB_NONE;
    if (qualifies)
        ended_.remove(client);
    return qualifies;
}

bool X11Windows::HasProperty(quintptr window, unsigned long atom) const
{
    xcb_connection_t *connection = QtConnection();
    if (!connection)
        return false;
    const PropertyReply reply = ReadProperty(connection, xcb_get_property(connection, 0, xcb_window_t(window), atom,
                                                                          XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
    return reply && reply->type != XCB_NONE;
}

// The property's first 32-bit value of the given type, 0 when it has none.
quint32 X11Windows::FirstValue(quintptr window, unsigned long atom, unsigned long type) const
{
    xcb_connection_t *connection = QtConnection();
    if (!connection)
        return 0;
    const PropertyReply reply =
        ReadProperty(connection, xcb_get_property(connection, 0, xcb_window_t(window), atom, type, 0, 1));
    return PropertyValues32(reply.get(), xcb_atom_t(type)).value(0);
}

bool X11Windows::IsManaged(quintptr window) const
{
    return FirstValue(window, atomWmState_, atomWmState_) != WithdrawnState;
}

qint64 X11Windows::WindowPid(quintptr window) const
{
    return FirstValue(window, atomNetWmPid_, XCB_ATOM_CARDINAL);
}

QList<quintptr> X11Windows::WaitForEditorWindow(const EditorProcess &editor, int timeoutMs,
                                                const std::function<bool()> &keepWaiting)
{
    QList<quintptr> found = EditorTopLevels(editor);
    if (!display_ || !found.isEmpty() || !keepWaiting())
        return found;
    QEventLoop loop;
    const auto check = [&](const std::function<QList<quintptr>()> &search) {
        if (found.isEmpty()) {
            found = search();
            if (!found.isEmpty() || !keepWaiting())
                loop.quit();
        }
    };
    // A map on the root is looked at alone, at once: nothing qualified before
    // it. The poll covers windows that become eligible without a map on the
    // root (a property set late, a frame reused).
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, &loop, [&] { check([&] { return EditorTopLevels(editor); }); });
    const auto mapped = connect(this, &X11Windows::windowMapped, &loop, [&](quintptr window) {
        check([&] { return EditorWindowIn(window, editor); });
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    SelectRootMaps(true);
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    SelectRootMaps(false);
    disconnect(mapped);
    return found;
}

QList<quintptr> X11Windows::EditorWindowIn(quintptr topLevel, const EditorProcess &editor)
{
    ForeignWindowErrors errors(display_);
    // A manager took the client into this frame as we watched: no need to look inside.
    quintptr client = framedClients_.value(topLevel);
    if (!client)
        client = ClientOf(topLevel, [this](quintptr window) { return CarriesPid(window); });
    WindowLook look;
    const bool qualifies = Qualifies(client, editor, &look);
    ScheduleEventProcessing();
    if (!qualifies)
        return {};
    foundLooks_.insert(client, look);
    return {client};
}

quintptr X11Windows::ClientOf(quintptr topLevel, const std::function<bool(quintptr)> &isClient) const
{
    return isClient(topLevel) ? topLevel : ClientWindowOf(topLevel, 2);
}

// A window that carries a process id is a client, not a frame: no need to look inside.
bool X11Windows::CarriesPid(quintptr window) const
{
    return WindowPid(window) != 0;
}

void X11Windows::SelectRootMaps(bool on)
{
    rootMapsWanted_ = on;
    if (on)
        ForgetFoundWindows();
    SelectRootEvents();
}

void X11Windows::ConfirmGeometry(quintptr window)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child = 0;
    if (XGetWindowAttributes(display_, window, &attributes)
        && XTranslateCoordinates(display_, window, Root(), 0, 0, &x, &y, &child)) {
        XEvent event{};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.event = window;
        event.xconfigure.window = window;
        // The window's outer corner, as a window manager reports it.
        event.xconfigure.x = x - attributes.border_width;
        event.xconfigure.y = y - attributes.border_width;
        event.xconfigure.width = attributes.width;
        event.xconfigure.height = attributes.height;
        event.xconfigure.border_width = attributes.border_width;
        event.xconfigure.above = None;
        event.xconfigure.override_redirect = False;
        XSendEvent(display_, window, False, StructureNotifyMask, &event);
    }
    ScheduleEventProcessing();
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

bool X11Windows::IsWindow(quintptr window) const
{
    if (!display_ || window == 0 || ended_.contains(window))
        return false;
    ForeignWindowErrors errors(display_);
    XWindowAttributes attributes;
    const bool exists = XGetWindowAttributes(display_, window, &attributes) != 0;
    ScheduleEventProcessing();
    return exists;
}

bool X11Windows::IsMapped(quintptr window) const
{
    if (!display_ || window == 0)
        return false;
    ForeignWindowErrors errors(display_);
    XWindowAttributes attributes;
    const bool mapped = XGetWindowAttributes(display_, window, &attributes) != 0
                        && attributes.map_state != IsUnmapped;
    ScheduleEventProcessing();
    return mapped;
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
    xcb_connection_t *connection = QtConnection();
    if (!connection || window == 0)
        return {};
    const auto request = RequestTitle(connection, xcb_window_t(window), atomNetWmName_, atomUtf8String_);
    return ReadTitle(connection, request, atomUtf8String_);
}

QList<QImage> X11Windows::WindowIcons(quintptr window) const
{
    xcb_connection_t *connection = QtConnection();
    if (!connection || window == 0)
        return {};
    return ReadIcons(connection, RequestIcons(connection, xcb_window_t(window), atomNetWmIcon_));
}

// All questions go out before the first answer is read: a server busy with a
// window just mapped (XWayland) makes every round trip slow. A window found by
// the last wait was looked at as it was found.
WindowLook X11Windows::LookAt(quintptr window) const
{
    if (const auto found = foundLooks_.constFind(window); found != foundLooks_.cend())
        return *found;
    xcb_connection_t *connection = QtConnection();
    if (!connection || window == 0)
        return {};
    return ReadLook(connection, RequestLook(connection, xcb_window_t(window)));
}

LookRequest X11Windows::RequestLook(xcb_connection_t *connection, quint32 window) const
{
    return {xcb_get_geometry(connection, window), RequestTitle(connection, window, atomNetWmName_, atomUtf8String_),
            RequestIcons(connection, window, atomNetWmIcon_), RequestInputModel(connection, window, atomWmProtocols_)};
}

WindowLook X11Windows::ReadLook(xcb_connection_t *connection, const LookRequest &request) const
{
    WindowLook look;
    if (const Reply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(connection, request.geometry, nullptr)})
        look.size = QSize(geometry->width, geometry->height);
    look.title = ReadTitle(connection, request.title, atomUtf8String_);
    look.icons = ReadIcons(connection, request.icons);
    look.input = ReadInputModel(connection, request.input, atomWmTakeFocus_);
    return look;
}

void X11Windows::ForgetFoundWindows()
{
    framedClients_.clear();
    foundLooks_.clear();
}

QPoint X11Windows::RootPosition(quintptr window) const
{
    if (!display_ || window == 0)
        return {};
    ForeignWindowErrors errors(display_);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, Root(), 0, 0, &x, &y, &child);
    ScheduleEventProcessing();
    return {x, y};
}

quintptr X11Windows::TopLevelAncestor(quintptr window) const
{
    for (int depth = 0; window != 0 && depth < 32; ++depth) {
        const quintptr parent = ParentOf(window);
        if (parent == 0 || parent == Root())
            return window;
        window = parent;
    }
    return window;
}

QRect X11Windows::FrameGeometry(quintptr window) const
{
    if (!display_ || window == 0)
        return {};
    const quintptr frame = TopLevelAncestor(window);
    ForeignWindowErrors errors(display_);
    XWindowAttributes attributes;
    QRect geometry;
    if (XGetWindowAttributes(display_, frame, &attributes))
        geometry = QRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                         attributes.height + 2 * attributes.border_width);
    ScheduleEventProcessing();
    return geometry;
}

quintptr X11Windows::Topmost(const QList<quintptr> &clients) const
{
    if (clients.isEmpty())
        return 0;
    const QList<quintptr> stacked = ViewableClients([&clients](quintptr window) { return clients.contains(window); });
    const auto top = std::find_if(stacked.crbegin(), stacked.crend(),
                                  [&clients](quintptr client) { return clients.contains(client); });
    return top == stacked.crend() ? 0 : *top;
}

quintptr X11Windows::TransientFor(quintptr window) const
{
    if (!display_ || window == 0)
        return 0;
    ForeignWindowErrors errors(display_);
    Window owner = 0;
    if (!XGetTransientForHint(display_, window, &owner))
        owner = 0;
    ScheduleEventProcessing();
    return owner;
}

void X11Windows::SetTransientFor(quintptr window, quintptr owner)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    XSetTransientForHint(display_, window, owner);
    ScheduleEventProcessing();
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

void X11Windows::StartWithdraw(quintptr window)
{
    withdrawing_ = 0;
    xcb_connection_t *connection = QtConnection();
    if (!display_ || !connection || window == 0)
        return;
    // The manager's answer comes to Qt's connection, where the withdraw is sent:
    // selected first, it is in effect before the manager can answer.
    const auto client = xcb_window_t(window);
    SelectOnQtConnection(connection, client, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    // The frame seen as the window was found saves asking a server that may
    // still be busy with the window's map; it is news only once.
    quintptr frame = framedClients_.key(window, 0);
    framedClients_.clear();
    if (frame == 0)
        frame = ParentOf(window);
    if (frame == 0 || frame == Root()) {
        SelectOnQtConnection(connection, client, XCB_EVENT_MASK_NO_EVENT);
        return;
    }
    withdrawing_ = window;
    withdrawFrame_ = frame;
    withdrawAnswered_ = false;
    withdrawnInFrame_.invalidate();
    SendWithdraw(connection, xcb_window_t(Root()), client);
}

// The manager is done when it has taken the window out of its frame (openbox
// puts it back on the root before it drops WM_STATE, mutter just after) or,
// one not known to do that, has marked it withdrawn in WM_STATE and left it in
// its unmapped frame for a while (weston's XWayland manager).
void X11Windows::NoteWithdrawNotice(bool leftFrame)
{
    if (withdrawAnswered_)
        return;
    if (leftFrame) {
        managerWithdraw_ = ManagerWithdraw::OutOfFrame;
    } else {
        if (managerWithdraw_ == ManagerWithdraw::OutOfFrame || IsManaged(withdrawing_))
            return;
        if (!withdrawnInFrame_.isValid())
            withdrawnInFrame_.start();
        if (!withdrawnInFrame_.hasExpired(InFrameWithdrawMs))
            return;
        managerWithdraw_ = ManagerWithdraw::InFrame;
    }
    withdrawAnswered_ = true;
    emit withdrawAnswered();
}

// The manager's answer is waited for as events, not by asking; a manager known
// to leave the window in its frame is not waited for.
bool X11Windows::FinishWithdraw(int timeoutMs)
{
    if (withdrawing_ == 0)
        return false;
    if (!withdrawAnswered_ && managerWithdraw_ != ManagerWithdraw::InFrame) {
        QEventLoop loop;
        connect(this, &X11Windows::withdrawAnswered, &loop, &QEventLoop::quit);
        // A manager that answers in some other way is looked at now and then.
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [this] {
            NoteWithdrawNotice(ParentOf(withdrawing_) != withdrawFrame_);
        });
        poll.start(WithdrawPollMs);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    SelectOnQtConnection(QtConnection(), xcb_window_t(std::exchange(withdrawing_, 0)), XCB_EVENT_MASK_NO_EVENT);
    return managerWithdraw_ == ManagerWithdraw::InFrame;
}

// The geometry is asked for once more on the root: a window manager that takes
// the window in learns its size from the request (weston's frames a window
// reparented to the root at 10 x 10 otherwise, and the editor is cut off).
void X11Windows::MoveToRoot(quintptr window, const QRect &rootGeometry)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    XUnmapWindow(display_, window);
    XReparentWindow(display_, window, Root(), rootGeometry.x(), rootGeometry.y());
    if (!rootGeometry.isEmpty())
        XMoveResizeWindow(display_, window, rootGeometry.x(), rootGeometry.y(), uint(rootGeometry.width()),
                          uint(rootGeometry.height()));
    ScheduleEventProcessing();
}

// Made on Qt's connection, which holds the container's redirection: the
// requests take effect at once, and a request of the client's own that comes
// after them is redirected to us rather than overridden. The parent asked for
// last is the answer to all: the window is in place before our own connection
// looks at it.
void X11Windows::StartPutInto(quintptr window, quintptr container, QSize size)
{
    putIntoAnswer_.reset();
    xcb_connection_t *connection = QtConnection();
    if (!connection || window == 0 || container == 0)
        return;
    const auto client = xcb_window_t(window);
    DropErrors(connection, xcb_reparent_window_checked(connection, client, xcb_window_t(container), 0, 0));
    if (!size.isEmpty())
        RequestSize(connection, client, size);
    DropErrors(connection, xcb_map_window_checked(connection, client));
    putIntoAnswer_ = xcb_query_tree(connection, client).sequence;
    xcb_flush(connection);
}

quintptr X11Windows::FinishPutInto()
{
    if (!putIntoAnswer_)
        return 0;
    const xcb_query_tree_cookie_t answer{*std::exchange(putIntoAnswer_, std::nullopt)};
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(QtConnection(), answer, nullptr));
    return tree ? tree->parent : 0;
}

quintptr X11Windows::PutInto(quintptr window, quintptr container)
{
    StartPutInto(window, container);
    return FinishPutInto();
}

void X11Windows::Map(quintptr window)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    XMapWindow(display_, window);
    ScheduleEventProcessing();
}

void X11Windows::RestoreAndRaise(quintptr window, std::optional<QPoint> position)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    // Under a manager the request is taken for the frame's corner (north-west gravity).
    if (position)
        XMoveWindow(display_, window, position->x(), position->y());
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

void X11Windows::Activate(quintptr window)
{
    if (!display_ || window == 0)
        return;
    if (TopLevelAncestor(window) == window) {
        Raise(window);
    } else {
        ForeignWindowErrors errors(display_);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atomNetActiveWindow_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // asked for by the user, through a pager-like tool
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    // A manager may refuse the activation, for one while the menu that opened
    // a dialog still holds the keyboard: the focus is given directly as well.
    GiveFocus(window);
}

bool X11Windows::ListsProtocol(quintptr window, unsigned long protocol) const
{
    xcb_connection_t *connection = QtConnection();
    return connection
           && ReadProtocols(connection, RequestProtocols(connection, xcb_window_t(window), atomWmProtocols_))
                  .contains(quint32(protocol));
}

// On Qt's connection, without waiting.
void X11Windows::SendProtocolMessage(quintptr window, unsigned long protocol, unsigned long time)
{
    xcb_connection_t *connection = QtConnection();
    if (!connection)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.window = xcb_window_t(window);
    message.type = xcb_atom_t(atomWmProtocols_);
    message.format = 32;
    message.data.data32[0] = quint32(protocol);
    message.data.data32[1] = quint32(time);
    SendEvent(connection, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT, message);
    xcb_flush(connection);
}

bool X11Windows::SendCloseRequest(quintptr window)
{
    if (window == 0 || !ListsProtocol(window, atomWmDeleteWindow_))
        return false;
    SendProtocolMessage(window, atomWmDeleteWindow_, XCB_CURRENT_TIME);
    return true;
}

void X11Windows::SetInputFocus(quintptr window)
{
    if (!display_ || window == 0)
        return;
    ForeignWindowErrors errors(display_);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    ScheduleEventProcessing();
}

void X11Windows::GiveFocus(quintptr window)
{
    if (OnceMapped(window, MapAction::Focus))
        GiveFocus(window, InputModelOf(window));
}

// The same time for both steps: a later stamp on ours would make the client's
// own focus change, stamped with the message's time, count as stale.
void X11Windows::GiveFocus(quintptr window, InputModel input)
{
    xcb_connection_t *connection = QtConnection();
    if (!connection || window == 0)
        return;
    if (input.acceptsFocus)
        DropErrors(connection, xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window),
                                                           XCB_CURRENT_TIME));
    if (input.takesFocus)
        SendProtocolMessage(window, atomWmTakeFocus_, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

InputModel X11Windows::InputModelOf(quintptr window) const
{
    xcb_connection_t *connection = QtConnection();
    if (!connection)
        return {};
    return ReadInputModel(connection, RequestInputModel(connection, xcb_window_t(window), atomWmProtocols_),
                          atomWmTakeFocus_);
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
        emit windowMapped(window);
    // Without a manager a client maps itself on the root; under one, it was
    // seen when the manager took it into its frame.
    if (transientsWanted_ && WindowPid(window))
        NoteTransient(window);
}

void X11Windows::NoteTransient(quintptr window)
{
    if (const quintptr owner = TransientFor(window))
        emit transientAppeared(window, owner);
}

void X11Windows::ActivateWhenMapped(quintptr window)
{
    if (OnceMapped(window, MapAction::Activate))
        Activate(window);
}

// A window that is not viewable cannot take the focus: the action waits for its map.
bool X11Windows::OnceMapped(quintptr window, MapAction action)
{
    if (!display_ || window == 0)
        return false;
    if (IsMapped(window)) {
        onMap_.remove(window);
        return true;
    }
    onMap_.insert(window, action);
    ForeignWindowErrors errors(display_);
    XSelectInput(display_, window, StructureNotifyMask | (watched_.contains(window) ? PropertyChangeMask : 0));
    ScheduleEventProcessing();
    return false;
}

void X11Windows::OnMapped(quintptr window)
{
    const auto it = onMap_.constFind(window);
    if (it == onMap_.cend())
        return;
    const MapAction action = *it;
    onMap_.erase(it);
    if (action == MapAction::Activate)
        Activate(window);
    else
        GiveFocus(window);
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
            OnMapped(event.xmap.window);
        break;
    case ReparentNotify:
        if (rootMapsWanted_ && event.xreparent.event == Root() && event.xreparent.parent != Root())
            framedClients_.insert(event.xreparent.parent, event.xreparent.window);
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

// The redirection is made on Qt's connection: Qt's own requests for the windows
// it embeds then still take effect directly, and only the clients' come to us.
void X11Windows::RedirectChildRequests(quintptr container)
{
    xcb_connection_t *connection = QtConnection();
    if (!connection || container == 0)
        return;
    const auto cookie = xcb_get_window_attributes(connection, xcb_window_t(container));
    const Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(connection, cookie, nullptr));
    if (!reply)
        return;
    const uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_change_window_attributes(connection, xcb_window_t(container), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

void X11Windows::ResizeHeldWindow(quintptr window, QSize size)
{
    xcb_connection_t *connection = QtConnection();
    if (!connection || window == 0 || size.isEmpty())
        return;
    RequestSize(connection, xcb_window_t(window), size);
    xcb_flush(connection);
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

namespace {

bool IsOwnTopLevel(quint32 window)
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [window](const QWindow *own) {
        return own->handle() && own->winId() == window;
    });
}

std::optional<QPoint> RootPositionOf(xcb_connection_t *connection, quint32 window)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const Reply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

} // namespace

void X11Windows::CorrectOwnPositionReport(xcb_configure_notify_event_t *configure)
{
    xcb_connection_t *connection = QtConnection();
    if (!connection)
        return;
    const bool synthetic = configure->response_type & 0x80;
    if (!synthetic) {
        const auto frame = ownFrames_.constFind(configure->window);
        if (frame != ownFrames_.cend() && configure->event == configure->window)
            ReportOwnPosition(*frame);
        return;
    }
    if (!IsOwnTopLevel(configure->window))
        return;
    if (const auto position = RootPositionOf(connection, configure->window)) {
        configure->x = int16_t(position->x());
        configure->y = int16_t(position->y());
    }
}

void X11Windows::WatchOwnFrame(const xcb_reparent_notify_event_t *reparent)
{
    xcb_connection_t *connection = QtConnection();
    if (!connection || reparent->event != reparent->window || !IsOwnTopLevel(reparent->window))
        return;
    ownFrames_.removeIf([reparent](const auto &held) { return held.value() == reparent->window; });
    if (reparent->parent == xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        return;
    ownFrames_.insert(reparent->parent, reparent->window);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, reparent->parent, XCB_CW_EVENT_MASK, &mask);
    ReportOwnPosition(reparent->window);
}

bool X11Windows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move && watched->isWidgetType()) {
        const auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->testAttribute(Qt::WA_WState_Created)) {
            movedOwnWindows_.insert(quint32(widget->winId()));
            ownMoveCheck_->start();
        }
    }
    return false;
}

void X11Windows::ReportMovedOwnPositions()
{
    for (const quint32 window : std::exchange(movedOwnWindows_, {}))
        if (IsOwnTopLevel(window))
            ReportOwnPosition(window);
}

void X11Windows::ReportOwnPosition(quint32 window)
{
    xcb_connection_t *connection = QtConnection();
    if (!connection)
        return;
    const Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!reply)
        return;
    xcb_configure_notify_event_t configure{};
    configure.response_type = XCB_CONFIGURE_NOTIFY;
    configure.event = window;
    configure.window = window;
    // The position is filled in as the report arrives, by the server's latest word.
    configure.width = reply->width;
    configure.height = reply->height;
    configure.border_width = reply->border_width;
    SendEvent(connection, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, configure);
    xcb_flush(connection);
}

namespace QtX11Connection {

void AddToSaveSet(quintptr window)
{
    if (xcb_connection_t *connection = QtConnection()) {
        xcb_change_save_set(connection, XCB_SET_MODE_INSERT, static_cast<xcb_window_t>(window));
        xcb_flush(connection);
    }
}

void Sync()
{
    if (xcb_connection_t *connection = QtConnection())
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace QtX11Connection
