// Finding an editor's windows: the top-level clients of its processes, at once or as they are mapped.
#include "platform/X11Windows.h"

#include <QEventLoop>
#include <QTimer>

#include "platform/X11Properties.h"
#include "platform/X11Requests.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

using namespace XcbRequests;
using namespace WindowProperties;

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
    // A client a manager framed as we watched is on its way to the screen.
    const bool framedNow = framedWindowsMayBeTakenUnshown_ && framedClients_.key(client, 0) != 0;
    const bool shown = attributes && (attributes->map_state == XCB_MAP_STATE_VIEWABLE || framedNow);
    const bool qualifies =
        editor.Owns(pid) && shown && !attributes->override_redirect && owner && owner->type == XCB_NONE;
    if (qualifies)
        ended_.remove(client);
    return qualifies;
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
    // A window is looked at alone, at once, as it appears on the root or in a
    // manager's frame: nothing qualified before it. The poll covers windows that
    // become eligible otherwise (a property set late, a frame reused).
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, &loop, [&] { check([&] { return EditorTopLevels(editor); }); });
    const auto appeared = connect(this, &X11Windows::topLevelAppeared, &loop, [&](quintptr window) {
        check([&] { return EditorWindowIn(window, editor); });
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    SelectRootMaps(true);
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    SelectRootMaps(false);
    disconnect(appeared);
    return found;
}

// The clients a manager took into frames as we watched need no look inside,
// which takes a round trip a level on a server busy with the window just
// mapped: the one put into this window, else any of them (kwin puts its client
// a level down, into a wrapper inside the frame), else whatever it holds.
QList<quintptr> X11Windows::EditorWindowIn(quintptr topLevel, const EditorProcess &editor)
{
    ForeignWindowErrors errors(display_);
    const quintptr framed = framedClients_.value(topLevel);
    quintptr client = QualifyingClient(framed ? QList{framed} : framedClients_.values(), editor);
    if (client == 0 && framed == 0)
        client = QualifyingClient({ClientOf(topLevel, [this](quintptr window) { return CarriesPid(window); })}, editor);
    ScheduleEventProcessing();
    return client ? QList{client} : QList<quintptr>{};
}

// The first of the clients that qualifies, its look kept for the take; 0 for none.
quintptr X11Windows::QualifyingClient(const QList<quintptr> &clients, const EditorProcess &editor)
{
    for (const quintptr client : clients) {
        WindowLook look;
        if (Qualifies(client, editor, &look)) {
            foundLooks_.insert(client, look);
            return client;
        }
    }
    return 0;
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
    if (on) {
        ForgetFoundWindows();
        RecogniseManager();
    }
    SelectRootEvents();
}

void X11Windows::ForgetFoundWindows()
{
    framedClients_.clear();
    foundLooks_.clear();
}
