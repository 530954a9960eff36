#include "windows/Form1Layout.h"

#include "app/AppContext.h"
#include "lang/Form3.h"
#include "project/Form2.h"
#include "windows/CoolBar.h"
#include "windows/EditorWindows.h"
#include "windows/Form1.h"
#include "windows/LayoutRules.h"
#include "windows/WindowPos.h"

#include <QAction>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString System = QStringLiteral("SYSTEM");
// A window manager restores a maximized window's frame within this time.
constexpr qint64 StripSettleMs = 500;

QString MainSection(int mode)
{
    return QStringLiteral("WINDOW_MAIN") + QString::number(mode);
}

bool HasStoredPlacement(const AppContext &ctx, const QString &section)
{
    return !LoadPlacement(ctx.ini, ctx.SysIniPath, section, WindowPlacement{}).NormalRect().isEmpty();
}

bool IsNormal(const QWidget *window)
{
    return !(window->windowState()
             & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Moves content into holder at its top-left corner and shows it there.
void Dock(QWidget *content, QWidget *holder)
{
    if (content->parentWidget() != holder)
        content->setParent(holder);
    content->move(0, 0);
    content->show();
}

} // namespace

Form1Layout::Form1Layout(Form1 &form)
    : QObject(&form), filePaneWidth(LayoutRules::DesignFilePaneWidth),
      messagePaneHeight(LayoutRules::DesignMessagePaneHeight), form1(form)
{
    form1.installEventFilter(this);
    form1.Client->installEventFilter(this);
    for (QWidget *pane : {form1.Picture1, form1.Picture6, form1.Picture2, form1.Picture3})
        pane->installEventFilter(this);
    connect(form1.CoolBar1, &CoolBar::HeightChanged, &form1, &Form1::RefWindow);
    for (int index : {1, 2})
        connect(form1.mnuViewWS[index], &QAction::triggered, this, [this, index] { OnViewWS(index); });
}

void Form1Layout::OnViewWS(int index)
{
    SaveWindowPos(form1.ctx, &form1, form1.ctx.SysIniPath, MainSection(form1.ctx.WndMode));
    form1.mnuViewWS[1]->setChecked(index == 1);
    form1.mnuViewWS[2]->setChecked(index == 2);
    form1.WndModeChg(index);
}

void Form1Layout::WatchToolWindows()
{
    for (QWidget *window : {static_cast<QWidget *>(form1.form2), static_cast<QWidget *>(form1.form3)})
        if (window)
            window->installEventFilter(this);
}

void Form1Layout::FitDockedContents()
{
    if (form1.form2) {
        QWidget *tree = form1.form2->TreeView1;
        tree->resize(tree->parentWidget()->size());
    }
    if (form1.form3) {
        QWidget *text = form1.form3->Text1;
        const QSize holder = text->parentWidget()->size();
        // In the pane the text box leaves the pane's last column free.
        const int widthLess = text->parentWidget() == form1.Picture3 ? 1 : 0;
        text->resize(std::max(0, holder.width() - widthLess), holder.height());
    }
}

void Form1Layout::MaximizeToStrip()
{
    if (form1.ctx.WndMode != 2 || !form1.isMaximized())
        return;
    form1.setWindowState(form1.windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    stripPlaced.start();
    PlaceStrip();
    // A manager that restores the frame without moving or sizing the window
    // still gets the strip placed with the frame it has by then.
    QTimer::singleShot(StripSettleMs, this, [this] {
        stripPlaced.invalidate();
        if (StripWanted())
            PlaceStrip();
    });
}

// The frame at the work area's top-left, as wide as the work area less the
// insets. A window manager draws a maximized window without borders and gives
// them back as it restores it: the frame is measured as it is now.
void Form1Layout::PlaceStrip()
{
    const QRect work = form1.screen()->availableGeometry();
    const int frame = form1.frameGeometry().width() - form1.geometry().width();
    const QString insets = form1.ctx.ini.GetIniString(System, QStringLiteral("INSETS.RIGHT"),
                                                      QStringLiteral("0"), form1.ctx.SysIniPath);
    const int width = LayoutRules::SdiStripWidth(work.width() - frame, insets, form1.minimumSizeHint().width());
    if (form1.frameGeometry().topLeft() != work.topLeft())
        form1.move(work.topLeft());
    if (form1.width() != width)
        form1.resize(width, form1.height());
}

// In SDI mode and not maximized (any longer): the window is a strip.
bool Form1Layout::StripWanted() const
{
    return form1.ctx.WndMode == 2 && !form1.isMaximized();
}

void Form1Layout::PlaceStripAgainWhileSettling()
{
    if (stripPlaced.isValid() && !stripPlaced.hasExpired(StripSettleMs) && StripWanted())
        PlaceStrip();
}

bool Form1Layout::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (watched == form1.Picture1 || watched == form1.Picture6)
            return SplitterMoved(watched, static_cast<QMouseEvent *>(event));
        break;
    case QEvent::WindowStateChange:
        if (watched == &form1)
            form1.Form_Resize();
        break;
    case QEvent::Move:
        if (watched == &form1)
            PlaceStripAgainWhileSettling();
        break;
    case QEvent::Resize:
        // The main window's layout has placed the client area by now; resizing the
        // window from inside that layout pass (on the client's resize) would let the
        // pass finish with stale sizes.
        if (watched == &form1) {
            form1.Form_Resize();
            PlaceStripAgainWhileSettling();
        }
        else if (watched == form1.Client)
            QTimer::singleShot(0, this, &Form1Layout::FollowClientSize);
        else
            FitDockedContents();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The client area can change without the window (the menu bar wrapping).
void Form1Layout::FollowClientSize()
{
    if (form1.Client->size() != ClientRect)
        form1.RefWindow();
}

void Form1Layout::ReadPaneSizes()
{
    const AppContext &ctx = form1.ctx;
    filePaneWidth = LayoutRules::PaneSizeSetting(
        ctx.ini.GetIniString(System, QStringLiteral("TW"), QString::number(filePaneWidth),
                             ctx.SysIniPath),
        filePaneWidth);
    messagePaneHeight = LayoutRules::PaneSizeSetting(
        ctx.ini.GetIniString(System, QStringLiteral("MH"), QString::number(messagePaneHeight),
                             ctx.SysIniPath),
        messagePaneHeight);
    const QSize fitted = FittedPaneSizes();
    filePaneWidth = fitted.width();
    messagePaneHeight = fitted.height();
    paneSizesKnown = true;
}

void Form1Layout::SavePaneSizes()
{
    if (!paneSizesKnown)
        return;
    AppContext &ctx = form1.ctx;
    const QSize fitted = FittedPaneSizes();
    ctx.ini.WriteIniString(System, QStringLiteral("TW"), QString::number(fitted.width()),
                           ctx.SysIniPath);
    ctx.ini.WriteIniString(System, QStringLiteral("MH"), QString::number(fitted.height()),
                           ctx.SysIniPath);
}

void Form1Layout::NotePaneClient(QSize client, int coolBarHeight)
{
    paneClient = client;
    paneCoolBarHeight = coolBarHeight;
}

// Before the panes were ever laid out (a minimized window) there is no client
// area to fit them to: the sizes stay as they are.
QSize Form1Layout::FittedPaneSizes() const
{
    if (paneClient.isEmpty())
        return QSize(filePaneWidth, messagePaneHeight);
    return QSize(LayoutRules::FilePaneWidthInClient(filePaneWidth, paneClient.width()),
                 LayoutRules::MessagePaneHeightInClient(messagePaneHeight, paneClient.height(),
                                                        paneCoolBarHeight));
}

bool Form1Layout::SplitterMoved(QObject *splitter, QMouseEvent *event)
{
    if (event->buttons() != Qt::LeftButton)
        return false;
    const QPoint at = event->position().toPoint();
    if (splitter == form1.Picture1) {
        const auto width = LayoutRules::VerticalSplitterWidth(ClientRect.width(), at.x());
        if (!width)
            return true;
        filePaneWidth = *width;
    } else {
        const auto height = LayoutRules::HorizontalSplitterHeight(
            ClientRect.height(), form1.CoolBar1->height(), at.y());
        if (!height)
            return true;
        messagePaneHeight = *height;
    }
    paneSizesKnown = true;
    form1.RefWindow();
    return true;
}

int Form1::FilePaneWidth() const
{
    return windowLayout->filePaneWidth;
}

int Form1::MessagePaneHeight() const
{
    return windowLayout->messagePaneHeight;
}

void Form1::RefWindow()
{
    if (ctx.WndMode == 2 && IsNormal(this))
        AdjustMainWindowHeight_CoolbarHeight();
    windowLayout->ClientRect = Client->size();
    const QSize client = windowLayout->ClientRect;
    CoolBar1->setGeometry(0, 0, client.width(), CoolBar1->PreferredHeight());
    if (ctx.WndMode != 1 || isMinimized())
        return;

    windowLayout->NotePaneClient(client, CoolBar1->height());
    const auto panes = LayoutRules::MdiPanes(client, CoolBar1->height(),
                                             windowLayout->filePaneWidth,
                                             windowLayout->messagePaneHeight);
    Picture4->setGeometry(panes.Picture4);
    Picture3->setGeometry(panes.Picture3);
    Picture2->setGeometry(panes.Picture2);
    Picture1->setGeometry(panes.Picture1);
    Picture6->setGeometry(panes.Picture6);
    windowLayout->FitDockedContents();
}

void Form1::Form_Resize()
{
    if (ctx.WndMode == 1 && isMinimized()) {
        if (form2)
            form2->hide();
        if (form3)
            form3->hide();
        return;
    }
    if (ctx.WndMode == 2 && isMaximized()) {
        // Once the window manager has finished the maximize, or it would undo the strip.
        QTimer::singleShot(0, windowLayout, &Form1Layout::MaximizeToStrip);
        return;
    }
    if (!isMinimized())
        RefWindow();
}

void Form1::AdjustMainWindowHeight_CoolbarHeight()
{
    int menuHeight = menuBar()->heightForWidth(width());
    if (menuHeight < 0)
        menuHeight = menuBar()->sizeHint().height();
    const int height = menuHeight + CoolBar1->PreferredHeight();
    if (this->height() != height)
        resize(width(), height);
}

void Form1::WndModeChg(int Mode)
{
    const qint16 modeLeft = ctx.WndMode;
    ctx.WndMode = LayoutRules::NormalizedMode(Mode);
    ctx.ini.WriteIniString(System, QStringLiteral("MODE"), QString::number(ctx.WndMode),
                           ctx.SysIniPath);
    windowLayout->WatchToolWindows();

    if (ctx.WndMode == 1) {
        if (IsNormal(this)) {
            // The SDI strip is no size for the panes: without a stored MDI
            // placement the window takes its design size.
            if (modeLeft == 2 && !HasStoredPlacement(ctx, MainSection(1)))
                resize(LayoutRules::DesignWindowSize);
            LoadWindowPos(ctx, this, ctx.SysIniPath, MainSection(1));
        }
        Form_Resize();
        if (form2) {
            Dock(form2->TreeView1, Picture2);
            form2->hide();
        }
        if (form3) {
            form3->hide();
            Dock(form3->Text1, Picture3);
        }
        windowLayout->ReadPaneSizes();
    } else {
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        if (form2) {
            Dock(form2->TreeView1, form2);
            form2->show();
        }
        if (form3) {
            Dock(form3->Text1, form3);
            form3->show();
        }
        windowLayout->FitDockedContents();
        if (IsNormal(this))
            LoadWindowPos(ctx, this, ctx.SysIniPath, MainSection(2));
        AdjustMainWindowHeight_CoolbarHeight();
    }

    if (editorWindows) {
        for (int i = 1; i <= ctx.SourceCount; ++i) {
            const auto entry = ctx.SourceFiles.Item(i);
            if (!entry || entry->hWnd == 0)
                continue;
            if (ctx.WndMode == 1)
                editorWindows->TakeIntoPane(entry->hWnd);
            else
                editorWindows->GiveBackToDesktop(entry->hWnd);
        }
        // Other files' windows stay where they are, except in the pane that SDI
        // hides: there they could no longer be seen.
        if (ctx.WndMode == 2)
            for (const auto &slot : ctx.OtherFiles)
                if (slot.entry->hWnd != 0)
                    editorWindows->GiveBackToDesktop(slot.entry->hWnd);
    }
    if (ctx.WndMode == 2)
        activateWindow();
    update();
    RefWindow();
}
