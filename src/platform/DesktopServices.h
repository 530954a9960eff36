#pragma once

#include <QString>
#include <QStringList>

// Opening a file with the program the desktop associates with it.
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;
    virtual void OpenAssociated(const QString &path) = 0;
};

// Records what would have been opened.
class RecordingDesktopServices : public DesktopServices
{
public:
    void OpenAssociated(const QString &path) override { opened.append(path); }
    QStringList opened;
};
