#include "XView.h"

#include <X11/Xlib.h>

XView::XView() : display_(XOpenDisplay(nullptr)) {}

XView::~XView()
{
    if (display_)
        XCloseDisplay(display_);
}

bool XView::IsMapped(quintptr window) const
{
    XWindowAttributes a;
    return XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

QPoint XView::RootPosition(quintptr window) const
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
}

bool XView::WindowManagerIsManaging() const
{
    if (!probe_) {
        probe_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display_, probe_);
    }
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, probe_, &root, &parent, &children, &count);
    if (children)
        XFree(children);
    return parent != root;
}

void XView::PressKeyOnFocus(const char *keysym) const
{
    // Straight to the focus window: the InputFocus destination would pick the
    // window under the pointer when that lies inside the focus window.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.window = focus;
    e.xkey.display = display_;
    e.xkey.root = DefaultRootWindow(display_);
    e.xkey.keycode = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    e.xkey.same_screen = True;
    XSendEvent(display_, focus, False, KeyPressMask, &e);
    XFlush(display_);
}
