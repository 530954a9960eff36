// Frame and geometry questions: a window's parent, top-level frame, place on the root, and stacking.
#include "platform/X11Windows.h"

#include "platform/X11Requests.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>

using namespace XcbRequests;

// Each question goes to the X server over display_, inside an error scope that turns a vanished
// window into an empty answer. ParentOf is the single step that TopLevelAncestor repeats towards
// the root, and FrameGeometry measures the window where that climb ends. Topmost instead picks
// from the list ViewableClients gives it.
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
    // For a client in a frame on the root, the first step finds the frame, the second finds the
    // root, and the frame is returned. A failed lookup (parent 0) ends the climb at the window
    // reached so far.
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
    // The width leaves the border out: 200 with a border of 2 gives 204.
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
    // Searched from the back: with clients {7, 9} and stacked {9, 4, 7}, the answer is 7.
    const auto top = std::find_if(stacked.crbegin(), stacked.crend(),
                                  [&clients](quintptr client) { return clients.contains(client); });
    return top == stacked.crend() ? 0 : *top;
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
    // Xlib allocates the child list although only the parent is wanted.
    if (children)
        XFree(children);
    ScheduleEventProcessing();
    return parent;
}
