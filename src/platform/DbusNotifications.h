#pragma once

#include "platform/DesktopNotifications.h"

// Notifications through org.freedesktop.Notifications on the session bus. The
// call is sent without waiting for its answer: a desktop without the service
// (or without a session bus) shows nothing and holds nothing up.
class DbusNotifications : public DesktopNotifications
{
public:
    void Notify(const QString &title, const QString &body) override;
};
