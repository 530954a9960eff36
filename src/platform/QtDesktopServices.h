#pragma once

#include "platform/DesktopServices.h"

#include <QObject>

// Opens files with xdg-open, the desktop's own way to find the program of a
// file type. xdg-open ends with a failure when no program opens the file.
class QtDesktopServices : public DesktopServices
{
public:
    ~QtDesktopServices() override;
    void OpenAssociated(const QString &path, std::function<void()> failed) override;

private:
    QObject openers_; // the xdg-open processes still running
};
