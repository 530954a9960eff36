/*
 * Sends notifications through DbusNotifications to a fake service on the session bus and compares
 * what arrives. The fake holds the well-known name on a connection of its own, so the call crosses
 * the bus as it would to a real desktop. The test then gives the name up and checks that a further
 * call ends quietly.
 */
#include "platform/DbusNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QVariantMap>

namespace {

// A stand-in for the desktop's notification service, on a bus connection of its own.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList received; // "app|summary|body|timeout"
public slots:
    uint Notify(const QString &app, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int timeout)
    {
        received << QStringLiteral("%1|%2|%3|%4").arg(app, summary, body).arg(timeout);
        return 1;
    }
};

} // namespace

class tst_DbusNotifications : public QObject
{
    Q_OBJECT
private slots:
    void reachesTheNotificationService();
};

void tst_DbusNotifications::reachesTheNotificationService()
{
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "service");
    QVERIFY(service.isConnected());
    NotificationService notifications;
    // The object goes up before the name, so a caller that finds the name owned also finds Notify
    // there.
    QVERIFY(service.registerObject("/org/freedesktop/Notifications", &notifications, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService("org.freedesktop.Notifications"));

    DbusNotifications().Notify("demo - C", "ビルドコマンド完了 (エラー 1, 警告 0)");
    // The call arrives through the event loop, so the list is polled. The -1 leaves the display
    // time to the service.
    QTRY_COMPARE(notifications.received, QStringList{"quandelory|demo - C|ビルドコマンド完了 (エラー 1, 警告 0)|-1"});

    // Without the service the call goes nowhere, and nothing waits for it.
    QVERIFY(service.unregisterService("org.freedesktop.Notifications"));
    DbusNotifications().Notify("demo - C", "again");
    // If another service held the name, the unchanged count below would prove nothing.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
    QTest::qWait(100);
    QCOMPARE(notifications.received.size(), 1);
}

QTEST_MAIN(tst_DbusNotifications)
#include "tst_DbusNotifications.moc"
