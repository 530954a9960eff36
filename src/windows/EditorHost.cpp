#include "windows/EditorHost.h"

#include "app/AppContext.h"
#include "platform/FileIcons.h"
#include "platform/ProcessTree.h"
#include "windows/EditorCapture.h"
#include "windows/EditorWindowMenu.h"
#include "windows/Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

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
constexpr int SettleCheckMs = 30;
constexpr int LateManagerPollMs = 5;
// A window manager has moved our main window this long after we asked.
constexpr int ManagerMoveMs = 150;
// The main window focused again this soon after the editor was given the
// keyboard back: the window manager insists.
constexpr qint64 InsistingManagerMs = 250;

} // namespace

EditorHost::EditorHost(QMdiArea *pane, QObject *parent) : QObject(parent), pane_(pane)
{
    connect(&x11_, &X11Windows::windowDestroyed, this, &EditorHost::OnDestroyed);
    connect(&x11_, &X11Windows::windowUnmapped, this, &EditorHost::OnUnmapped);
    connect(&x11_, &X11Windows::windowReparented, this, &EditorHost::OnReparented);
    connect(&x11_, &X11Windows::titleChanged, this, &EditorHost::ShowTitle);
    connect(&x11_, &X11Windows::iconChanged, this, &EditorHost::ShowIcon);
    connect(&x11_, &X11Windows::clickedInside, this, &EditorHost::OnClickedInside);
    connect(&x11_, &X11Windows::configureRequested, this, &EditorHost::OnConfigureRequested);
    connect(&x11_, &X11Windows::transientAppeared, this, &EditorHost::OnTransientAppeared);
    connect(&x11_, &X11Windows::focusArrived, this, &EditorHost::OnMainWindowFocused);
    lateConfirmation_.setSingleShot(true);
    lateConfirmation_.setInterval(ManagerMoveMs);
    connect(&lateConfirmation_, &QTimer::timeout, this, &EditorHost::ConfirmMovedWindows);
    settleCheck_.setSingleShot(true);
    settleCheck_.setInterval(SettleCheckMs);
    connect(&settleCheck_, &QTimer::timeout, this, &EditorHost::CheckPutBackWindows);
    // A window still being taken gets the keyboard when the take is done: the
    // take knows its input model, and the activation that showing its
    // sub-window brings would ask the server twice more.
    connect(pane, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        const quintptr hWnd = CapturedIn(sub);
        if (hWnd && hWnd != holding_ && captured_.value(hWnd).frame != 0)
            FocusEditor(hWnd);
    });
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &EditorHost::GiveAllBackToDesktop);
}

EditorHost::~EditorHost()
{
    qApp->removeEventFilter(this);
}

EditorHost *EditorHost::Install(Form1 &form1)
{
    auto *host = new EditorHost(form1.Picture4, &form1);
    form1.editorWindows = host;
    form1.editorHost = host;
    AppContext &ctx = form1.ctx;
    host->fileNameOf = [&ctx](quintptr hWnd) {
        for (const uC_FileHead *files : {&ctx.SourceFiles, &ctx.OtherFiles})
            for (const auto &slot : *files)
                if (slot.entry->hWnd == hWnd)
                    return slot.entry->FileName;
        return QString();
    };
    new EditorWindowMenu(form1, *host);
    return host;
}

bool EditorHost::IsWindow(quintptr hWnd) const
{
    return x11_.IsWindow(hWnd);
}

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
    Hold(hWnd, sub, !takenBefore_.contains(hWnd), look.input);
    takenBefore_.insert(hWnd);
}

// The first time the sub-window fills the pane; later it keeps the window's size.
void EditorHost::ShowSubWindow(QMdiSubWindow *sub, bool fill)
{
    const QScopedValueRollback sizing(sizingSubWindow_, true);
    const QSize size = sub->widget()->size();
    sub->resize(fill ? pane_->viewport()->size() : size);
    pane_->addSubWindow(sub);
    sub->show();
    RestackNativeSiblings(pane_);
    if (!fill)
        SizeSubWindowFor(sub, size);
    sub->move(0, 0);
}

