#pragma once

#include <QString>
#include <QStringList>

// A note on the desktop for a user who is looking elsewhere.
class DesktopNotifications
{
public:
    virtual ~DesktopNotifications() = default;
    // Never waits for the desktop; does nothing where no notification service answers.
    virtual void Notify(const QString &title, const QString &body) = 0;
};

// Records what would have been shown: "title|body".
class RecordingDesktopNotifications : public DesktopNotifications
{
public:
    void Notify(const QString &title, const QString &body) override { shown.append(title + u'|' + body); }
    QStringList shown;
};
