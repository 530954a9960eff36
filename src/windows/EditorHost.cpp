// EditorHost: its signals and events, the editor start, the sub-windows' titles and icons, raising and arranging them.
#include "windows/EditorHost.h"

#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "platform/FileIcons.h"
#include "platform/ProcessTree.h"
#include "windows/EditorCapture.h"
#include "windows/EditorWindowMenu.h"
#include "windows/Form1.h"

#include <QApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace {

// A window put back after a late window manager took it is looked at again after this.
constexpr int SettleCheckMs = 30;
// A window manager has moved our main window this long after we asked.
constexpr int ManagerMoveMs = 150;

} // namespace

// What happens later starts from the connections made here: window events reported by x11_, two
// single-shot timers, the pane's activation signal and an event filter on the whole application.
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

// The host is a child of form1 and is deleted with it. form1 reaches it through two members,
// editorWindows and editorHost, both set to the same object before its signals are connected.
EditorHost *EditorHost::Install(Form1 &form1)
{
    auto *host = new EditorHost(form1.Picture4, &form1);
    form1.editorWindows = host;
    form1.editorHost = host;
    AppContext &ctx = form1.ctx;
    // Searches the entries on each call, source files first, so a window assigned to an entry
    // later is found without an update here. A window that no entry holds gives an empty name. ctx
    // is captured by reference and must outlive the use of this function.
    host->fileNameOf = [&ctx](quintptr hWnd) {
        for (const uC_FileHead *files : {&ctx.SourceFiles, &ctx.OtherFiles})
            for (const auto &slot : *files)
                if (slot.entry->hWnd == hWnd)
                    return slot.entry->FileName;
        return QString();
    };
    connect(host, &EditorHost::windowEnded, &form1, &Form1::ForgetEditorWindow);
    connect(host, &EditorHost::keptOpen, &form1, [host, &ctx](quintptr hWnd) {
        PutMessage(ctx, QStringLiteral("%1 のエディターを閉じると、保存していない変更は失われます。"
                                       "閉じずにデスクトップに残しました。\r\n")
                            .arg(host->fileNameOf(hWnd)));
    });
    new EditorWindowMenu(form1, *host);
    return host;
}

bool EditorHost::IsWindow(quintptr hWnd) const
{
    return x11_.IsWindow(hWnd);
}

// The editor recorded in the entry goes along with the id, since an X server can give a freed id
// to a new window.
bool EditorHost::IsEditorWindow(const clsFileHead &file) const
{
    return x11_.IsWindowOf(file.hWnd, file.editor);
}

// Keeps one sub-window in reserve in spare_. A call while one is there does nothing, so
// NoteStartedEditor and ShowSubWindowFor can both ask for it.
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
    ShowSubWindow(spare_, PanePlace{});
}

// Closes an editor start, whether or not a window came: a spare sub-window still visible is
// removed, a hidden one stays ready for the next start.
void EditorHost::EndEditorStart()
{
    x11_.ForgetFoundWindows();
    if (spare_ && spare_->isVisible())
        RemoveSubWindow(spare_);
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
    // For a window noted as shared the file name is left empty, so EditorCaption returns the
    // trimmed title alone.
    const bool ownFile = fileNameOf && !shared_.contains(hWnd);
    return EditorCaption(title, ownFile ? fileNameOf(hWnd) : QString());
}

void EditorHost::NoteSharedWindow(quintptr hWnd)
{
    shared_.insert(hWnd);
    ShowTitle(hWnd);
}

// Polls the titles every 50 ms in a nested event loop until one contains fileName or timeoutMs has
// passed. The first match in list order wins; 0 means that the list was empty or nothing matched
// in time. An empty fileName matches the first window at once.
quintptr EditorHost::WaitForWindowNaming(const QString &fileName, const QList<quintptr> &windows, int timeoutMs)
{
    const auto naming = [&]() -> quintptr {
        for (const quintptr hWnd : windows)
            if (x11_.WindowTitle(hWnd).contains(fileName))
                return hWnd;
        return 0;
    };
    quintptr found = naming();
    if (found || windows.isEmpty())
        return found;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if ((found = naming()))
            loop.quit();
    });
    poll.start(50);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // User input is held back during the wait, but timers and other events still run, so the state
    // of this object can change before exec returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return found;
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

