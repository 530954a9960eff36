/*
 * Carries the message log's text to and from the D-Bus session bus. Incoming Execute calls print
 * into the log, and the log's change signal comes back here to be announced as ItemChanged. A
 * single-shot timer spaces those announcements, while Request reads the current values at any
 * time. Nothing is reachable on the bus until Serve has succeeded.
 */
#include "lang/MessageTopic.h"

#include "lang/MessageLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QTimer>

#include <cstdio>

namespace {

const QString ServiceName = QStringLiteral("quandelory.system");
const QString ObjectPath = QStringLiteral("/system");

} // namespace

MessageTopic::MessageTopic(MessageLog &log, std::function<QString()> projectFileName,
                           QObject *parent)
    : QObject(parent), log_(log), projectFileName_(std::move(projectFileName)),
      gap_(new QTimer(this))
{
    gap_->setSingleShot(true);
    gap_->setInterval(MinSignalGapMs);
    // With no change held back, the timer simply stops, and the next change goes out at once.
    connect(gap_, &QTimer::timeout, this, [this] {
        if (changePending_)
            SendText1();
    });
    connect(&log_, &MessageLog::TextChanged, this, &MessageTopic::TextChanged);
}

MessageTopic::~MessageTopic()
{
    if (!registered_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(ObjectPath);
    bus.interface()->unregisterService(ServiceName);
}

bool MessageTopic::Serve()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "quandelory: no D-Bus session bus (%s); running without the "
                                 "quandelory.system service\n",
                         qPrintable(bus.lastError().message()));
        told = true;
        return false;
    }
    // Further interfaces of /system (quandelory.Shell) are adaptors of this object.
    registered_ = bus.registerObject(ObjectPath, this,
                                     QDBusConnection::ExportScriptableSlots
                                         | QDBusConnection::ExportScriptableSignals
                                         | QDBusConnection::ExportAdaptors);
    // The object is in place before the name is asked for, so a client that sees the name finds
    // it. The result covers the object only: it is true even while the name is queued.
    if (registered_)
        bus.interface()->registerService(ServiceName, QDBusConnectionInterface::QueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    return registered_;
}

void MessageTopic::Execute(const QString &text)
{
    log_.PutMessage(text);
}

QString MessageTopic::Request(const QString &item)
{
    if (item == u"Text1")
        return log_.Text();
    if (item == u"projectFileName")
        return projectFileName_();
    // An error reply needs a D-Bus call to answer; a direct C++ caller just gets the empty string.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("unknown item: %1").arg(item));
    return {};
}

// Changes at 0, 30 and 60 ms give two signals, at 0 and about 100 ms, the second covering both
// later changes.
void MessageTopic::TextChanged()
{
    if (gap_->isActive())
        changePending_ = true;
    else
        SendText1();
}

// Sends the whole text as it is now, so changes merged during the gap lose nothing. The flag and
// timer are set before emitting, so a change made by a receiver waits its turn.
void MessageTopic::SendText1()
{
    changePending_ = false;
    gap_->start();
    emit ItemChanged(QStringLiteral("Text1"), log_.Text());
}
