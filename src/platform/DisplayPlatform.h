#pragma once

#include <QByteArray>

// Taking an editor's window needs X11. On a Wayland session the shell runs as a
// client of XWayland (Qt's xcb platform), even where Qt's Wayland plugin is
// installed or the session asks Qt for Wayland.
namespace DisplayPlatform {

// The QT_QPA_PLATFORM to use, given the current value and whether the session is
// a Wayland session; the current value when it needs no change. A platform
// other than Wayland that was chosen on purpose (offscreen, xcb) is kept.
QByteArray QtPlatformFor(const QByteArray &current, bool waylandSession);

// Sets QT_QPA_PLATFORM for this process as QtPlatformFor says. Call before the
// application object is made.
void UseX11();

} // namespace DisplayPlatform
