/*
 * Turns client sizes, drag positions and setting texts into pane rectangles, sizes and modes,
 * keeping no state between calls. The two splitter functions invert MdiPanes: a drag position
 * becomes the pane size that puts the gap under the pointer. Limits are floored or ordered first,
 * because std::clamp is undefined when its low bound exceeds its high one.
 */
#include "windows/LayoutRules.h"

#include "util/Numbers.h"

#include <algorithm>
#include <limits>

namespace LayoutRules {

PaneRects MdiPanes(QSize clientSize, int coolBarHeight, int filePaneWidth, int messagePaneHeight)
{
    const int R = std::max(0, clientSize.width());
    const int B = std::max(0, clientSize.height());
    const int C = std::clamp(coolBarHeight, 0, B);
    const int W = std::clamp(filePaneWidth, 0, std::max(0, R - Gap));
    const int H = std::clamp(messagePaneHeight, 0, std::max(0, B - C - Gap));

    // An 800 x 600 client with a 30 pixel bar, W 201 and H 89 gives a 597 x 479 editor pane, the
    // file list at x 599 and the message pane at y 511.
    const int editorWidth = std::max(0, R - W - Gap);
    const int editorHeight = std::max(0, B - C - H - Gap);

    PaneRects panes;
    panes.Picture4 = QRect(0, C, editorWidth, editorHeight);
    panes.Picture3 = QRect(0, B - H, R, H);
    panes.Picture2 = QRect(editorWidth + Gap, C, W, editorHeight);
    panes.Picture1 = QRect(VerticalSplitterLeft, C, editorWidth + Gap, editorHeight);
    panes.Picture6 = QRect(0, 0, R, B);
    return panes;
}

int FilePaneWidthInClient(int width, int clientWidth)
{
    const qint64 room = qint64(clientWidth) - Gap - MinEditorPane;
    return int(std::clamp<qint64>(width, 0, std::max<qint64>(0, room)));
}

int MessagePaneHeightInClient(int height, int clientHeight, int coolBarHeight)
{
    const qint64 room = qint64(clientHeight) - coolBarHeight - Gap - MinEditorPane;
    return int(std::clamp<qint64>(height, 0, std::max<qint64>(0, room)));
}

std::optional<int> VerticalSplitterWidth(int clientRight, int x)
{
    // x counts from the splitter's own left edge, hence VerticalSplitterLeft: in an 800 pixel
    // client, x 589 gives 201.
    const qint64 width = qint64(clientRight) - x - VerticalSplitterLeft - Gap;
    if (width > 0 && width < clientRight - Gap)
        return int(width);
    return std::nullopt;
}

std::optional<int> HorizontalSplitterHeight(int clientBottom, int coolBarHeight, int y)
{
    // This splitter starts at the client's top, so y needs no offset: 600 - 509 - 2 gives 89.
    const qint64 height = qint64(clientBottom) - y - Gap;
    if (height > 0 && height < qint64(clientBottom) - coolBarHeight - Gap)
        return int(height);
    return std::nullopt;
}

int PaneSizeSetting(const QString &text, int current)
{
    const qint64 value = LeadingInteger(text).value_or(0);
    return value < 0 ? current : int(value);
}

qint16 NormalizedMode(int mode)
{
    return mode == 2 ? 2 : 1;
}

int SdiStripWidth(int maximizedWidth, const QString &insetsRightTwips, int minimumWidth)
{
    bool ok = false;
    const qint64 insets = insetsRightTwips.trimmed().toLongLong(&ok);
    // Subtracting in twips and dividing last drops the fraction: 1920 pixels less 20 twips is
    // 28780 / 15, so 1918.
    const qint64 twips = qint64(maximizedWidth) * TwipsPerPixel - (ok ? insets : 0);
    const qint64 pixels = twips / TwipsPerPixel;
    return int(std::clamp<qint64>(pixels, std::min(minimumWidth, maximizedWidth), maximizedWidth));
}

bool BoolSetting(const QString &text, bool def)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    // Empty text fails the conversion and gives def.
    return ok ? number != 0 : def;
}

} // namespace LayoutRules