// The window goes in at its own size, and is sized to the holder as the holder
// gets its size: the editor never sees a passing size (a terminal would hand it
// to the program it runs). Qt waits for the server as it shows the sub-window,
// and the put-in is done by then. A sub-window shown already gives the window
// its holder's size as it goes in.
void EditorHost::Hold(quintptr hWnd, QMdiSubWindow *sub, bool fill, InputModel input)
{
    const quintptr frame = sub->widget()->winId();
    captured_[hWnd].frame = frame;
    QtX11Connection::AddToSaveSet(hWnd);
    // Watched first: a window manager that finishes its own work late (weston's)
    // and takes the window back into its frame is seen doing so.
    x11_.StartWatch(hWnd);
    if (sub->isVisible()) {
        x11_.StartPutInto(hWnd, frame, sub->widget()->size());
    } else {
        x11_.StartPutInto(hWnd, frame);
        const QScopedValueRollback holding(holding_, hWnd);
        ShowSubWindow(sub, fill);
    }
    x11_.FinishWatch();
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

void EditorHost::PrepareSubWindow()
{
    if (pane_ && !spare_)
        spare_ = NewSubWindow();
}

void EditorHost::ShowSubWindowFor(const QString &fileName)
{
    if (!pane_ || !pane_->isVisible())
        return;
    PrepareSubWindow();
    spare_->setWindowTitle(fileName);
    spare_->setWindowIcon(FileIcons::Associated(fileName));
    ShowSubWindow(spare_, true);
}

void EditorHost::EndEditorStart()
{
    x11_.ForgetFoundWindows();
    if (spare_ && spare_->isVisible())
        RemoveSubWindow(spare_);
}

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

void EditorHost::GiveBackToDesktop(quintptr hWnd)
{
    const auto it = captured_.constFind(hWnd);
    if (it == captured_.cend())
        return;
    // Out of our windows first: destroying them would destroy the editor's window
    // with them. The window stays watched: its end must be known, or a new
    // window given its id would pass for it.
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
    takenBefore_.remove(hWnd);
    sizedByUser_.remove(hWnd);
    Forget(hWnd);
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
    x11_.PutInto(hWnd, captured_.value(hWnd).frame);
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

// An editor's dialog is made transient for the main window, so that a window
// manager keeps it above the main window, and it gets the keyboard.
void EditorHost::OnTransientAppeared(quintptr dialog, quintptr owner)
{
    if (!SubWindowOf(owner) || !pane_)
        return;
    x11_.SetTransientFor(dialog, pane_->window()->winId());
    x11_.ActivateWhenMapped(dialog);
}

void EditorHost::ShowTitle(quintptr hWnd)
{
    if (QMdiSubWindow *sub = SubWindowOf(hWnd))
        sub->setWindowTitle(Caption(hWnd));
}

void EditorHost::ShowIcon(quintptr hWnd)
{
    if (QMdiSubWindow *sub = SubWindowOf(hWnd))
        sub->setWindowIcon(IconOf(hWnd, x11_.WindowIcons(hWnd)));
}

QString EditorHost::Caption(quintptr hWnd) const
{
    return CaptionOf(hWnd, x11_.WindowTitle(hWnd));
}

QString EditorHost::CaptionOf(quintptr hWnd, const QString &title) const
{
    return EditorCaption(title, fileNameOf ? fileNameOf(hWnd) : QString());
}

// The editor's own icons, else the icon of its file's type.
QIcon EditorHost::IconOf(quintptr hWnd, const QList<QImage> &images) const
{
    QIcon icon;
    for (const QImage &image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    if (icon.isNull() && fileNameOf)
        icon = FileIcons::Associated(fileNameOf(hWnd));
    return icon;
}

quintptr EditorHost::ActiveOf(const QList<quintptr> &windows) const
{
    if (pane_) {
        const quintptr active = CapturedIn(pane_->activeSubWindow());
        if (active && windows.contains(active))
            return active;
    }
    QList<quintptr> floating;
    for (const quintptr hWnd : windows)
        if (!SubWindowOf(hWnd))
            floating.append(hWnd);
    return x11_.Topmost(floating);
}

void EditorHost::CascadeSubWindows()
{
    if (pane_)
        pane_->cascadeSubWindows();
}

void EditorHost::TileSubWindows()
{
    if (pane_)
        pane_->tileSubWindows();
}

void EditorHost::RestoreAndRaise(quintptr hWnd)
{
    QMdiSubWindow *sub = SubWindowOf(hWnd);
    if (!sub) {
        x11_.RestoreAndRaise(hWnd);
        return;
    }
    sub->showNormal();
    sub->raise();
    pane_->setActiveSubWindow(sub);
}

void EditorHost::Raise(quintptr hWnd)
{
    QMdiSubWindow *sub = SubWindowOf(hWnd);
    if (!sub) {
        x11_.Raise(hWnd);
        return;
    }
    sub->raise();
    pane_->setActiveSubWindow(sub);
}

void EditorHost::Activate(quintptr hWnd)
{
    RestoreAndRaise(hWnd);
    if (SubWindowOf(hWnd))
        FocusEditor(hWnd);
    else
        x11_.Activate(hWnd);
}

void EditorHost::RequestClose(quintptr hWnd)
{
    x11_.SendCloseRequest(hWnd);
}

void EditorHost::PlaceOnDesktop(quintptr hWnd)
{
    const QPoint corner(0, 0);
    const QWidget *main = pane_ ? pane_->window() : nullptr;
    const QPoint at = main && main->isVisible()
                          ? SdiEditorPosition(corner, x11_.FrameGeometry(hWnd).size(), main->frameGeometry())
                          : corner;
    x11_.RestoreAndRaise(hWnd, at);
}

void EditorHost::NoteStartedEditor(qint64 pid)
{
    editor_ = EditorProcess::Of(pid);
    foundByWait_.clear();
    if (pane_ && pane_->isVisible())
        PrepareSubWindow();
}

bool EditorHost::WaitForEditorWindow(int timeoutMs)
{
    foundByWait_ = x11_.WaitForEditorWindow(editor_, timeoutMs, [this] { return EditorRunning(); });
    return !foundByWait_.isEmpty();
}

bool EditorHost::LookForEditorWindow()
{
    foundByWait_ = x11_.EditorTopLevels(editor_);
    return !foundByWait_.isEmpty();
}

bool EditorHost::EditorRunning() const
{
    return ProcessTree::AnyRunning(static_cast<pid_t>(editor_.pid), static_cast<pid_t>(editor_.session));
}

QList<quintptr> EditorHost::EditorTopLevels()
{
    if (!foundByWait_.isEmpty())
        return std::exchange(foundByWait_, {});
    return x11_.EditorTopLevels(editor_);
}

QMdiSubWindow *EditorHost::SubWindowOf(quintptr hWnd) const
{
    const auto it = captured_.constFind(hWnd);
    return it == captured_.cend() ? nullptr : it->sub.data();
}

quintptr EditorHost::CapturedIn(const QObject *object) const
{
    for (auto it = captured_.cbegin(); it != captured_.cend(); ++it) {
        const QObject *sub = it->sub.data();
        for (const QObject *o = object; o; o = o->parent())
            if (o == sub)
                return it.key();
    }
    return 0;
}

void EditorHost::FocusEditor(quintptr hWnd)
{
    x11_.GiveFocus(hWnd);
    editorHasFocus_ = true;
}

void EditorHost::FocusEditor(quintptr hWnd, InputModel input)
{
    x11_.GiveFocus(hWnd, input);
    editorHasFocus_ = true;
}

// The main window itself got the keyboard while an editor had it: from a window
// manager that focuses the window clicked in (a moment after our own hand-over),
// or back from an editor's dialog or another program. The editor keeps it; a
// click on our widgets takes it, as ever, after this. A manager that takes the
// keyboard back from every window it did not activate itself (weston's) is not
// fought: keys then reach the editor while the pointer is over it.
void EditorHost::OnMainWindowFocused()
{
    if (!editorHasFocus_ || !pane_)
        return;
    if (handedBack_.isValid() && !handedBack_.hasExpired(InsistingManagerMs)) {
        editorHasFocus_ = false;
        return;
    }
    if (const quintptr hWnd = CapturedIn(pane_->activeSubWindow())) {
        FocusEditor(hWnd);
        handedBack_.start();
    }
}

void EditorHost::OnClickedInside(quintptr frame)
{
    for (auto it = captured_.cbegin(); it != captured_.cend(); ++it) {
        if (it->frame != frame || !it->sub)
            continue;
        pane_->setActiveSubWindow(it->sub);
        FocusEditor(it.key());
        return;
    }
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

bool EditorHost::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close:
        // The editor decides: it may ask about unsaved text first. Its window's
        // end takes the sub-window away.
        if (qobject_cast<QMdiSubWindow *>(watched)) {
            if (const quintptr hWnd = CapturedIn(watched)) {
                event->ignore();
                RequestClose(hWnd);
                return true;
            }
        }
        break;
    case QEvent::MouseButtonPress:
        if (!watched->isWidgetType())
            break;
        if (const quintptr hWnd = CapturedIn(watched)) {
            FocusEditor(hWnd);
        } else if (editorHasFocus_) {
            editorHasFocus_ = false;
            x11_.SetInputFocus(static_cast<QWidget *>(watched)->window()->winId());
        }
        break;
    case QEvent::Resize:
        if (const quintptr hWnd = CapturedIn(watched)) {
            if (!sizingSubWindow_ && qobject_cast<QMdiSubWindow *>(watched))
                sizedByUser_.insert(hWnd);
            else if (watched == SubWindowOf(hWnd)->widget() && captured_.value(hWnd).frame != 0)
                x11_.ResizeHeldWindow(hWnd, static_cast<QWidget *>(watched)->size());
        }
        ScheduleGeometryConfirmationFor(watched);
        break;
    case QEvent::Move:
        ScheduleGeometryConfirmationFor(watched);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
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
