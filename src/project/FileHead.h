#pragma once

#include "platform/EditorProcess.h"
#include "util/KeyedCollection.h"

#include <QString>

// One file of the project.
struct clsFileHead
{
    QString FileName; // name without its folder
    QString FullPath;
    QString Key;      // "_c" or "_o" followed by FileName (or a distinct variant of it)
    quintptr hWnd = 0; // captured editor window (X11 window id); 0 until one is captured, and once it ended
    EditorProcess editor; // the editor started for the file, whose window hWnd is
};

using uC_FileHead = KeyedCollection<clsFileHead>;
