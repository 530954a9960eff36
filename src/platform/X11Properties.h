// Another client's window properties read with xcb: title, icons, protocols, input model, and a look at all of them.
// It brings Xlib, whose macros clash with Qt's headers: include it after them.
#pragma once

#include "platform/X11Windows.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include "platform/X11Requests.h"

#include <xcb/xcb.h>

namespace WindowProperties {

using PropertyReply = XcbRequests::Reply<xcb_get_property_reply_t>;

PropertyReply ReadProperty(xcb_connection_t *connection, xcb_get_property_cookie_t cookie);
// The property's value when it has the given type and format, empty otherwise.
QByteArray PropertyBytes(const xcb_get_property_reply_t *reply, xcb_atom_t type, uint8_t format);
QList<quint32> PropertyValues32(const xcb_get_property_reply_t *reply, xcb_atom_t type);

// _NET_WM_NAME, else WM_NAME.
struct TitleRequest
{
    xcb_get_property_cookie_t netName;
    xcb_get_property_cookie_t name;
};

TitleRequest RequestTitle(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t netWmName,
                          xcb_atom_t utf8String);
QString ReadTitle(xcb_connection_t *connection, const TitleRequest &request, xcb_atom_t utf8String);

xcb_get_property_cookie_t RequestIcons(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t netWmIcon);
QList<QImage> ReadIcons(xcb_connection_t *connection, xcb_get_property_cookie_t request);

xcb_get_property_cookie_t RequestProtocols(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t wmProtocols);
QList<quint32> ReadProtocols(xcb_connection_t *connection, xcb_get_property_cookie_t request);

struct InputModelRequest
{
    xcb_get_property_cookie_t hints;
    xcb_get_property_cookie_t protocols;
};

InputModelRequest RequestInputModel(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t wmProtocols);
InputModel ReadInputModel(xcb_connection_t *connection, const InputModelRequest &request, xcb_atom_t takeFocus);

} // namespace WindowProperties

// The questions of a look at a window, sent before any answer is read.
struct LookRequest
{
    xcb_get_geometry_cookie_t geometry;
    WindowProperties::TitleRequest title;
    xcb_get_property_cookie_t icons;
    WindowProperties::InputModelRequest input;
};
