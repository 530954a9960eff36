// The error scope for foreign windows, and requests and events sent on Qt's X connection without waiting.
// It brings Xlib, whose macros clash with Qt's headers: include it after them.
#pragma once

#include <QScopedPointer>
#include <QSize>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <array>
#include <cstring>

namespace QNativeInterface {
struct QX11Application;
}

namespace XcbRequests {

bool IsGoneWindowError(unsigned char code);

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

QNativeInterface::QX11Application *QtX11();
xcb_connection_t *QtConnection();

template<typename T>
using Reply = QScopedPointer<T, QScopedPointerPodDeleter>;

// A request on Qt's connection whose error (a window gone) is dropped, neither
// waited for nor handed to Qt's handler.
void DropErrors(xcb_connection_t *connection, xcb_void_cookie_t request);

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
void SendWithdraw(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window);
// A new size for another client's window, without waiting.
void RequestSize(xcb_connection_t *connection, xcb_window_t window, QSize size);
// Events of another client's window, selected on Qt's connection.
void SelectOnQtConnection(xcb_connection_t *connection, xcb_window_t window, uint32_t events);

} // namespace XcbRequests
