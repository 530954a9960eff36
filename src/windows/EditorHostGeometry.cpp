// A held editor window's size and place: its size requests answered, and its position told to it as ours move.
#include "windows/EditorHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

void EditorHost::SizeSubWindowFor(QMdiSubWindow *sub, QSize windowSize)
{
    const QScopedValueRollback sizing(sizingSubWindow_, true);
    sub->resize(sub->size() - sub->widget()->size() + windowSize);
}

// The largest editor window whose sub-window still fits the pane.
QSize EditorHost::PaneRoomFor(const QMdiSubWindow *sub) const
{
    const QSize frame = sub->size() - sub->widget()->size();
    return (pane_->viewport()->size() - frame).expandedTo(QSize(1, 1));
}

// Before the user sizes the sub-window, the editor's own size wins, as far as
// the pane has room for it. The editor is told its geometry in every case, as
// a window manager tells a client whose request it changed or refused.
void EditorHost::OnConfigureRequested(quintptr hWnd, QSize size)
{
    const auto it = captured_.constFind(hWnd);
    if (it == captured_.cend() || !it->sub) {
        x11_.ResizeHeldWindow(hWnd, size);
        return;
    }
    QMdiSubWindow *sub = it->sub;
    if (size.isValid() && !sizedByUser_.contains(hWnd) && !sub->isMaximized() && !sub->isMinimized()) {
        const QSize wanted = size.boundedTo(PaneRoomFor(sub));
        if (wanted != sub->widget()->size())
            SizeSubWindowFor(sub, wanted);
    }
    QtX11Connection::Sync();
    ConfirmGeometry(hWnd);
}

void EditorHost::ConfirmGeometry(quintptr hWnd)
{
    x11_.ConfirmGeometry(hWnd);
    captured_[hWnd].confirmedAt = x11_.RootPosition(hWnd);
}

// Toolkits place popups and dialogs by the root position they were last told;
// moving our windows moves the editors' windows without telling them.
void EditorHost::ScheduleGeometryConfirmation()
{
    if (confirmationScheduled_)
        return;
    confirmationScheduled_ = true;
    QTimer::singleShot(0, this, &EditorHost::ConfirmMovedWindows);
}

void EditorHost::ConfirmMovedWindows()
{
    confirmationScheduled_ = false;
    if (captured_.isEmpty())
        return;
    QtX11Connection::Sync();
    for (auto it = captured_.begin(); it != captured_.end(); ++it) {
        const QPoint at = x11_.RootPosition(it.key());
        if (at == it->confirmedAt)
            continue;
        x11_.ConfirmGeometry(it.key());
        it->confirmedAt = at;
    }
}

// Moves of the main window, the pane and the sub-windows move the editors.
void EditorHost::ScheduleGeometryConfirmationFor(const QObject *watched)
{
    if (captured_.isEmpty() || !pane_ || !watched->isWidgetType())
        return;
    if (watched == pane_ || watched == pane_->window() || CapturedIn(watched))
        ScheduleGeometryConfirmation();
    // Qt reports our main window moved when it asks; the window manager moves
    // it a moment later: the editors are told once more then.
    if (watched == pane_->window())
        lateConfirmation_.start();
}

bool EditorHost::FillsPane(const QMdiSubWindow *sub) const
{
    return sub->isMaximized() || sub->geometry() == QRect(QPoint(0, 0), pane_->viewport()->size());
}

// Larger than the pane, or partly outside it, a sub-window's frame and its
// close button would be out of reach.
void EditorHost::KeepInPane(QMdiSubWindow *sub)
{
    const QSize room = pane_->viewport()->size();
    QRect geometry = sub->geometry();
    geometry.setSize(geometry.size().boundedTo(room));
    geometry.moveTo(std::clamp(geometry.x(), 0, room.width() - geometry.width()),
                    std::clamp(geometry.y(), 0, room.height() - geometry.height()));
    if (geometry != sub->geometry())
        sub->setGeometry(geometry);
}

// A sub-window that filled the pane (maximized, restored, a splitter moved)
// fills it at its new size; the others stay within it.
void EditorHost::FollowPaneSize(QSize oldSize)
{
    const QScopedValueRollback sizing(sizingSubWindow_, true);
    const QRect filled(QPoint(0, 0), oldSize);
    const QList<QMdiSubWindow *> subs = pane_->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        if (sub->isMaximized() || sub->isMinimized())
            continue;
        if (sub->geometry() == filled)
            sub->setGeometry(QRect(QPoint(0, 0), pane_->viewport()->size()));
        else
            KeepInPane(sub);
    }
}
