#pragma once

#include <QList>
#include <QRect>
#include <QString>

class ProfileStore;
class QWidget;

// A window's placement as the settings file keeps it: show state, minimized and
// maximized positions and the normal rectangle (right and bottom exclusive).
struct WindowPlacement
{
    enum ShowCmd : qint32 { ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3 };

    qint32 flags = 0;
    qint32 maxX = -1;
    qint32 maxY = -1;
    qint32 minX = -1;
    qint32 minY = -1;
    qint32 normalBottom = 0;
    qint32 normalLeft = 0;
    qint32 normalRight = 0;
    qint32 normalTop = 0;
    qint32 showCmd = ShowNormal;

    // The normal rectangle; empty when right/bottom do not lie beyond left/top.
    QRect NormalRect() const;
    void SetNormalRect(const QRect &rect);

    bool operator==(const WindowPlacement &) const = default;
};

// Writes the ten keys of the placement, in the order of the file's key table.
void SavePlacement(ProfileStore &store, const QString &file, const QString &section,
                   const WindowPlacement &placement);
// Reads the ten keys over current: a key that is missing, empty or not a 32-bit
// integer leaves its field as it is.
WindowPlacement LoadPlacement(const ProfileStore &store, const QString &file,
                              const QString &section, const WindowPlacement &current);

// Where a restored window goes so that the user can reach it: the stored
// rectangle when it shows enough of itself on one of the screens (the first is
// the primary), else the same size at the primary screen's top-left. An empty
// stored rectangle takes fallbackSize; the size never exceeds the screen's.
QRect ReachableRect(const QRect &stored, QSize fallbackSize, const QList<QRect> &screens);

// Reads and applies the placement of one of our windows. The program uses the
// Qt implementation; tests may record calls or answer with fixed placements.
class WindowPlacementService
{
public:
    virtual ~WindowPlacementService() = default;
    virtual WindowPlacement Get(QWidget *window) = 0;
    virtual void Set(QWidget *window, const WindowPlacement &placement) = 0;
};
