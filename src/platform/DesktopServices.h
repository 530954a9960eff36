#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Opening a file with the program the desktop associates with it.
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;
    // failed runs when no program opens the file: at once, or once the desktop
    // has answered (the event loop goes on meanwhile).
    virtual void OpenAssociated(const QString &path, std::function<void()> failed) = 0;
};

// Records what would have been opened; with noProgram set, nothing opens.
class RecordingDesktopServices : public DesktopServices
{
public:
    void OpenAssociated(const QString &path, std::function<void()> failed) override
    {
        opened.append(path);
        if (noProgram)
            failed();
    }
    QStringList opened;
    bool noProgram = false;
};
