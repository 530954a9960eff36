// The error scope for foreign windows, and requests and events sent on Qt's X connection without waiting.
#include "platform/X11Windows.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include "platform/X11Requests.h"

#include <cstdlib>

namespace XcbRequests {

// Sends requests on Qt's xcb connection without waiting for their outcome, and names the error
// codes that ForeignWindowErrors ignores on the Xlib side. QtConnection gives null without a Qt
// application on X11, so callers check it first. RequestSize leaves the flush to its caller, while
// the withdraw and the event selection flush themselves. Sync alone waits for the server.
bool IsGoneWindowError(unsigned char code)
{
    return code == BadWindow || code == BadDrawable || code == BadMatch;
}

QNativeInterface::QX11Application *QtX11()
{
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

xcb_connection_t *QtConnection()
{
    auto *x11 = QtX11();
    return x11 ? x11->connection() : nullptr;
}

void DropErrors(xcb_connection_t *connection, xcb_void_cookie_t request)
{
    // Meant for checked requests: xcb holds their errors for the caller instead of queueing them
    // as events, and this discards them.
    xcb_discard_reply(connection, request.sequence);
}

void SendWithdraw(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window)
{
    // An already unmapped window yields no real UnmapNotify, so the synthetic one below tells the
    // manager in that case too.
    DropErrors(connection, xcb_unmap_window_checked(connection, window));
    xcb_unmap_notify_event_t unmap{};
    unmap.response_type = XCB_UNMAP_NOTIFY;
    unmap.event = root;
    unmap.window = window;
    SendEvent(connection, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, unmap);
    xcb_flush(connection);
}

void RequestSize(xcb_connection_t *connection, xcb_window_t window, QSize size)
{
    // The size must not be empty: a negative side would turn into a huge unsigned one.
    const uint32_t values[] = {uint32_t(size.width()), uint32_t(size.height())};
    DropErrors(connection, xcb_configure_window_checked(connection, window,
                                                        XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values));
}

void SelectOnQtConnection(xcb_connection_t *connection, xcb_window_t window, uint32_t events)
{
    // Replaces this connection's whole mask on the window; XCB_EVENT_MASK_NO_EVENT ends the
    // selection.
    DropErrors(connection, xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &events));
    xcb_flush(connection);
}

} // namespace XcbRequests

using namespace XcbRequests;

namespace QtX11Connection {

void AddToSaveSet(quintptr window)
{
    if (xcb_connection_t *connection = QtConnection()) {
        // Should our connection close, the server rescues the window from inside ours instead of
        // destroying it with them.
        xcb_change_save_set(connection, XCB_SET_MODE_INSERT, static_cast<xcb_window_t>(window));
        xcb_flush(connection);
    }
}

void Sync()
{
    // The focus itself is discarded; its reply proves that the server has handled everything sent
    // earlier on this connection.
    if (xcb_connection_t *connection = QtConnection())
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace QtX11Connection
