// The sub-window's life with its editor window: the take, the hold, the give-back, and a late window manager's moves undone.
#include "windows/EditorHost.h"

#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

namespace {

// A native sub-window makes its ancestors and their siblings native too, and
// their X windows are then stacked in the order they were created, not in the
// widgets' order: an opaque sibling behind the pane could end up covering it.
// Raising each sibling in the widgets' order makes both orders agree.
void RestackNativeSiblings(QWidget *widget)
{
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QObjectList siblings = w->parentWidget()->children();
        for (QObject *sibling : siblings)
            if (sibling->isWidgetType() && !static_cast<QWidget *>(sibling)->isWindow())
                static_cast<QWidget *>(sibling)->raise();
    }
}

// Holds an editor's window in its sub-window. Mouse events that the editor does
// not take end here, as they would on the desktop: passed on to the sub-window,
// a press near its edge would start a resize.
class WindowHolder : public QWidget
{
public:
    // Cascading gives each sub-window its size hint: three quarters of the
    // pane leave room for the editor and for the title bars of the others.
    QSize sizeHint() const override
    {
        const auto *sub = qobject_cast<const QMdiSubWindow *>(parentWidget());
        const QMdiArea *pane = sub ? sub->mdiArea() : nullptr;
        return pane ? pane->viewport()->size() * 3 / 4 : QWidget::sizeHint();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent *event) override { event->accept(); }
};

// A window manager that withdraws a window late (weston's, answering both the
// real and the conventional unmap notice) may unmap it once more after it came
// into the pane. An editor that withdraws its window does so later than this.
constexpr qint64 SettlingMs = 1000;
constexpr int LateManagerPollMs = 5;

} // namespace

// The window manager takes a while to let go of the window: what the take needs
// to know of it is read meanwhile, unless the wait that found the window read
// it already. A sub-window not shown as the editor started is shown only then:
// a window of ours shown while the server is still busy with the editor's map
// slows the manager's answer.
void EditorHost::TakeIntoPane(quintptr hWnd)
{
    if (captured_.contains(hWnd)) {
        RestoreAndRaise(hWnd);
        return;
    }
    if (!pane_)
        return;
    x11_.StartWithdraw(hWnd);
    const WindowLook look = x11_.LookAt(hWnd);
    if (!look.size.isValid()) {
        x11_.FinishWithdraw();
        return;
    }
    QMdiSubWindow *sub = spare_ ? std::exchange(spare_, nullptr).data() : NewSubWindow();
    if (!sub->isVisible())
        sub->widget()->resize(look.size);
    sub->installEventFilter(this);
    sub->setWindowTitle(CaptionOf(hWnd, look.title));
    sub->setWindowIcon(IconOf(hWnd, look.icons));
    Captured entry{sub, 0, {}, {}};
    entry.managerTakesLate = x11_.FinishWithdraw();
    entry.taken.start();
    captured_.insert(hWnd, entry);
    Hold(hWnd, sub, places_.value(hWnd), look.input);
    places_.insert(hWnd, PanePlace{false, {}});
}

// The first time the sub-window fills the pane; back from the desktop it takes
// the place it had; otherwise it keeps the window's size.
void EditorHost::ShowSubWindow(QMdiSubWindow *sub, const PanePlace &place)
{
    const QScopedValueRollback sizing(sizingSubWindow_, true);
    const QSize size = sub->widget()->size();
    sub->resize(place.fills ? pane_->viewport()->size() : size);
    pane_->addSubWindow(sub);
    sub->show();
    RestackNativeSiblings(pane_);
    if (place.fills) {
        sub->move(0, 0);
    } else if (place.geometry.isValid()) {
        sub->setGeometry(place.geometry);
        KeepInPane(sub);
    } else {
        SizeSubWindowFor(sub, size);
        sub->move(0, 0);
    }
}

// The window goes in at its own size, and is sized to the holder as the holder
// gets its size: the editor never sees a passing size (a terminal would hand it
// to the program it runs). Qt waits for the server as it shows the sub-window,
// and the put-in is done by then. A sub-window shown already gives the window
// its holder's size as it goes in.
void EditorHost::Hold(quintptr hWnd, QMdiSubWindow *sub, const PanePlace &place, InputModel input)
{
    const quintptr frame = sub->widget()->winId();
    captured_[hWnd].frame = frame;
    QtX11Connection::AddToSaveSet(hWnd);
    // Watched before the put-in, and known to be: the selection is made on our
    // other connection, and a window manager that finishes its own work late
    // (weston's) takes the window back into a window of its own right after it.
    x11_.StartWatch(hWnd);
    x11_.FinishWatch();
    if (sub->isVisible()) {
        x11_.StartPutInto(hWnd, frame, sub->widget()->size());
    } else {
        x11_.StartPutInto(hWnd, frame);
        const QScopedValueRollback holding(holding_, hWnd);
        ShowSubWindow(sub, place);
    }
    const quintptr parent = x11_.FinishPutInto();
    if (parent == 0) {
        Forget(hWnd);
        return;
    }
    // A window manager that finished its own work late may have taken the
    // window back already; later moves are seen as they come.
    if (parent != frame)
        PutBack(hWnd);
    x11_.WatchForTransients(true);
    if (pane_->activeSubWindow() == sub)
        FocusEditor(hWnd, input);
    ScheduleGeometryConfirmation();
    emit windowCaptured(hWnd);
    WaitForLateManager(hWnd);
}

