#pragma once

#include <QRect>
#include <QSize>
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
// The main window's design size, until a placement is stored: 10605 x 6960 twips.
constexpr QSize DesignWindowSize(10605 / TwipsPerPixel, 6960 / TwipsPerPixel);
// Room the editor pane keeps each way when "TW" and "MH" are read or written,
// so that the vertical splitter's gap still lies over Picture1 and can be taken.
constexpr int MinEditorPane = VerticalSplitterLeft;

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

// A stored file list width or message pane height as it fits a client area:
// at least 0, and at most what leaves the editor pane MinEditorPane pixels.
int FilePaneWidthInClient(int width, int clientWidth);
int MessagePaneHeightInClient(int height, int clientHeight, int coolBarHeight);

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
