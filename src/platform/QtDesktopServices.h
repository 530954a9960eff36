#pragma once

#include "platform/DesktopServices.h"

// Opens files with the desktop's associated program (xdg-open on Linux desktops).
class QtDesktopServices : public DesktopServices
{
public:
    void OpenAssociated(const QString &path) override;
};
