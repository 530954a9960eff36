#pragma once

#include <QRect>
#include <QString>
#include <optional>

// The arithmetic of the main window's layout, free of widgets so that it can be
// checked without a display. All measures are pixels.
namespace LayoutRules {

constexpr int TwipsPerPixel = 15;
// Pane sizes until "TW" and "MH" exist: 3015 and 1335 twips.
constexpr int DesignFilePaneWidth = 3015 / TwipsPerPixel;
constexpr int DesignMessagePaneHeight = 1335 / TwipsPerPixel;
// The vertical splitter stands this far from the client's left edge.
constexpr int VerticalSplitterLeft = 120 / TwipsPerPixel;
constexpr int Gap = 2;

struct PaneRects
{
    QRect Picture4; // editor pane
    QRect Picture2; // file list pane
    QRect Picture3; // message pane
    QRect Picture1; // vertical splitter, behind the panes
    QRect Picture6; // client background and horizontal splitter
};

// MDI layout of a client area of clientSize whose top coolBarHeight pixels hold
// the cool bar, with the wanted file list width and message pane height. When
// the client is too small for them, the two panes shrink so that every pane
// stays inside the client with a size of at least 0.
PaneRects MdiPanes(QSize clientSize, int coolBarHeight, int filePaneWidth,
                   int messagePaneHeight);

// The new file list width for a drag at x within the vertical splitter, or
// nothing when the limits refuse it.
std::optional<int> VerticalSplitterWidth(int clientRight, int x);
// The new message pane height for a drag at y within the horizontal splitter.
std::optional<int> HorizontalSplitterHeight(int clientBottom, int coolBarHeight, int y);

// A pane size from "TW" or "MH": the leading number of the text (none: 0),
// limited to the int range; a negative number keeps the current size.
int PaneSizeSetting(const QString &text, int current);

// The window mode to apply for a requested one: 2 is SDI, anything else MDI.
qint16 NormalizedMode(int mode);

// Width of the SDI strip made from a maximize: the maximized width less
// "INSETS.RIGHT" twips (not a number: 0), never wider than the maximized width
// and never narrower than minimumWidth.
int SdiStripWidth(int maximizedWidth, const QString &insetsRightTwips, int minimumWidth);

// A boolean setting: "True"/"False" in any case, or a number (non-zero is true);
// anything else gives def.
bool BoolSetting(const QString &text, bool def);

} // namespace LayoutRules
