#include "windows/EditorHost.h"

#include "platform/ProcessTree.h"
#include "windows/Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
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

} // namespace

EditorHost::EditorHost(QMdiArea *pane, QObject *parent) : QObject(parent), pane_(pane)
{
    connect(&x11_, &X11Windows::windowDestroyed, this, &EditorHost::Forget);
    connect(&x11_, &X11Windows::clickedInside, this, &EditorHost::OnClickedInside);
    connect(pane, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (const quintptr hWnd = CapturedIn(sub))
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
    return host;
}

bool EditorHost::IsWindow(quintptr hWnd) const
{
    return x11_.IsWindow(hWnd);
}

void EditorHost::TakeIntoPane(quintptr hWnd)
{
    if (captured_.contains(hWnd)) {
        RestoreAndRaise(hWnd);
        return;
    }
    if (!pane_ || !x11_.IsWindow(hWnd))
        return;
    x11_.Withdraw(hWnd);
    if (!x11_.IsWindow(hWnd))
        return;
    const QSize size = x11_.WindowSize(hWnd);
    auto *sub = new QMdiSubWindow;
    sub->setWindowTitle(x11_.WindowTitle(hWnd));
    // A native sub-window keeps overlapping editors stacked as their frames are.
    sub->setAttribute(Qt::WA_NativeWindow);
    QWidget *container = QWidget::createWindowContainer(QWindow::fromWinId(hWnd), sub);
    container->resize(size);
    sub->setWidget(container);
    sub->installEventFilter(this);
    captured_.insert(hWnd, {sub, 0});
    pane_->addSubWindow(sub);
    sub->show();
    RestackNativeSiblings(pane_);
    sub->resize(sub->size() - container->size() + size);
    sub->move(0, 0);

    QtX11Connection::Sync();
    QtX11Connection::AddToSaveSet(hWnd);
    x11_.WatchForDestroy(hWnd);
    const quintptr frame = x11_.ParentOf(hWnd);
    x11_.InterceptClicks(frame);
    captured_[hWnd].frame = frame;
    if (pane_->activeSubWindow() == sub)
        FocusEditor(hWnd);
    emit windowCaptured(hWnd);
}

void EditorHost::GiveBackToDesktop(quintptr hWnd)
{
    const auto it = captured_.constFind(hWnd);
    if (it == captured_.cend())
        return;
    QMdiSubWindow *sub = it->sub;
    const QPoint rootPos = sub && sub->widget() ? sub->widget()->mapToGlobal(QPoint(0, 0)) : QPoint();
    x11_.StopWatching(hWnd);
    // Out of our windows first: destroying them would destroy the editor's window
    // with them. Qt unmaps the foreign window as its container goes, so it is
    // mapped again only after Qt let go of it.
    x11_.MoveToRoot(hWnd, rootPos);
    Forget(hWnd);
    QtX11Connection::Sync();
    x11_.Map(hWnd);
}

void EditorHost::GiveAllBackToDesktop()
{
    for (const quintptr hWnd : captured_.keys())
        GiveBackToDesktop(hWnd);
}

void EditorHost::Forget(quintptr hWnd)
{
    const Captured captured = captured_.take(hWnd);
    if (!captured.sub)
        return;
    captured.sub->removeEventFilter(this);
    if (pane_)
        pane_->removeSubWindow(captured.sub);
    delete captured.sub;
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

void EditorHost::RequestClose(quintptr hWnd)
{
    x11_.SendCloseRequest(hWnd);
}

void EditorHost::RestoreAtScreenTopLeft(quintptr hWnd)
{
    x11_.RestoreAndRaise(hWnd, true);
}

void EditorHost::NoteStartedEditor(qint64 pid)
{
    editor_ = EditorProcess::Of(pid);
    foundByWait_.clear();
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
    x11_.SetInputFocus(hWnd);
    editorHasFocus_ = true;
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

bool EditorHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && qobject_cast<QMdiSubWindow *>(watched)) {
        // The editor decides: it may ask about unsaved text first. Its window's
        // end takes the sub-window away.
        if (const quintptr hWnd = CapturedIn(watched)) {
            event->ignore();
            RequestClose(hWnd);
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        if (const quintptr hWnd = CapturedIn(watched)) {
            FocusEditor(hWnd);
        } else if (editorHasFocus_) {
            editorHasFocus_ = false;
            x11_.SetInputFocus(static_cast<QWidget *>(watched)->window()->winId());
        }
    }
    return QObject::eventFilter(watched, event);
}
