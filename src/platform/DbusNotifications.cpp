/*
 * Sends each note as a single method call on the session bus and drops the reply, so the caller
 * never learns whether it was shown.
 */
#include "platform/DbusNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

void DbusNotifications::Notify(const QString &title, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // A desktop that has no notification service must not be made to start one.
    call.setAutoStartService(false);
    // quint32 makes the replaced id go out as an unsigned D-Bus integer; 0 replaces no earlier
    // note, and -1 leaves the expiry to the server.
    call << QStringLiteral("quandelory") << quint32(0) << QStringLiteral("quandelory") << title << body
         << QStringList() << QVariantMap() << qint32(-1);
    bus.call(call, QDBus::NoBlock);
}
