// A window's look and properties: whether it is there and mapped, its size, title, icons, owner, WM_STATE and process.
#include "platform/X11Windows.h"

#include "platform/X11Properties.h"
#include "platform/X11Requests.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

using namespace XcbRequests;
using namespace WindowProperties;

// Answers questions about one window at a time, over two X connections. Property questions and the
// combined look go as xcb requests over Qt's connection, where a missing reply becomes an empty or
// zero result. Attributes and the transient hint go through Xlib on display_, inside an error
// scope, and each such call then schedules event processing, whether it succeeded or not. LookAt
// joins RequestLook and ReadLook, unless foundLooks_ already holds the answer. IsWindow and
// IsWindowOf also consult ended_, so an id seen to end is refused without asking the server.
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
    // The length counts 32-bit units, so 1 fetches a single value; an empty list then falls back
    // to 0.
    const PropertyReply reply =
        ReadProperty(connection, xcb_get_property(connection, 0, xcb_window_t(window), atom, type, 0, 1));
    return PropertyValues32(reply.get(), xcb_atom_t(type)).value(0);
}

bool X11Windows::IsManaged(quintptr window) const
{
    // WithdrawnState is 0, the same as FirstValue's answer for a missing property, so a window
    // without WM_STATE counts as unmanaged; NormalState (1) and IconicState (3) give true.
    return FirstValue(window, atomWmState_, atomWmState_) != WithdrawnState;
}

qint64 X11Windows::WindowPid(quintptr window) const
{
    // The atoms were interned on our own connection but hold for the whole server, so they can be
    // used on Qt's as well.
    return FirstValue(window, atomNetWmPid_, XCB_ATOM_CARDINAL);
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

// One question: a window that is gone gives no process id.
bool X11Windows::IsWindowOf(quintptr window, const EditorProcess &editor) const
{
    return window != 0 && !ended_.contains(window) && editor.Owns(WindowPid(window));
}

bool X11Windows::IsMapped(quintptr window) const
{
    if (!display_ || window == 0)
        return false;
    ForeignWindowErrors errors(display_);
    XWindowAttributes attributes;
    // The attributes are filled in only on success, so the call has to come first. A mapped window
    // under an unmapped ancestor (IsUnviewable) counts as mapped too.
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
    // An invalid size, not 0 x 0, marks a window that is gone.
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
    // This look may be older than the window's present state, since it was taken during the wait.
    if (const auto found = foundLooks_.constFind(window); found != foundLooks_.cend())
        return *found;
    xcb_connection_t *connection = QtConnection();
    if (!connection || window == 0)
        return {};
    return ReadLook(connection, RequestLook(connection, xcb_window_t(window)));
}

// Only sends: every cookie returned must be handed to ReadLook with the same connection, which
// collects the replies.
LookRequest X11Windows::RequestLook(xcb_connection_t *connection, quint32 window) const
{
    return {xcb_get_geometry(connection, window), RequestTitle(connection, window, atomNetWmName_, atomUtf8String_),
            RequestIcons(connection, window, atomNetWmIcon_), RequestInputModel(connection, window, atomWmProtocols_)};
}

WindowLook X11Windows::ReadLook(xcb_connection_t *connection, const LookRequest &request) const
{
    WindowLook look;
    // Passing no error pointer makes xcb discard the error; without a reply the size stays
    // invalid, and the remaining replies are still collected.
    if (const Reply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(connection, request.geometry, nullptr)})
        look.size = QSize(geometry->width, geometry->height);
    look.title = ReadTitle(connection, request.title, atomUtf8String_);
    look.icons = ReadIcons(connection, request.icons);
    look.input = ReadInputModel(connection, request.input, atomWmTakeFocus_);
    return look;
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
    // An owner of 0 is written as the property's value and does not delete it; TransientFor gives
    // 0 in both cases.
    XSetTransientForHint(display_, window, owner);
    ScheduleEventProcessing();
}
