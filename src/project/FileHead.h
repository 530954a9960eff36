#pragma once

#include "util/KeyedCollection.h"

#include <QString>

// One file of the project.
struct clsFileHead
{
    QString FileName; // name without its folder
    QString FullPath;
    QString Key;      // "_c" or "_o" followed by FileName (or a distinct variant of it)
    quintptr hWnd = 0; // captured editor window (X11 window id); 0 until one is captured
};

using uC_FileHead = KeyedCollection<clsFileHead>;
