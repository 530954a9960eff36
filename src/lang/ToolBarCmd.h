#pragma once

#include "util/KeyedCollection.h"

#include <QString>

// One command of the language toolbar.
struct clsToolBarCmd
{
    QString Cmd;     // command line as read from CMD, macros not yet expanded
    qint16 Mode = 0; // 0 captured, 1 started program, other: a click does nothing
};

using uC_ToolBarCmd = KeyedCollection<clsToolBarCmd>;
