#pragma once

#include "lang/LocationKind.h"
#include "util/KeyedCollection.h"

#include <QString>

// One command of the language toolbar.
struct clsToolBarCmd
{
    QString Cmd;     // command line as read from CMD, macros not yet expanded
    qint16 Mode = 0; // 0 captured, 1 started program, other: a click does nothing
    // What a place without a kind word in the tool's output counts as (PLAIN-PLACE).
    LocationKind PlainPlace = LocationKind::Plain;
};

using uC_ToolBarCmd = KeyedCollection<clsToolBarCmd>;
