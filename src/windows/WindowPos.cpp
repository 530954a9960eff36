#include "windows/WindowPos.h"

#include "app/AppContext.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

constexpr char FlagsProperty[] = "placementFlags";
constexpr char MinPosProperty[] = "placementMinPos";
constexpr char MaxPosProperty[] = "placementMaxPos";

WindowPlacementService &Service(AppContext &ctx)
{
    static QtWindowPlacement qtPlacement;
    return ctx.placements ? *ctx.placements : qtPlacement;
}

QList<QRect> ScreenAreas()
{
    QList<QRect> areas;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

QPoint PointProperty(const QWidget *window, const char *name)
{
    const QVariant value = window->property(name);
    return value.isValid() ? value.toPoint() : QPoint(-1, -1);
}

// Where the client area lies within the window's frame. Before the window
// manager has framed the window, room for a title bar of the usual height.
QPoint FrameOffset(const QWidget *window)
{
    const QPoint known = window->geometry().topLeft() - window->frameGeometry().topLeft();
    if (!known.isNull())
        return known;
    return QPoint(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
}

Qt::WindowStates ShowState(qint32 showCmd)
{
    switch (showCmd) {
    case WindowPlacement::ShowMinimized:
        return Qt::WindowMinimized;
    case WindowPlacement::ShowMaximized:
        return Qt::WindowMaximized;
    default: // hidden or unknown states would leave the window out of reach
        return Qt::WindowNoState;
    }
}

} // namespace

void SaveWindowPos(AppContext &ctx, QWidget *window, const QString &file, const QString &section)
{
    if (file.isEmpty())
        return;
    SavePlacement(ctx.ini, file, section, Service(ctx).Get(window));
}

void LoadWindowPos(AppContext &ctx, QWidget *window, const QString &file, const QString &section)
{
    if (file.isEmpty())
        return;
    WindowPlacementService &service = Service(ctx);
    const WindowPlacement current = service.Get(window);
    // Re-applying an unchanged placement would only take the first placement of
    // a new window away from the window manager.
    const WindowPlacement stored = LoadPlacement(ctx.ini, file, section, current);
    if (stored != current)
        service.Set(window, stored);
}

WindowPlacement QtWindowPlacement::Get(QWidget *window)
{
    WindowPlacement placement;
    placement.flags = window->property(FlagsProperty).toInt();
    const QPoint minPos = PointProperty(window, MinPosProperty);
    const QPoint maxPos = PointProperty(window, MaxPosProperty);
    placement.minX = minPos.x();
    placement.minY = minPos.y();
    placement.maxX = maxPos.x();
    placement.maxY = maxPos.y();

    const Qt::WindowStates state = window->windowState();
    const bool normal = !(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect normalGeometry = window->normalGeometry();
    placement.SetNormalRect(normal || normalGeometry.isEmpty() ? window->geometry() : normalGeometry);
    placement.showCmd = state & Qt::WindowMinimized   ? WindowPlacement::ShowMinimized
                        : state & Qt::WindowMaximized ? WindowPlacement::ShowMaximized
                                                      : WindowPlacement::ShowNormal;
    return placement;
}

void QtWindowPlacement::Set(QWidget *window, const WindowPlacement &placement)
{
    window->setProperty(FlagsProperty, placement.flags);
    window->setProperty(MinPosProperty, QPoint(placement.minX, placement.minY));
    window->setProperty(MaxPosProperty, QPoint(placement.maxX, placement.maxY));

    const QRect stored = placement.NormalRect();
    const QRect normal = ReachableRect(stored, window->size(), ScreenAreas());
    // The normal rectangle is set in the normal state, so that a maximized or
    // minimized window comes back to it.
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        window->setWindowState(Qt::WindowNoState);
    if (!stored.isEmpty() && normal.topLeft() == stored.topLeft())
        window->setGeometry(normal);
    else // brought back onto a screen: with its title bar, where the user can grab it
        window->setGeometry(normal.translated(FrameOffset(window)));
    window->setWindowState(ShowState(placement.showCmd));
}