// The pane's active sub-window wins when its editor window is in the list; otherwise x11_ picks
// among the listed windows that have no sub-window.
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
    // showNormal undoes both the minimized and the maximized state; Raise leaves that state as it
    // is.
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
    // Making a sub-window active signals nothing when it is active already, so the keyboard is
    // given to the editor here explicitly.
    if (SubWindowOf(hWnd))
        FocusEditor(hWnd);
    else
        x11_.Activate(hWnd);
}

// A terminal asked to close ends the program it runs (vi, say) with whatever
// that holds unsaved, without a question: such an editor's window goes to the
// desktop instead, open, where the user can save and quit. Other editors ask
// about unsaved text themselves.
void EditorHost::RequestClose(quintptr hWnd)
{
    if (!EditorProcess::RunsTerminalProgram(x11_.WindowPid(hWnd))) {
        x11_.SendCloseRequest(hWnd);
        return;
    }
    if (SubWindowOf(hWnd))
        GiveBackToDesktop(hWnd);
    emit keptOpen(hWnd);
}

void EditorHost::PlaceOnDesktop(quintptr hWnd)
{
    const QPoint corner(0, 0);
    const QWidget *main = pane_ ? pane_->window() : nullptr;
    const QPoint at = main && main->isVisible()
                          ? SdiEditorPosition(corner, x11_.FrameGeometry(hWnd).size(), main->frameGeometry())
                          : corner;
    x11_.RestoreAndRaise(hWnd, at);
    x11_.StartWatch(hWnd);
    x11_.FinishWatch();
}

// Begins a new search: editor_ is the process that the wait, look and top-level calls below ask
// about, and windows found for the previous editor are dropped.
void EditorHost::NoteStartedEditor(qint64 pid)
{
    editor_ = EditorProcess::Of(pid);
    foundByWait_.clear();
    if (pane_ && pane_->isVisible())
        PrepareSubWindow();
}

// Keeps what it finds in foundByWait_, so the EditorTopLevels call that follows needs no second
// search. LookForEditorWindow does the same without waiting.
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

// Hands out the result of the last wait or look once and clears it; the next call searches afresh,
// so an old list is not used twice.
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

// Climbs from object through its parents, so a widget deep inside a sub-window still leads to the
// editor window held there. A null object, or one outside the captured sub-windows, gives 0.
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

bool EditorHost::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close:
        // The editor decides: it may ask about unsaved text first. Its window's
        // end takes the sub-window away. The request may take the sub-window
        // away itself: not while it handles its close.
        if (qobject_cast<QMdiSubWindow *>(watched)) {
            if (const quintptr hWnd = CapturedIn(watched)) {
                event->ignore();
                // Only the id is kept for the delayed call, not the sub-window, which may be gone
                // by then. With this as context, nothing runs once the host is destroyed.
                QTimer::singleShot(0, this, [this, hWnd] { RequestClose(hWnd); });
                return true;
            }
        }
        break;
    case QEvent::MouseButtonPress:
        // A press passes through this filter for the native QWindow too, before it reaches a
        // widget; only the widget's counts, and the cast below relies on that.
        if (!watched->isWidgetType())
            break;
        if (const quintptr hWnd = CapturedIn(watched))
            FocusEditor(hWnd);
        else
            TakeKeyboardFromEditors(static_cast<QWidget *>(watched)->window()->winId());
        break;
    case QEvent::Resize:
        // The viewport already has its new size when this event arrives, so the old one is taken
        // from the event.
        if (pane_ && watched == pane_->viewport())
            FollowPaneSize(static_cast<QResizeEvent *>(event)->oldSize());
        if (const quintptr hWnd = CapturedIn(watched)) {
            // While sizingSubWindow_ is unset, a sub-window's resize is recorded as the user's. A
            // resize of its content widget is passed on to the editor's window instead, but not
            // while frame is still 0.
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
    // The handled cases come here too: only the close of a sub-window holding an editor is
    // swallowed, while presses, moves and resizes go on to their receivers.
    return QObject::eventFilter(watched, event);
}
