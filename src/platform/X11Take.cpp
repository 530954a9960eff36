// The take and the give-back: withdrawing a window from its manager, putting it into a container or on the root, and answering a held window as its manager.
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

#include <utility>

using namespace XcbRequests;
using namespace WindowProperties;

namespace {

constexpr int WithdrawPollMs = 20;
// A manager that takes a window marked withdrawn out of its frame does so in the
// same burst of work; one that leaves it there is known after this long, and
// after this many looks: a process that was not run for a while (a busy
// machine) looks more than once before it decides.
constexpr int InFrameWithdrawMs = 100;
constexpr int InFrameWithdrawPolls = 3;

} // namespace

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
    pollsWithdrawnInFrame_ = 0;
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
        if (!withdrawnInFrame_.hasExpired(InFrameWithdrawMs) || pollsWithdrawnInFrame_ < InFrameWithdrawPolls)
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
            if (withdrawnInFrame_.isValid())
                ++pollsWithdrawnInFrame_;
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
