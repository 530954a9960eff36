/*
 * Converts a window placement to and from ini keys and works out a rectangle the user can reach.
 * SavePlacement and LoadPlacement both walk the Fields table, so a key added there is written and
 * read alike. NormalRect and SetNormalRect translate between exclusive edges and QRect, and
 * ReachableRect fits the result to the screens without touching a window.
 */
#include "windows/WindowPlacement.h"

#include "store/ProfileStore.h"

#include <algorithm>

namespace {

// Pairs an ini key with the member it fills, so that one loop serves all the fields.
struct Field
{
    const char *key;
    qint32 WindowPlacement::*member;
};

// Table order of the keys (alphabetical); a new section lists them so.
constexpr Field Fields[] = {
    {"FLAGS", &WindowPlacement::flags},
    {"MAXPX", &WindowPlacement::maxX},
    {"MAXPY", &WindowPlacement::maxY},
    {"MINPX", &WindowPlacement::minX},
    {"MINPY", &WindowPlacement::minY},
    {"NPB", &WindowPlacement::normalBottom},
    {"NPL", &WindowPlacement::normalLeft},
    {"NPR", &WindowPlacement::normalRight},
    {"NPT", &WindowPlacement::normalTop},
    {"SHOWCMD", &WindowPlacement::showCmd},
};

// How much of a window's top edge (where its title and menu bar are) must lie on
// a screen for the user to reach it.
constexpr int ReachableWidth = 50;
constexpr int ReachableHeight = 20;

qint32 Saturated(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                      std::numeric_limits<qint32>::max()));
}

} // namespace

QRect WindowPlacement::NormalRect() const
{
    // Computed in 64 bits, as the edges may come from a file: left -2147483648 and right
    // 2147483647 give 4294967295, which Saturated cuts to 2147483647.
    const qint64 width = qint64(normalRight) - normalLeft;
    const qint64 height = qint64(normalBottom) - normalTop;
    if (width <= 0 || height <= 0)
        return {};
    return QRect(normalLeft, normalTop, Saturated(width), Saturated(height));
}

void WindowPlacement::SetNormalRect(const QRect &rect)
{
    normalLeft = rect.left();
    normalTop = rect.top();
    // Left plus width is the exclusive edge: left 100 and width 300 give 400, where QRect::right()
    // would say 399.
    normalRight = Saturated(qint64(rect.left()) + rect.width());
    normalBottom = Saturated(qint64(rect.top()) + rect.height());
}

void SavePlacement(ProfileStore &store, const QString &file, const QString &section,
                   const WindowPlacement &placement)
{
    for (const Field &field : Fields)
        store.WriteIniString(section, QString::fromLatin1(field.key),
                             QString::number(placement.*field.member), file);
}

WindowPlacement LoadPlacement(const ProfileStore &store, const QString &file,
                              const QString &section, const WindowPlacement &current)
{
    WindowPlacement placement = current;
    for (const Field &field : Fields) {
        const QString text = store.GetIniString(section, QString::fromLatin1(field.key),
                                                QString::number(current.*field.member), file);
        bool ok = false;
        // "abc" or "99999999999" fails to convert and keeps the field from current, while " 12 "
        // is trimmed and read as 12.
        const qint32 value = text.trimmed().toInt(&ok);
        if (ok)
            placement.*field.member = value;
    }
    return placement;
}

QRect ReachableRect(const QRect &stored, QSize fallbackSize, const QList<QRect> &screens)
{
    const QRect rect = stored.isEmpty() ? QRect(stored.topLeft(), fallbackSize) : stored;
    if (screens.isEmpty())
        return rect;

    const QRect *home = nullptr;
    // Only the top strip counts, 20 high or the whole height of a lower window.
    const QRect top(rect.topLeft(), QSize(rect.width(), std::min(rect.height(), ReachableHeight)));
    for (const QRect &screen : screens) {
        const QRect shown = top & screen;
        // On a 1920x1080 screen at 0,0 a window 400 wide passes at x 1870, showing 50, but not at
        // 1880, showing 40. At y -5 only 15 of the 20 rows show, so it fails too.
        if (shown.width() >= std::min(rect.width(), ReachableWidth)
            && shown.height() == top.height()) {
            // The pointer stays valid after the loop because screen refers to the element in the
            // list.
            home = &screen;
            break;
        }
    }
    // Made anew rather than moved: a rectangle that spans the whole coordinate
    // range cannot move by the distance to the screen.
    const QRect &area = home ? *home : screens.first();
    // An oversized window is cut but keeps a reachable position: 2500x900 at 100,50 becomes
    // 1920x900 at 100,50 on a 1920x1080 screen.
    return QRect(home ? rect.topLeft() : area.topLeft(), rect.size().boundedTo(area.size()));
}
