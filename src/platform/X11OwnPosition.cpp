// Our own top-level windows' position as Qt believes it: a window manager's wrong or missing reports corrected.
#include "platform/X11Windows.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/X11Requests.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <utility>

using namespace XcbRequests;

namespace {

// Keeps Qt's idea of where our top-level windows stand in step with the X server.
// ReportOwnPosition sends a window a ConfigureNotify carrying only its size, and
// CorrectOwnPositionReport puts the true root position into such a synthetic event. A report is
// prompted by a reparenting, by a configure of the frame, or by a Qt move. Frame configures are
// recognised only after WatchOwnFrame has entered the frame in ownFrames_, and moved windows
// gather in movedOwnWindows_ until ReportMovedOwnPositions empties it.
bool IsOwnTopLevel(quint32 window)
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [window](const QWindow *own) {
        // The handle is tested first because winId() would create a native window for one that has
        // none.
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
    // The server sets the top bit on events sent by a client: a ConfigureNotify, 22, arrives as
    // 150.
    const bool synthetic = configure->response_type & 0x80;
    if (!synthetic) {
        const auto frame = ownFrames_.constFind(configure->window);
        // The two ids are equal when the event was selected on the frame itself; one selected on
        // its parent names the parent.
        if (frame != ownFrames_.cend() && configure->event == configure->window)
            ReportOwnPosition(*frame);
        return;
    }
    if (!IsOwnTopLevel(configure->window))
        return;
    // If the window is gone, the report keeps the position it came with.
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
    // A window has one frame at most. The old entry goes before the root check, so a window put
    // back on the root is no longer tied to its former frame.
    ownFrames_.removeIf([reparent](const auto &held) { return held.value() == reparent->window; });
    if (reparent->parent == xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        return;
    ownFrames_.insert(reparent->parent, reparent->window);
    // An event mask belongs to the connection that sets it, so the manager's own selection on its
    // frame stays.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, reparent->parent, XCB_CW_EVENT_MASK, &mask);
    ReportOwnPosition(reparent->window);
}

bool X11Windows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move && watched->isWidgetType()) {
        const auto *widget = static_cast<QWidget *>(watched);
        // Without the created state, winId() would force a native window into being.
        if (widget->isWindow() && widget->testAttribute(Qt::WA_WState_Created)) {
            movedOwnWindows_.insert(quint32(widget->winId()));
            ownMoveCheck_->start();
        }
    }
    return false;
}

void X11Windows::ReportMovedOwnPositions()
{
    // The set is emptied before the loop, so a move noted meanwhile lands in the fresh set for the
    // next run. Windows destroyed since are skipped.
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
    // Going through the server marks the event synthetic, so it takes the correcting branch and
    // does not prompt another report.
    SendEvent(connection, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, configure);
    xcb_flush(connection);
}
