// Another client's window properties read with xcb: title, icons, protocols, input model.
#include "platform/X11Properties.h"

#include <cstring>

namespace WindowProperties {

// Reads other clients' properties in two halves: the Request functions only queue questions and
// return cookies, and the Read functions wait for the answers. A caller can therefore send many
// requests before it waits once. Each cookie is good for one read. A missing property, a wrong
// type or a vanished window comes out as an empty value, not as an error.
PropertyReply ReadProperty(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    return PropertyReply(xcb_get_property_reply(connection, cookie, nullptr));
}

QByteArray PropertyBytes(const xcb_get_property_reply_t *reply, xcb_atom_t type, uint8_t format)
{
    // A property that does not exist is answered with type 0, so this check covers it too.
    if (!reply || reply->type != type || reply->format != format)
        return {};
    // The bytes are copied, since the reply frees its memory when it goes out of scope.
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
}

QList<quint32> PropertyValues32(const xcb_get_property_reply_t *reply, xcb_atom_t type)
{
    const QByteArray bytes = PropertyBytes(reply, type, 32);
    // xcb delivers format 32 as packed 4-byte values, unlike Xlib's longs: 12 bytes make 3 values.
    QList<quint32> values(bytes.size() / 4);
    if (!values.isEmpty())
        std::memcpy(values.data(), bytes.constData(), size_t(values.size()) * 4);
    return values;
}

TitleRequest RequestTitle(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t netWmName,
                          xcb_atom_t utf8String)
{
    // Lengths count 4-byte units, so a title is cut at 4096 bytes. Both names are asked for at
    // once, which spares the fallback a second round trip.
    return {xcb_get_property(connection, 0, window, netWmName, utf8String, 0, 1024),
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024)};
}

QString ReadTitle(xcb_connection_t *connection, const TitleRequest &request, xcb_atom_t utf8String)
{
    const PropertyReply netName = ReadProperty(connection, request.netName);
    // Read even when the first name will do, so that its reply does not stay queued in the
    // connection.
    const PropertyReply name = ReadProperty(connection, request.name);
    const QString title = QString::fromUtf8(PropertyBytes(netName.get(), utf8String, 8));
    // Passing a bare pointer ends the text at its first zero byte.
    return title.isEmpty() ? QString::fromLocal8Bit(PropertyBytes(name.get(), XCB_ATOM_STRING, 8).constData())
                           : title;
}

xcb_get_property_cookie_t RequestIcons(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t netWmIcon)
{
    // Up to 256 x 256 pixels of icons in all.
    return xcb_get_property(connection, 0, window, netWmIcon, XCB_ATOM_CARDINAL, 0, 65536 + 64);
}

QList<QImage> ReadIcons(xcb_connection_t *connection, xcb_get_property_cookie_t request)
{
    const PropertyReply reply = ReadProperty(connection, request);
    const QList<quint32> values = PropertyValues32(reply.get(), XCB_ATOM_CARDINAL);
    // Each icon: width, height, then width x height ARGB pixels.
    QList<QImage> icons;
    // A 16 x 16 icon takes 2 + 256 values, so the next header is at 258; a 32 x 32 one there ends
    // at 1284.
    for (qsizetype at = 0; at + 2 <= values.size();) {
        const qsizetype width = values[at], height = values[at + 1];
        // The sides are bounded before they are multiplied. An icon cut short by the request's
        // limit ends the loop, and those already read are kept.
        if (width == 0 || height == 0 || width > 1024 || height > 1024
            || width * height > values.size() - at - 2)
            break;
        QImage icon(int(width), int(height), QImage::Format_ARGB32);
        // The pixels are copied into the image's own memory, as values does not outlive this
        // function.
        for (qsizetype y = 0; y < height; ++y)
            std::memcpy(icon.scanLine(int(y)), values.constData() + at + 2 + y * width, size_t(width) * 4);
        icons.append(icon);
        at += 2 + width * height;
    }
    return icons;
}

xcb_get_property_cookie_t RequestProtocols(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t wmProtocols)
{
    return xcb_get_property(connection, 0, window, wmProtocols, XCB_ATOM_ATOM, 0, 64);
}

QList<quint32> ReadProtocols(xcb_connection_t *connection, xcb_get_property_cookie_t request)
{
    const PropertyReply reply = ReadProperty(connection, request);
    return PropertyValues32(reply.get(), XCB_ATOM_ATOM);
}

InputModelRequest RequestInputModel(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t wmProtocols)
{
    // Only the first two of the nine values are used by ReadInputModel.
    return {xcb_get_property(connection, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9),
            RequestProtocols(connection, window, wmProtocols)};
}

InputModel ReadInputModel(xcb_connection_t *connection, const InputModelRequest &request, xcb_atom_t takeFocus)
{
    const PropertyReply hintsReply = ReadProperty(connection, request.hints);
    // WM_HINTS: flags, then the input hint.
    constexpr quint32 InputHintFlag = 1;
    const QList<quint32> hints = PropertyValues32(hintsReply.get(), XCB_ATOM_WM_HINTS);
    InputModel input;
    // Flags of 3 with an input of 0 give false; flags of 2 leave the default of InputModel
    // standing, whatever the second value says.
    if (hints.size() >= 2 && (hints[0] & InputHintFlag))
        input.acceptsFocus = hints[1] != 0;
    // Independent of the hint: a window may refuse the direct focus and still ask for the
    // take-focus message.
    input.takesFocus = ReadProtocols(connection, request.protocols).contains(takeFocus);
    return input;
}

} // namespace WindowProperties
