#include "platform/DisplayPlatform.h"

#include <QtGlobal>

namespace DisplayPlatform {

QByteArray QtPlatformFor(const QByteArray &current, bool waylandSession)
{
    // Qt accepts a list of platforms to try ("wayland;xcb"): any Wayland in it goes.
    if (current.contains("wayland") || (current.isEmpty() && waylandSession))
        return QByteArrayLiteral("xcb");
    return current;
}

void UseX11()
{
    const bool waylandSession = qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
                                || qgetenv("XDG_SESSION_TYPE") == "wayland";
    const QByteArray current = qgetenv("QT_QPA_PLATFORM");
    const QByteArray wanted = QtPlatformFor(current, waylandSession);
    if (wanted != current)
        qputenv("QT_QPA_PLATFORM", wanted);
}

} // namespace DisplayPlatform
