#pragma once

#include "windows/WindowPlacement.h"

#include <QString>

struct AppContext;
class QWidget;

// Copies a window's placement to a section of a settings file and back, through
// ctx.placements (the Qt implementation when none is set). An empty file name
// stores and restores nothing.
void SaveWindowPos(AppContext &ctx, QWidget *window, const QString &file, const QString &section);
void LoadWindowPos(AppContext &ctx, QWidget *window, const QString &file, const QString &section);

// The placement of a top-level QWidget. Flags and the minimized and maximized
// positions have no meaning here: they are kept on the widget and reported back
// unchanged. A restored normal rectangle is kept reachable on the screens.
class QtWindowPlacement : public WindowPlacementService
{
public:
    WindowPlacement Get(QWidget *window) override;
    void Set(QWidget *window, const WindowPlacement &placement) override;
};