// A native sub-window holding a native, empty widget that the editor's window
// is put in. Creating X windows costs Qt several round trips, which an X server
// busy with a window just mapped (XWayland's) answers slowly: one is made ready
// while the editor starts.
QMdiSubWindow *EditorHost::NewSubWindow()
{
    auto *sub = new QMdiSubWindow(pane_->viewport());
    // A native sub-window keeps overlapping editors stacked as their frames are.
    sub->setAttribute(Qt::WA_NativeWindow);
    auto *holder = new WindowHolder;
    holder->setAttribute(Qt::WA_NativeWindow);
    sub->setWidget(holder);
    const quintptr frame = holder->winId();
    RestackNativeSiblings(pane_);
    x11_.RedirectChildRequests(frame);
    // The windows must exist for our other connection to the server.
    QtX11Connection::Sync();
    x11_.InterceptClicks(frame);
    x11_.WatchFocusOf(pane_->window()->winId());
    return sub;
}

void EditorHost::GiveBackToDesktop(quintptr hWnd)
{
    const auto it = captured_.constFind(hWnd);
    if (it == captured_.cend())
        return;
    // Out of our windows first: destroying them would destroy the editor's window
    // with them. The window stays watched: its end must be known, or a new
    // window given its id would pass for it.
    if (it->sub && pane_)
        places_.insert(hWnd, PanePlace{FillsPane(it->sub), it->sub->geometry()});
    x11_.MoveToRoot(hWnd, ScreenGeometry(*it));
    Forget(hWnd);
    // Our windows are gone on the server before the window shows on its own.
    QtX11Connection::Sync();
    x11_.Map(hWnd);
}

// A manager that takes the window once more when it sees it left its frame
// (into a window of its own, unmapped) does so a moment after the take, and
// the window is put back. The take ends when that is over: a window given back
// to the desktop before it would be hidden by the manager's late move, and the
// caller would find the window out of the pane for a moment.
void EditorHost::WaitForLateManager(quintptr hWnd)
{
    const auto pending = [this, hWnd] {
        const auto it = captured_.constFind(hWnd);
        return it != captured_.cend() && it->managerTakesLate && Settling(*it);
    };
    if (!pending())
        return;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!pending())
            loop.quit();
    });
    poll.start(LateManagerPollMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void EditorHost::GiveAllBackToDesktop()
{
    for (const quintptr hWnd : captured_.keys())
        GiveBackToDesktop(hWnd);
}

void EditorHost::Forget(quintptr hWnd)
{
    const Captured captured = captured_.take(hWnd);
    if (captured_.isEmpty())
        x11_.WatchForTransients(false);
    if (captured.sub)
        RemoveSubWindow(captured.sub);
}

void EditorHost::RemoveSubWindow(QMdiSubWindow *sub)
{
    sub->removeEventFilter(this);
    if (pane_)
        pane_->removeSubWindow(sub);
    delete sub;
}

void EditorHost::OnDestroyed(quintptr hWnd)
{
    places_.remove(hWnd);
    sizedByUser_.remove(hWnd);
    shared_.remove(hWnd);
    Forget(hWnd);
    emit windowEnded(hWnd);
}

// An editor that withdraws its window (hides it on quitting, say) while Qt
// still shows it has left the pane: its sub-window goes, and the window waits
// on the desktop, unmapped, for whatever the editor does next.
void EditorHost::OnUnmapped(quintptr hWnd)
{
    const auto it = captured_.constFind(hWnd);
    if (it == captured_.cend() || !it->sub || !it->sub->widget()->isVisible()
        || x11_.IsMapped(hWnd))
        return;
    if (Settling(*it)) {
        PutBack(hWnd);
        return;
    }
    x11_.MoveToRoot(hWnd, ScreenGeometry(*it));
    Forget(hWnd);
    emit windowEnded(hWnd);
}

void EditorHost::OnReparented(quintptr hWnd, quintptr parent)
{
    const auto it = captured_.constFind(hWnd);
    if (it != captured_.cend() && it->sub && it->frame != 0 && parent != it->frame)
        PutBack(hWnd);
}

// Where the window is on the screen, in its holder.
QRect EditorHost::ScreenGeometry(const Captured &held)
{
    const QWidget *holder = held.sub ? held.sub->widget() : nullptr;
    return holder ? QRect(holder->mapToGlobal(QPoint(0, 0)), holder->size()) : QRect();
}

// In the first moments in the pane an unmap is a late window manager's, not the editor's.
bool EditorHost::Settling(const Captured &held)
{
    return held.frame != 0 && !held.taken.hasExpired(SettlingMs);
}

// A late window manager works in bursts, and its last word may come after
// ours: once a burst has passed, a window put back is looked at again.
void EditorHost::PutBack(quintptr hWnd)
{
    captured_[hWnd].managerTakesLate = false;
    const quintptr frame = captured_.value(hWnd).frame;
    x11_.PutInto(hWnd, frame);
    // The keyboard the editor had fell to its parent, the holder, as the
    // manager took the window away; it goes back with the window.
    if (editorHasFocus_ && x11_.FocusedWindow() == frame)
        FocusEditor(hWnd);
    // As a window manager does after it reparented a client: the editor learns
    // where it is again (the other manager told it otherwise meanwhile).
    ConfirmGeometry(hWnd);
    unsettled_.insert(hWnd);
    settleCheck_.start();
}

void EditorHost::CheckPutBackWindows()
{
    for (const quintptr hWnd : std::exchange(unsettled_, {})) {
        const auto it = captured_.constFind(hWnd);
        if (it == captured_.cend() || !it->sub || !Settling(*it))
            continue;
        if (x11_.ParentOf(hWnd) != it->frame || !x11_.IsMapped(hWnd))
            PutBack(hWnd);
    }
}
