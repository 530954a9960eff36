// Raising, activating and giving a window the keyboard, and the WM_PROTOCOLS messages (take focus, close request).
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
    SelectMapsOf(window);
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
