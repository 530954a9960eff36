#pragma once

#include <QStringView>

#include <optional>

// How far a run is, as its output reports it: done of total steps.
struct RunProgress
{
    int done = 0;
    int total = 0;

    friend bool operator==(const RunProgress &, const RunProgress &) = default;
};

// The progress the last reporting line of text reports: "[12/264]" at a
// line's start (Ninja, cmake --build), "[ 45%]" (CMake's makefiles: 45 of 100),
// or "Building ... 12/40" (cargo). Nothing when no line reports one.
std::optional<RunProgress> ProgressIn(QStringView text);
