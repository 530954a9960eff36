#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "platform/MessageBoxService.h"
#include "platform/X11Windows.h"
#include "windows/EditorHost.h"
#include "windows/Form1.h"
#include "windows/Form9.h"
#include "windows/WindowPos.h"
#include "XView.h"

#include <QApplication>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <csignal>
#include <memory>

namespace {

const QString TestEditor = QStringLiteral(QUANDELORY_BUILD_DIR "/test_editor");

struct Report
{
    QStringList lines;

    static Report Read(const QString &path)
    {
        QFile file(path);
        Report report;
        if (file.open(QIODevice::ReadOnly))
            report.lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        return report;
    }
    QList<quintptr> Windows(const QString &kind) const
    {
        QList<quintptr> ids;
        for (const QString &line : lines)
            if (line.startsWith(kind + u' '))
                ids << line.section(u' ', 1, 1).toULongLong();
        return ids;
    }
    int Count(const QString &line) const { return lines.count(line); }
};

bool HasChildProcess(qint64 pid)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            return true;
    }
    return false;
}

// Notes, while it lives, the input that reaches our widgets.
class InputWatch : public QObject
{
public:
    InputWatch() { qApp->installEventFilter(this); }
    QList<int> keys;
    QSet<const QObject *> mouseTargets;
    // Those that got a press, a release or a move with a button held: a mere
    // hover over a splitter moves nothing.
    QSet<const QObject *> buttonTargets;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            keys << static_cast<QKeyEvent *>(event)->key();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            mouseTargets << watched;
            if (event->type() != QEvent::MouseMove || static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
                buttonTargets << watched;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// weston maps our window's frame in the screen's corner and places it only once
// XWayland has shown the window's first picture, late under load: the tests
// measure from where it stays, once we know where that is. There the wait ends
// when the window has moved from where it first showed and then held still.
// Other managers place the window as they take it: the wait ends once it is
// managed and has held still. At the limit in any case.
void WaitUntilPlaced(const QWidget &window, const XView &x)
{
    constexpr int StillMs = 250;
    const bool placedLate = x.WindowManagerName().startsWith(QLatin1String("Weston"));
    const QPoint first = x.RootPosition(window.winId());
    QPoint last = first;
    QElapsedTimer still;
    still.start();
    const auto placed = [&] {
        return still.hasExpired(StillMs) && (placedLate ? last != first : x.IsManaged(window.winId()));
    };
    const QDeadlineTimer limit(3000);
    while (!limit.hasExpired() && !placed()) {
        QTest::qWait(20);
        const QPoint now = x.RootPosition(window.winId());
        if (now != last || window.mapToGlobal(QPoint(0, 0)) != now) {
            last = now;
            still.restart();
        }
    }
}

// Rows for a test of clicks into the editor. An editor whose window takes no
// button events leaves them to the window it sits in: ours.
void ClickRows()
{
    QTest::addColumn<QString>("options");
    QTest::newRow("bare X server") << QString();
    QTest::newRow("window manager") << QString();
    QTest::newRow("editor that takes no clicks") << QStringLiteral("--no-mouse");
    QTest::newRow("editor that takes no clicks, window manager") << QStringLiteral("--no-mouse");
}

// Rows for a test that runs both on a bare X server and under a window manager.
void WithAndWithoutWindowManager()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("bare X server") << false;
    QTest::newRow("window manager") << true;
}

// The keyboard focus lies on the window or on one of its descendants (a
// toolkit's own focus window, say).
bool FocusIsWithin(X11Windows &x11, quintptr window)
{
    for (quintptr w = x11.FocusedWindow(); w && w != x11.Root(); w = x11.ParentOf(w))
        if (w == window)
            return true;
    return false;
}

using WindowQuery = void (*)(X11Windows &, quintptr);

// The window manager of the rows that run under one: openbox, or the command in
// QUANDELORY_TEST_WINDOW_MANAGER (the test runs once more under the X11 managers
// of other desktops).
QStringList WindowManagerCommand()
{
    return QProcess::splitCommand(
        qEnvironmentVariable("QUANDELORY_TEST_WINDOW_MANAGER", QStringLiteral("openbox --sm-disable")));
}

const char NoKeyboardHere[] = "in this session a captured editor does not hold the keyboard: the window manager "
                              "takes it back (weston's), or the shell leaves it with its main window (mutter's)";

} // namespace

Q_DECLARE_METATYPE(WindowQuery)

class tst_EditorCapture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void captureRule_data();
    void captureRule();
    void subWindowIsShownAsTheEditorStarts_data();
    void subWindowIsShownAsTheEditorStarts();
    void editorDrawingReachesTheScreen();
    void keyboardFollowsTheActiveEditor();
    void clickIntoTheEditorHandsItTheKeyboard_data();
    void clickIntoTheEditorHandsItTheKeyboard();
    void aManagerThatTakesTheKeyboardBackIsNotFought();
    void keysReachTheEditorUnderThePointerOnASeat();
    void dragInTheEditorLeavesThePanesAlone_data();
    void dragInTheEditorLeavesThePanesAlone();
    void closingTheSubWindowAsksTheEditor_data();
    void closingTheSubWindowAsksTheEditor();
    void reopensAfterTheEditorClosedItsWindow_data();
    void reopensAfterTheEditorClosedItsWindow();
    void aClosedEditorsWindowIsNoLongerTheFiles_data();
    void aClosedEditorsWindowIsNoLongerTheFiles();
    void modeSwitchMovesWindowsWithoutLosingThem_data();
    void modeSwitchMovesWindowsWithoutLosingThem();
    void sdiPlacesTheWindowAtTheScreenTopLeft_data();
    void sdiPlacesTheWindowAtTheScreenTopLeft();
    void sdiLeavesNoEditorInTheHiddenPane();
    void aSubWindowThatFillsThePaneFollowsIt_data();
    void aSubWindowThatFillsThePaneFollowsIt();
    void arrangedEditorsGetAUsableSize_data();
    void arrangedEditorsGetAUsableSize();
    void theArrangementSurvivesSdi();
    void windowFollowsTheEditorsOwnSizeUntilTheUserSizesIt_data();
    void windowFollowsTheEditorsOwnSizeUntilTheUserSizesIt();
    void popupsOpenAtThePointer_data();
    void popupsOpenAtThePointer();
    void takeFocusEditorFocusesItsOwnWidget();
    void dialogsComeAboveTheMainWindowWithTheKeyboard_data();
    void dialogsComeAboveTheMainWindowWithTheKeyboard();
    void editorThatWithdrawsItsWindowLeavesThePane();
    void subWindowShowsTheEditorsTitleAndIcon();
    void windowMenuListsTheOpenEditors();
    void aOneInstanceEditorsWindowIsShownForTheFileHandedToIt();
    void sdiMaximizeByTheWindowManagerMakesTheStrip_data();
    void sdiMaximizeByTheWindowManagerMakesTheStrip();
    void toolkitEditorWorksInThePane_data();
    void toolkitEditorWorksInThePane();
    void failedStartEndsTheOpenCleanly();
    void exitGivesWindowsBackBeforeAskingThemToClose();
    void capturesXtermRunningVi();
    void aTerminalEditorIsNotClosedUnasked_data();
    void aTerminalEditorIsNotClosedUnasked();
    void queriesLeaveNoEventBehind_data();
    void queriesLeaveNoEventBehind();
    void windowGoneBeforeItIsWatchedIsReportedEnded();
    void withdrawWaitsForTheManagerToLetGo_data();
    void withdrawWaitsForTheManagerToLetGo();
    void managerKnownByNameIsNotWaitedFor();
    void windowIsTakenAsSoonAsItsManagerFramesIt();
    void anEditorTakenBackLateGetsTheKeyboardBack();

private:
    clsFileHead *AddEntry(const QString &kind, const QString &name);
    void Open(clsFileHead *entry, const QString &kind, const QString &options, bool editorOnly = false);
    void SetWindowManager(bool on);
    void StopWindowManager();
    QPoint EmptyMenuBarSpot() const;
    Report ReportOf() const { return Report::Read(reportPath_); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedMessageBoxes> boxes_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<Form1> form1_;
    EditorHost *host_ = nullptr;
    QString reportPath_;
    QList<qint64> started_;
    std::unique_ptr<QProcess> windowManager_;
    XView x_;
    // The session's own window manager (a Wayland compositor's, for XWayland)
    // manages every window: no other can take over, and no row runs without one.
    bool sessionWindowManager_ = false;
    // False where a captured editor does not hold the keyboard: the session's
    // manager takes it back from every window it did not activate (weston's),
    // or the shell leaves it with the main window (under mutter on Wayland).
    bool keyboardCanBeHeld_ = true;
};

void tst_EditorCapture::initTestCase()
{
    // Another desktop's X11 manager runs for the whole session, as on that
    // desktop: started anew for each row, mutter --x11 is not always ready for
    // the clicks that follow. The rows without a manager run under openbox's run.
    if (qEnvironmentVariableIsSet("QUANDELORY_TEST_WINDOW_MANAGER"))
        SetWindowManager(true);
    sessionWindowManager_ = x_.WindowManagerAnnounced();
    keyboardCanBeHeld_ = x_.ClientsMayTakeTheKeyboard() && X11Windows().EditorsMayHoldTheKeyboard();
}

// Rows whose name ends in "window manager" run under one; all others without
// one, unless the session has its own.
void tst_EditorCapture::init()
{
    if (sessionWindowManager_ && QByteArray(QTest::currentDataTag()) == "bare X server")
        QSKIP("the session's window manager cannot be left out; the row with a window manager runs instead");
    SetWindowManager(QByteArray(QTest::currentDataTag()).endsWith("window manager"));
    dir_ = std::make_unique<QTemporaryDir>();
    boxes_ = std::make_unique<ScriptedMessageBoxes>();
    ctx_ = std::make_unique<AppContext>();
    ctx_->SetServices(boxes_.get());
    ctx_->SysIniPath = dir_->filePath(QStringLiteral("quandelory.ini"));
    ctx_->ProjectDir = dir_->path();
    ctx_->ProjectFile = dir_->filePath(QStringLiteral("test.qpj"));
    ctx_->WndMode = 1;
    form1_ = std::make_unique<Form1>(*ctx_);
    host_ = EditorHost::Install(*form1_);
    form1_->Picture4->setGeometry(0, 0, 900, 600);
    form1_->resize(1000, 800);
    form1_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form1_.get(), 20000));
    if (sessionWindowManager_)
        WaitUntilPlaced(*form1_, x_);
    reportPath_ = dir_->filePath(QStringLiteral("report.txt"));
}

void tst_EditorCapture::cleanup()
{
    // The shell's own way out: its editors' windows go back to the desktop before
    // its window goes. Destroyed with them inside, the windows would reach the
    // desktop through the server's save-set while their editors are being killed;
    // mutter 43 has been seen to crash on that.
    if (form1_)
        form1_->close();
    form1_.reset();
    // Never 0 or less: kill() would end our whole process group, the test run too.
    for (const qint64 pid : std::as_const(started_))
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    started_.clear();
    ctx_.reset();
    dir_.reset();
}

void tst_EditorCapture::cleanupTestCase()
{
    StopWindowManager();
}

void tst_EditorCapture::SetWindowManager(bool on)
{
    if (sessionWindowManager_)
        return;
    if (on && !windowManager_) {
        const QStringList command = WindowManagerCommand();
        if (command.isEmpty() || QStandardPaths::findExecutable(command.first()).isEmpty())
            QSKIP(qPrintable(command.value(0) + QStringLiteral(" is not installed (scripts/setup installs it)")));
        windowManager_ = std::make_unique<QProcess>();
        windowManager_->setStandardOutputFile(QProcess::nullDevice());
        windowManager_->setStandardErrorFile(QProcess::nullDevice());
        windowManager_->start(command.first(), command.mid(1));
        QVERIFY(windowManager_->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(x_.WindowManagerIsManaging(), 20000);
    } else if (!on) {
        StopWindowManager();
    }
}

void tst_EditorCapture::StopWindowManager()
{
    if (!windowManager_)
        return;
    windowManager_->terminate();
    windowManager_->waitForFinished();
    windowManager_.reset();
}

// On the screen, right of the last menu: a click there opens nothing.
QPoint tst_EditorCapture::EmptyMenuBarSpot() const
{
    QMenuBar *bar = form1_->menuBar();
    const QRect lastMenu = bar->actionGeometry(bar->actions().last());
    return bar->mapToGlobal(QPoint((lastMenu.right() + bar->width()) / 2, lastMenu.center().y()));
}

clsFileHead *tst_EditorCapture::AddEntry(const QString &kind, const QString &name)
{
    QFile file(dir_->filePath(name));
    file.open(QIODevice::WriteOnly);
    uC_FileHead &files = kind == QLatin1String("c") ? ctx_->SourceFiles : ctx_->OtherFiles;
    auto entry = files.Add(QStringLiteral("_") + kind + name);
    entry->FileName = name;
    entry->FullPath = file.fileName();
    entry->Key = QStringLiteral("_") + kind + name;
    (kind == QLatin1String("c") ? ctx_->SourceCount : ctx_->OtherCount)++;
    return entry.get();
}

void tst_EditorCapture::Open(clsFileHead *entry, const QString &kind, const QString &options, bool editorOnly)
{
    ctx_->EditorPath = QStringLiteral("\"%1\" --report \"%2\" %3").arg(TestEditor, reportPath_, options);
    ctx_->OpenKind = kind;
    ctx_->OpenKey = entry->Key;
    ctx_->EditorOnly = editorOnly;
    form1_->Open_Editor(entry->FullPath);
    ctx_->EditorOnly = false;
    if (ctx_->procInfo.pid)
        started_ << ctx_->procInfo.pid;
}

void tst_EditorCapture::captureRule_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("takesLast");

    for (const bool wm : {false, true}) {
        const char *suffix = wm ? ", window manager" : "";
        const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QString::fromLatin1(name) + QString::fromLatin1(suffix))); };
        row("source, late window") << "c" << "--delay 300" << 0 << false;
        row("source, two windows: first") << "c" << "--windows 2" << 600 << false;
        row("other in editor, two windows: last") << "o" << "--windows 2" << 600 << true;
        row("override-redirect never taken") << "c" << "--override" << 0 << false;
        row("transient never taken") << "o" << "--transient" << 600 << true;
        row("forking editor") << "c" << "--fork --delay 400" << 0 << false;
    }
}

void tst_EditorCapture::captureRule()
{
    QFETCH(QString, kind);
    QFETCH(QString, options);
    QFETCH(int, waitMs);
    QFETCH(bool, takesLast);

    ctx_->EditorWaitMs = waitMs;
    bool waitDialogShown = false;
    if (waitMs > 0)
        QTimer::singleShot(0, this, [&] { waitDialogShown = qobject_cast<Form9 *>(QApplication::activeModalWidget()); });
    clsFileHead *entry = AddEntry(kind, QStringLiteral("my file.c"));
    Open(entry, kind, options, kind == QLatin1String("o"));

    // The editor reports a window just after mapping it: the shell may be quicker.
    const int windows = options.contains(QStringLiteral("--windows 2")) ? 2 : 1;
    QTRY_COMPARE(ReportOf().Windows(QStringLiteral("map")).size(), windows);
    const Report report = ReportOf();
    const QList<quintptr> mapped = report.Windows(QStringLiteral("map"));
    QCOMPARE(report.Count(QStringLiteral("arg ") + entry->FullPath), 1);
    QCOMPARE(entry->hWnd, takesLast ? mapped.last() : mapped.first());
    QCOMPARE(waitDialogShown, waitMs > 0);
    QCOMPARE(ctx_->OpenKind, QString());
    QCOMPARE(ctx_->OpenBusy, qint16(0));
    QVERIFY(!ctx_->CaptureDone);

    QMdiSubWindow *sub = host_->SubWindowOf(entry->hWnd);
    QVERIFY(sub);
    // Taken the first time, the window is sized so that its sub-window fills the pane.
    QCOMPARE(sub->geometry(), QRect(QPoint(0, 0), form1_->Picture4->viewport()->size()));
    QTRY_COMPARE(host_->X11().WindowSize(entry->hWnd), sub->widget()->size());
    QCOMPARE(form1_->Picture4->activeSubWindow(), sub);
    QVERIFY(host_->X11().ParentOf(entry->hWnd) != host_->X11().Root());
    QTRY_VERIFY(x_.IsMapped(entry->hWnd));
    QTRY_COMPARE(x_.RootPosition(entry->hWnd), sub->widget()->mapToGlobal(QPoint(0, 0)));
}

void tst_EditorCapture::subWindowIsShownAsTheEditorStarts_data()
{
    QTest::addColumn<int>("wndMode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("editorOnly");
    QTest::addColumn<bool>("shownAtStart");
    QTest::newRow("source file, in the pane") << 1 << "c" << false << true;
    QTest::newRow("other file opened in the editor") << 1 << "o" << true << true;
    QTest::newRow("other file opened from the tree") << 1 << "o" << false << false;
    QTest::newRow("source file, on the desktop") << 2 << "c" << false << false;
}

// The sub-window the editor's window is to go in shows, under the file's name,
// while the editor starts; the window goes into that very sub-window.
void tst_EditorCapture::subWindowIsShownAsTheEditorStarts()
{
    QFETCH(int, wndMode);
    QFETCH(QString, kind);
    QFETCH(bool, editorOnly);
    QFETCH(bool, shownAtStart);
    if (wndMode != ctx_->WndMode)
        form1_->WndModeChg(wndMode);
    clsFileHead *entry = AddEntry(kind, QStringLiteral("a.c"));
    QList<QPair<QMdiSubWindow *, QString>> seenWhileStarting;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        if (seenWhileStarting.isEmpty() && ctx_->OpenBusy)
            for (QMdiSubWindow *sub : form1_->Picture4->subWindowList())
                seenWhileStarting.append({sub, sub->isVisible() ? sub->windowTitle() : QString()});
    });
    look.start(5);
    Open(entry, kind, QStringLiteral("--delay 300"), editorOnly);
    look.stop();

    QVERIFY(entry->hWnd);
    QMdiSubWindow *holding = host_->SubWindowOf(entry->hWnd);
    QCOMPARE(holding != nullptr, shownAtStart);
    QCOMPARE(form1_->Picture4->subWindowList().size(), shownAtStart ? 1 : 0);
    if (!shownAtStart) {
        QVERIFY(seenWhileStarting.isEmpty());
        return;
    }
    QCOMPARE(seenWhileStarting.size(), 1);
    QCOMPARE(seenWhileStarting.first().first, holding);
    QCOMPARE(seenWhileStarting.first().second, QStringLiteral("a.c"));
    QCOMPARE(holding->geometry(), QRect(QPoint(0, 0), form1_->Picture4->viewport()->size()));
    QTRY_COMPARE(host_->X11().WindowSize(entry->hWnd), holding->widget()->size());
    QTRY_COMPARE(host_->X11().ParentOf(entry->hWnd), quintptr(holding->widget()->winId()));
    QTRY_VERIFY(x_.IsMapped(entry->hWnd));
}

void tst_EditorCapture::editorDrawingReachesTheScreen()
{
    // As in the main window's layout: the splitter lies behind the editor pane,
    // overlapping it.
    form1_->Picture1->setGeometry(8, 0, 902, 600);
    form1_->Picture1->setAutoFillBackground(true);
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    QVERIFY(host_->SubWindowOf(entry->hWnd));
    // The test editor draws a black square at 10,10 .. 50,50 on a white ground.
    // Read from the main window, which holds what the screen shows of it: a
    // compositing server (XWayland) keeps no picture of the root.
    const QPoint origin = x_.RootPosition(entry->hWnd) - x_.RootPosition(form1_->winId());
    const auto pixel = [&](int x, int y) {
        return QApplication::primaryScreen()->grabWindow(form1_->winId(), origin.x() + x, origin.y() + y, 1, 1).toImage().pixel(0, 0);
    };
    const QPoint menuBarCorner = form1_->menuBar()->mapTo(form1_.get(), QPoint(1, 1));
    const QRgb ownPixel = QApplication::primaryScreen()
                              ->grabWindow(form1_->winId(), menuBarCorner.x(), menuBarCorner.y(), 1, 1)
                              .toImage()
                              .pixel(0, 0);
    if (ownPixel != form1_->menuBar()->palette().color(QPalette::Window).rgb())
        QSKIP("this X server gives no picture of a window's contents (XWayland does not)");
    QTRY_COMPARE(pixel(30, 30), qRgb(0, 0, 0));
    QCOMPARE(pixel(100, 100), qRgb(255, 255, 255));
}

void tst_EditorCapture::keyboardFollowsTheActiveEditor()
{
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    QMdiSubWindow *sub = host_->SubWindowOf(entry->hWnd);
    QVERIFY(sub);
    if (!keyboardCanBeHeld_)
        QSKIP(NoKeyboardHere);
    QTRY_COMPARE(host_->X11().FocusedWindow(), entry->hWnd);
    x_.PressKeyOnFocus("a");
    QTRY_COMPARE(ReportOf().Count(QStringLiteral("key a")), 1);

    // A click on our own widgets takes the keyboard back ...
    QTest::mouseClick(form1_->menuBar(), Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(400, 5));
    QTRY_COMPARE(host_->X11().FocusedWindow(), quintptr(form1_->winId()));
    x_.PressKeyOnFocus("b");
    // ... and a click on the editor's sub-window hands it over again.
    QTest::mouseClick(sub, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(sub->width() / 2, 4));
    QTRY_COMPARE(host_->X11().FocusedWindow(), entry->hWnd);
    x_.PressKeyOnFocus("c");
    QTRY_COMPARE(ReportOf().Count(QStringLiteral("key c")), 1);
    QCOMPARE(ReportOf().Count(QStringLiteral("key b")), 0);
}

void tst_EditorCapture::clickIntoTheEditorHandsItTheKeyboard_data()
{
    ClickRows();
}

void tst_EditorCapture::clickIntoTheEditorHandsItTheKeyboard()
{
    QFETCH(QString, options);
    if (!x_.CanFakeInput())
        QSKIP("no XTEST (scripts/setup installs libxtst-dev)");
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), options);
    QVERIFY(host_->SubWindowOf(entry->hWnd));
    QTRY_VERIFY(x_.IsMapped(entry->hWnd));
    if (!keyboardCanBeHeld_)
        QSKIP(NoKeyboardHere);
    QTRY_COMPARE(host_->X11().FocusedWindow(), entry->hWnd);

    // A click on an empty stretch of our menu bar takes the keyboard, to one
    // of our windows (answering a manager's WM_TAKE_FOCUS, Qt may put it on the
    // native window of a widget inside the main window). Where the keyboard is
    // is asked once the click has arrived: a manager may hand the main window
    // the keyboard for a moment on its own (mutter's, after the take) ...
    InputWatch ours;
    x_.Click(EmptyMenuBarSpot());
    QTRY_VERIFY(ours.buttonTargets.contains(form1_->menuBar()));
    QTRY_VERIFY(QWidget::find(WId(host_->X11().FocusedWindow())));
    x_.TypeKey("b");
    QTRY_VERIFY(ours.keys.contains(Qt::Key_B));

    // ... and a click inside the editor's own window hands it over, the click
    // itself reaching the editor when it takes clicks.
    x_.Click(x_.RootPosition(entry->hWnd) + QPoint(100, 100));
    if (options.isEmpty()) {
        QTRY_COMPARE(ReportOf().Count(QStringLiteral("release 1")), 1);
        QCOMPARE(ReportOf().Count(QStringLiteral("press 1")), 1);
    }
    QTRY_COMPARE(host_->X11().FocusedWindow(), entry->hWnd);
    x_.TypeKey("c");
    QTRY_COMPARE(ReportOf().Count(QStringLiteral("key c")), 1);
    QCOMPARE(ReportOf().Count(QStringLiteral("key b")), 0);
    QVERIFY(!ours.keys.contains(Qt::Key_C));
}

void tst_EditorCapture::aManagerThatTakesTheKeyboardBackIsNotFought()
{
    if (!x_.CanFakeInput())
        QSKIP("no XTEST (scripts/setup installs libxtst-dev)");
    if (!keyboardCanBeHeld_)
        QSKIP(NoKeyboardHere);
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    QVERIFY(host_->SubWindowOf(entry->hWnd));
    QTRY_COMPARE(host_->X11().FocusedWindow(), entry->hWnd);

    // Once the manager has taken the keyboard back after a click into the
    // editor and our one hand-over, the shell lets it be: no tug of war.
    const quintptr main = form1_->winId();
    x_.Click(EmptyMenuBarSpot());
    QTRY_COMPARE(host_->X11().FocusedWindow(), main);
    InsistingManager manager(entry->hWnd, main);
    x_.Click(x_.RootPosition(entry->hWnd) + QPoint(100, 100));
    QTRY_VERIFY(manager.TakenBack() >= 1);
    QTest::qWait(500);
    const int takenBack = manager.TakenBack();
    QVERIFY2(takenBack <= 3, qPrintable(QStringLiteral("taken back %1 times").arg(takenBack)));
    QCOMPARE(host_->X11().FocusedWindow(), main);
    QTest::qWait(200);
    QCOMPARE(manager.TakenBack(), takenBack);
}

// Typed on the seat itself, as a user types; the compositor's output window
// sits at the seat's screen origin, so both share coordinates. Keys typed after
// a click into the editor reach it while the pointer is over it, everywhere.
// Where the editor holds the keyboard (kwin), they still do when the pointer
// has moved away. Where it does not, the keyboard stays with the main window:
// weston's manager takes it back, and under mutter the shell leaves it there
// (mutter takes the keyboard from the session when an X window it does not
// manage gets the focus). Keys then reach the editor as X gives them to the
// window under the pointer inside the focus window, and with the pointer
// elsewhere they come to us: never nowhere.
void tst_EditorCapture::keysReachTheEditorUnderThePointerOnASeat()
{
    const QByteArray seatDisplay = qgetenv("QUANDELORY_SEAT_DISPLAY");
    if (seatDisplay.isEmpty())
        QSKIP("needs a compositor with a seat: tests/with-display tests/with-weston --seat");
    const XView seat(seatDisplay.constData());
    if (!seat.CanFakeInput())
        QSKIP("no XTEST on the seat's X server");
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    const QMdiSubWindow *sub = host_->SubWindowOf(entry->hWnd);
    QVERIFY(sub);
    QTRY_VERIFY(x_.IsMapped(entry->hWnd));
    const QPoint inEditor = x_.RootPosition(entry->hWnd) + QPoint(sub->widget()->width() / 2, sub->widget()->height() / 2);
    // The compositor follows the seat's pointer once it has entered its window
    // (weston's window leaves a margin of the seat's screen free), and XWayland
    // follows the compositor: the pointer moves on until XWayland has it over
    // the editor.
    seat.MovePointer(QPoint(1270, 1010));
    QTRY_VERIFY2([&] {
        seat.NudgePointer(inEditor);
        return (x_.PointerPosition() - inEditor).manhattanLength() <= 1;
    }(), qPrintable(QStringLiteral("pointer at %1,%2").arg(x_.PointerPosition().x()).arg(x_.PointerPosition().y())));
    seat.PressButton();
    seat.ReleaseButton();
    QTRY_VERIFY2(ReportOf().Count(QStringLiteral("press 1")) == 1, qPrintable(ReportOf().lines.join(u'|')));
    seat.TypeText(QStringLiteral("q"));
    QTRY_VERIFY2(ReportOf().Count(QStringLiteral("key q")) == 1, qPrintable(ReportOf().lines.join(u'|')));

    InputWatch ours;
    const QPoint menuBar = EmptyMenuBarSpot();
    QTRY_VERIFY([&] {
        seat.NudgePointer(menuBar);
        return (x_.PointerPosition() - menuBar).manhattanLength() <= 1;
    }());
    seat.TypeText(QStringLiteral("w"));
    const bool editorHoldsTheKeyboard =
        host_->X11().EditorsMayHoldTheKeyboard() && x_.WindowManagerName() != QLatin1String("Weston WM");
    if (editorHoldsTheKeyboard) {
        QTRY_COMPARE(ReportOf().Count(QStringLiteral("key w")), 1);
        QVERIFY(!ours.keys.contains(Qt::Key_W));
    } else {
        QTRY_VERIFY(ours.keys.contains(Qt::Key_W));
        QCOMPARE(ReportOf().Count(QStringLiteral("key w")), 0);
    }
}

void tst_EditorCapture::dragInTheEditorLeavesThePanesAlone_data()
{
    ClickRows();
}

void tst_EditorCapture::dragInTheEditorLeavesThePanesAlone()
{
    QFETCH(QString, options);
    if (!x_.CanFakeInput())
        QSKIP("no XTEST (scripts/setup installs libxtst-dev)");
    // The editor fills the pane: its window reaches almost to the pane's edges,
    // where the splitters lie just outside.
    const QSize pane = form1_->Picture4->size();
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), options);
    const QPointer<QMdiSubWindow> sub = host_->SubWindowOf(entry->hWnd);
    QVERIFY(sub);
    QTRY_VERIFY(x_.IsMapped(entry->hWnd));
    QVERIFY(sub);
    QTRY_COMPARE(host_->X11().WindowSize(entry->hWnd), sub->widget()->size());
    const QSize editor = host_->X11().WindowSize(entry->hWnd);
    const int filePaneWidth = form1_->FilePaneWidth();
    const int messagePaneHeight = form1_->MessagePaneHeight();
    const QRect editorPane = form1_->Picture4->geometry();

    // Press in the editor at its bottom-right corner, drag out over both
    // splitters and release; then hover across the vertical splitter's gap.
    const QPoint corner = x_.RootPosition(entry->hWnd) + QPoint(editor.width() - 4, editor.height() - 4);
    const QPoint gap = form1_->Client->mapToGlobal(QPoint(editorPane.right() + 1, editorPane.center().y()));
    const QRect paneOnScreen(form1_->Picture4->mapToGlobal(QPoint(0, 0)), pane);
    QString where;
    QDebug(&where) << "pane" << paneOnScreen << "in our window at" << x_.RootPosition(form1_->winId())
                   << "editor at" << x_.RootPosition(entry->hWnd) << editor;
    QVERIFY2(paneOnScreen.contains(corner), qPrintable(where));
    InputWatch ours;
    x_.MovePointer(corner);
    x_.PressButton();
    for (int step = 1; step <= 6; ++step)
        x_.MovePointer(corner + QPoint(step * 5, step * 5));
    x_.ReleaseButton();
    if (options.isEmpty()) {
        QTRY_COMPARE(ReportOf().Count(QStringLiteral("release 1")), 1);
        QCOMPARE(ReportOf().Count(QStringLiteral("press 1")), 1);
    }
    x_.MovePointer(gap);
    x_.MovePointer(gap - QPoint(30, 0));
    // Once a later move over the menu bar has reached us, so has all the rest.
    // The press is held until our click watch lets it go, and the moves queued
    // meanwhile may all come before the release, still to the editor's holder:
    // the pointer moves on over the menu bar until one reaches it there.
    const QPoint menuBarSpot = EmptyMenuBarSpot();
    QTRY_VERIFY([&] {
        x_.NudgePointer(menuBarSpot);
        return ours.mouseTargets.contains(form1_->menuBar());
    }());
    QVERIFY(!ours.buttonTargets.contains(form1_->Picture1));
    QVERIFY(!ours.buttonTargets.contains(form1_->Picture6));
    QCOMPARE(form1_->FilePaneWidth(), filePaneWidth);
    QCOMPARE(form1_->MessagePaneHeight(), messagePaneHeight);
    QCOMPARE(form1_->Picture4->geometry(), editorPane);

    // The same drag started on the splitter itself does move it.
    x_.MovePointer(gap);
    x_.PressButton();
    x_.MovePointer(gap - QPoint(30, 0));
    x_.ReleaseButton();
    QTRY_COMPARE(form1_->FilePaneWidth(), filePaneWidth + 30);
    QVERIFY(ours.buttonTargets.contains(form1_->Picture1));
}

void tst_EditorCapture::closingTheSubWindowAsksTheEditor_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("editorCloses");
    QTest::newRow("editor closes") << QString() << true;
    QTest::newRow("editor keeps its window") << QStringLiteral("--ignore-close") << false;
}

void tst_EditorCapture::closingTheSubWindowAsksTheEditor()
{
    QFETCH(QString, options);
    QFETCH(bool, editorCloses);
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), options);
    const quintptr window = entry->hWnd;
    QMdiSubWindow *sub = host_->SubWindowOf(window);
    QVERIFY(sub);

    sub->close();
    const QString closeLine = QStringLiteral("close %1").arg(window);
    QTRY_COMPARE(ReportOf().Count(closeLine), 1);
    if (editorCloses) {
        QTRY_VERIFY(!host_->SubWindowOf(window));
        QTRY_VERIFY(form1_->Picture4->subWindowList().isEmpty());
        QVERIFY(!host_->IsWindow(window));
        QCOMPARE(entry->hWnd, quintptr(0)); // forgotten as the window ended
    } else {
        QTest::qWait(200); // give a wrongly removed sub-window time to go
        QCOMPARE(host_->SubWindowOf(window), sub);
        QVERIFY(sub->isVisible());
        QVERIFY(host_->IsWindow(window));
        QCOMPARE(ReportOf().Count(closeLine), 1);
    }
}

void tst_EditorCapture::reopensAfterTheEditorClosedItsWindow_data()
{
    QTest::addColumn<int>("reopenMode");
    QTest::newRow("in the pane") << 1;
    QTest::newRow("on the desktop") << 2;
}

void tst_EditorCapture::reopensAfterTheEditorClosedItsWindow()
{
    QFETCH(int, reopenMode);
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    const quintptr first = entry->hWnd;
    host_->RequestClose(first);
    QTRY_VERIFY(!host_->SubWindowOf(first));

    const qint64 firstEditor = ctx_->procInfo.pid;
    if (reopenMode != ctx_->WndMode)
        form1_->WndModeChg(reopenMode);
    Open(entry, QStringLiteral("c"), QString());
    QVERIFY(ctx_->procInfo.pid != firstEditor);
    QTRY_COMPARE(ReportOf().Windows(QStringLiteral("map")).size(), 2);
    QCOMPARE(entry->hWnd, ReportOf().Windows(QStringLiteral("map")).last());
    // The server may give the new window the id of the old one: it is a window all the same.
    QVERIFY(host_->IsWindow(entry->hWnd));
    QCOMPARE(host_->SubWindowOf(entry->hWnd) != nullptr, reopenMode == 1);
    QCOMPARE(form1_->Picture4->subWindowList().size(), reopenMode == 1 ? 1 : 0);
}

void tst_EditorCapture::aClosedEditorsWindowIsNoLongerTheFiles_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("in the pane") << 1;
    QTest::newRow("on the desktop") << 2;
    QTest::newRow("on the desktop, window manager") << 2;
}

// X gives a closed window's id to the next window made, often the next
// editor's: the file whose editor was quit must not take that window for its own.
void tst_EditorCapture::aClosedEditorsWindowIsNoLongerTheFiles()
{
    QFETCH(int, mode);
    if (mode != ctx_->WndMode)
        form1_->WndModeChg(mode);
    clsFileHead *a = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    clsFileHead *b = AddEntry(QStringLiteral("c"), QStringLiteral("b.c"));
    Open(a, QStringLiteral("c"), QString());
    const quintptr first = a->hWnd;
    QVERIFY(first);
    const EditorProcess quitEditor = a->editor;
    QCOMPARE(quitEditor.pid, ctx_->procInfo.pid);
    host_->RequestClose(first);
    QTRY_COMPARE(a->hWnd, quintptr(0));

    Open(b, QStringLiteral("c"), QString());
    QVERIFY(b->hWnd);
    QVERIFY(form1_->IsEditorWindow(*b));
    // Had a.c's entry kept the id, and b.c's window been given it, a.c would
    // still not own b.c's window.
    clsFileHead stale = *a;
    stale.hWnd = b->hWnd;
    stale.editor = quitEditor;
    QVERIFY(!form1_->IsEditorWindow(stale));

    // a.c gets an editor of its own, as any file without one.
    QCOMPARE(form1_->OpenEditorAt(a->FullPath, 3, 1), QString());
    started_ << ctx_->procInfo.pid;
    QTRY_COMPARE(ReportOf().Windows(QStringLiteral("map")).size(), 3);
    // (Asked of the window, not of the order of the report's lines: on a busy
    // machine an editor may write its line after the next editor has.)
    QCOMPARE(host_->X11().WindowPid(a->hWnd), qint64(ctx_->procInfo.pid));
    QVERIFY(ReportOf().Windows(QStringLiteral("map")).contains(a->hWnd));
    QVERIFY(a->hWnd != b->hWnd);
    QCOMPARE(host_->Caption(b->hWnd).startsWith(QLatin1String("a.c")), false);
    if (mode == 1)
        QCOMPARE(form1_->Picture4->subWindowList().size(), 2);
}

void tst_EditorCapture::modeSwitchMovesWindowsWithoutLosingThem_data()
{
    WithAndWithoutWindowManager();
}

void tst_EditorCapture::modeSwitchMovesWindowsWithoutLosingThem()
{
    QFETCH(bool, windowManager);
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    const quintptr window = entry->hWnd;
    QVERIFY(host_->SubWindowOf(window));
    const QSize size = host_->SubWindowOf(window)->widget()->size();

    host_->GiveBackToDesktop(window);
    QVERIFY(!host_->SubWindowOf(window));
    QVERIFY(form1_->Picture4->subWindowList().isEmpty());
    QTRY_VERIFY(x_.IsMapped(window));
    QVERIFY(host_->IsWindow(window));
    if (!windowManager && !sessionWindowManager_)
        QCOMPARE(host_->X11().ParentOf(window), host_->X11().Root());
    // At its size: a window manager frames it whole.
    QCOMPARE(host_->X11().WindowSize(window), size);
    const auto framedWhole = [&] {
        const QSize frame = host_->X11().FrameGeometry(window).size();
        return frame.width() >= size.width() && frame.height() >= size.height();
    };
    QTRY_VERIFY(framedWhole());
    QCOMPARE(ReportOf().Windows(QStringLiteral("close")).size(), 0);

    // Taken again, it keeps the size it had.
    host_->TakeIntoPane(window);
    QMdiSubWindow *sub = host_->SubWindowOf(window);
    QVERIFY(sub);
    QCOMPARE(sub->widget()->size(), size);
    QTRY_VERIFY(x_.IsMapped(window));
    QTRY_COMPARE(x_.RootPosition(window), sub->widget()->mapToGlobal(QPoint(0, 0)));
    QTRY_COMPARE(host_->X11().ParentOf(window), quintptr(sub->widget()->winId()));
}

void tst_EditorCapture::sdiPlacesTheWindowAtTheScreenTopLeft_data()
{
    QTest::addColumn<QPoint>("mainAt");
    QTest::addColumn<bool>("below");
    QTest::newRow("main window elsewhere") << QPoint(500, 400) << false;
    QTest::newRow("main window at the top") << QPoint(0, 0) << true;
}

void tst_EditorCapture::sdiPlacesTheWindowAtTheScreenTopLeft()
{
    QFETCH(QPoint, mainAt);
    QFETCH(bool, below);
    form1_->move(mainAt);
    const bool moved = QTest::qWaitFor([&] { return form1_->frameGeometry().topLeft() == mainAt; }, 5000);
    if (!moved && sessionWindowManager_)
        QSKIP("the session's window manager places windows itself and ignores a program's moves");
    QCOMPARE(form1_->frameGeometry().topLeft(), mainAt);
    ctx_->WndMode = 2;
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    QVERIFY(entry->hWnd);
    QVERIFY(!host_->SubWindowOf(entry->hWnd));
    if (!sessionWindowManager_)
        QCOMPARE(host_->X11().ParentOf(entry->hWnd), host_->X11().Root());
    // Where the corner would cover the main window, the editor goes just below it.
    const QPoint expected(0, below ? form1_->frameGeometry().bottom() + 1 : 0);
    const bool placed = QTest::qWaitFor([&] { return x_.RootPosition(entry->hWnd) == expected; }, 5000);
    if (!placed && sessionWindowManager_)
        QSKIP("the session's window manager places new windows itself");
    QCOMPARE(x_.RootPosition(entry->hWnd), expected);
    QVERIFY(x_.IsMapped(entry->hWnd));
}

// An other file's window taken into the pane in MDI mode would stay there,
// hidden, in SDI mode: it goes to the desktop instead.
void tst_EditorCapture::sdiLeavesNoEditorInTheHiddenPane()
{
    clsFileHead *other = AddEntry(QStringLiteral("o"), QStringLiteral("notes.txt"));
    Open(other, QStringLiteral("o"), QString(), true);
    QVERIFY(host_->SubWindowOf(other->hWnd));
    const quintptr paneFrame = host_->X11().ParentOf(other->hWnd);

    form1_->WndModeChg(2);
    QVERIFY(!host_->SubWindowOf(other->hWnd));
    // On the desktop: on the root, or already in a window manager's frame.
    QVERIFY(host_->X11().ParentOf(other->hWnd) != paneFrame);
    QTRY_VERIFY(x_.IsMapped(other->hWnd));
}

void tst_EditorCapture::aSubWindowThatFillsThePaneFollowsIt_data()
{
    WithAndWithoutWindowManager();
}

void tst_EditorCapture::aSubWindowThatFillsThePaneFollowsIt()
{
    QFETCH(bool, windowManager);
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    QMdiSubWindow *sub = host_->SubWindowOf(entry->hWnd);
    QVERIFY(sub);
    const QWidget *viewport = form1_->Picture4->viewport();
    const auto fillsThePane = [&] {
        return sub->geometry() == QRect(QPoint(0, 0), viewport->size())
               && host_->X11().WindowSize(entry->hWnd) == sub->widget()->size();
    };
    QTRY_VERIFY(fillsThePane());

    // Larger, smaller (the frame's close button must stay in reach), and after
    // a maximize and a restore where a window manager does them.
    for (const QSize size : {QSize(1200, 950), QSize(700, 500)}) {
        const QSize before = viewport->size();
        form1_->resize(size);
        QTRY_VERIFY(viewport->size() != before);
        QTRY_VERIFY(fillsThePane());
    }
    if (windowManager) {
        const QSize before = viewport->size();
        form1_->showMaximized();
        QTRY_VERIFY(viewport->size().width() > before.width());
        QTRY_VERIFY(fillsThePane());
        form1_->showNormal();
        QTRY_COMPARE(viewport->size(), before);
        QTRY_VERIFY(fillsThePane());
    }
    // A sub-window the user made smaller keeps its size.
    sub->resize(300, 200);
    form1_->resize(900, 700);
    QTRY_VERIFY(viewport->size().width() > 300);
    QCOMPARE(sub->size(), QSize(300, 200));
}

void tst_EditorCapture::sdiMaximizeByTheWindowManagerMakesTheStrip_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("window manager") << true;
}

// The maximize comes from the window manager, as its button or a double-click
// on the title bar asks for it: the strip goes to the top-left of the screen's
// work area, as wide as a maximized window.
void tst_EditorCapture::sdiMaximizeByTheWindowManagerMakesTheStrip()
{
    form1_->WndModeChg(2);
    form1_->move(300, 400);
    QTRY_VERIFY(form1_->frameGeometry().topLeft() != QPoint(0, 0));
    const int stripHeight = form1_->frameGeometry().height();
    x_.AskToMaximize(form1_->winId());
    const QRect work = form1_->screen()->availableGeometry();
    QTRY_COMPARE(form1_->frameGeometry(), QRect(work.topLeft(), QSize(work.width(), stripHeight)));
    QTRY_VERIFY(!form1_->isMaximized());
    // Nothing moves it back once the manager is done.
    QTest::qWait(300);
    QCOMPARE(form1_->frameGeometry(), QRect(work.topLeft(), QSize(work.width(), stripHeight)));
}

void tst_EditorCapture::arrangedEditorsGetAUsableSize_data()
{
    QTest::addColumn<bool>("cascade");
    QTest::newRow("cascaded") << true;
    QTest::newRow("tiled") << false;
}

// Each editor is given at least a third of the pane each way: room to edit in.
void tst_EditorCapture::arrangedEditorsGetAUsableSize()
{
    QFETCH(bool, cascade);
    for (const QString &name : {QStringLiteral("a.c"), QStringLiteral("b.c"), QStringLiteral("c.c")})
        Open(AddEntry(QStringLiteral("c"), name), QStringLiteral("c"), QString());
    QCOMPARE(form1_->Picture4->subWindowList().size(), 3);

    (cascade ? form1_->mnuWindowCascade : form1_->mnuWindowTile)->trigger();

    const QSize pane = form1_->Picture4->viewport()->size();
    const QRect inPane(QPoint(0, 0), pane);
    for (QMdiSubWindow *sub : form1_->Picture4->subWindowList()) {
        const QSize editor = sub->widget()->size();
        QVERIFY2(editor.width() >= pane.width() / 3 && editor.height() >= pane.height() / 3,
                 qPrintable(QStringLiteral("%1 x %2").arg(editor.width()).arg(editor.height())));
        QVERIFY(inPane.contains(sub->geometry()));
    }
}

// The editors come back from the desktop to where they were in the pane.
void tst_EditorCapture::theArrangementSurvivesSdi()
{
    for (const QString &name : {QStringLiteral("a.c"), QStringLiteral("b.c")})
        Open(AddEntry(QStringLiteral("c"), name), QStringLiteral("c"), QString());
    form1_->mnuWindowTile->trigger();
    QList<QRect> arranged;
    for (const auto &slot : ctx_->SourceFiles)
        arranged << host_->SubWindowOf(slot.entry->hWnd)->geometry();
    QVERIFY(arranged.at(0) != arranged.at(1));
    // The main window comes back to this placement, and the pane to its size.
    SaveWindowPos(*ctx_, form1_.get(), ctx_->SysIniPath, QStringLiteral("WINDOW_MAIN1"));
    const QSize pane = form1_->Picture4->viewport()->size();

    form1_->WndModeChg(2);
    form1_->WndModeChg(1);

    QTRY_COMPARE(form1_->Picture4->viewport()->size(), pane);
    QList<QRect> back;
    for (const auto &slot : ctx_->SourceFiles) {
        QVERIFY(host_->SubWindowOf(slot.entry->hWnd));
        back << host_->SubWindowOf(slot.entry->hWnd)->geometry();
    }
    QCOMPARE(back, arranged);
}

void tst_EditorCapture::windowFollowsTheEditorsOwnSizeUntilTheUserSizesIt_data()
{
    WithAndWithoutWindowManager();
}

void tst_EditorCapture::windowFollowsTheEditorsOwnSizeUntilTheUserSizesIt()
{
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    // After mapping, and again once taken in, the editor asks for 300 x 180, as
    // GTK and Qt programs lay themselves out; on "r" it asks for more than the
    // pane has.
    Open(entry, QStringLiteral("c"), QStringLiteral("--resize-after-map 300x180 --resize-on-key 3000x2000"));
    const quintptr window = entry->hWnd;
    QMdiSubWindow *sub = host_->SubWindowOf(window);
    QVERIFY(sub);
    const QSize frame = sub->size() - sub->widget()->size();
    QTRY_COMPARE(sub->widget()->size(), QSize(300, 180));
    QCOMPARE(sub->size(), QSize(300, 180) + frame);
    QTRY_COMPARE(host_->X11().WindowSize(window), QSize(300, 180));
    // Told where it is on the screen, as a window manager tells its clients.
    const QPoint at = x_.RootPosition(window);
    QTRY_VERIFY(ReportOf().Count(QStringLiteral("configure 300 180 %1 %2 synthetic").arg(at.x()).arg(at.y())) > 0);

    // More than the pane has: the sub-window fills the pane and no more.
    if (!keyboardCanBeHeld_)
        QSKIP(NoKeyboardHere);
    QTRY_COMPARE(host_->X11().FocusedWindow(), window);
    x_.PressKeyOnFocus("r");
    QTRY_COMPARE(sub->size(), form1_->Picture4->viewport()->size());
    QTRY_COMPARE(host_->X11().WindowSize(window), sub->widget()->size());

    // Once the user has sized the sub-window, the editor's requests are refused
    // and it is told the size it keeps.
    sub->resize(400, 300);
    const QSize kept = sub->widget()->size();
    QTRY_COMPARE(host_->X11().WindowSize(window), kept);
    const QString refusal = QStringLiteral("configure %1 %2 ").arg(kept.width()).arg(kept.height());
    const auto refusals = [&] {
        int count = 0;
        for (const QString &line : ReportOf().lines)
            count += line.startsWith(refusal) && line.endsWith(QLatin1String("synthetic"));
        return count;
    };
    const int before = refusals();
    x_.PressKeyOnFocus("r");
    QTRY_VERIFY(refusals() > before);
    QCOMPARE(sub->widget()->size(), kept);
    QCOMPARE(host_->X11().WindowSize(window), kept);
}

void tst_EditorCapture::popupsOpenAtThePointer_data()
{
    WithAndWithoutWindowManager();
}

// Toolkits place a popup by the window's root position as they were last told
// it; moving the sub-window or the main window must tell them again.
void tst_EditorCapture::popupsOpenAtThePointer()
{
    if (!x_.CanFakeInput())
        QSKIP("no XTEST (scripts/setup installs libxtst-dev)");
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    const quintptr window = entry->hWnd;
    QMdiSubWindow *sub = host_->SubWindowOf(window);
    QVERIFY(sub);
    sub->resize(400, 300);
    sub->move(40, 30);
    form1_->move(form1_->pos() + QPoint(50, 40));
    QTRY_COMPARE(x_.RootPosition(window), sub->widget()->mapToGlobal(QPoint(0, 0)));
    const QPoint at = x_.RootPosition(window);
    const QString told = QStringLiteral(" %1 %2 synthetic").arg(at.x()).arg(at.y());
    // Other lines (focus, configure) may follow the synthetic one: look at them all.
    const auto toldPosition = [&] {
        const QStringList lines = ReportOf().lines;
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.endsWith(told); });
    };
    QTRY_VERIFY(toldPosition());

    const QPoint click = x_.RootPosition(window) + QPoint(60, 50);
    x_.Click(click, 3);
    QTRY_VERIFY2(ReportOf().Count(QStringLiteral("popup %1 %2").arg(click.x()).arg(click.y())) == 1,
                 qPrintable(ReportOf().lines.join(u'|')));
}

void tst_EditorCapture::takeFocusEditorFocusesItsOwnWidget()
{
    // No input hint, WM_TAKE_FOCUS listed: only the message hands it the keyboard.
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QStringLiteral("--globally-active"));
    QVERIFY(host_->SubWindowOf(entry->hWnd));
    if (!keyboardCanBeHeld_)
        QSKIP(NoKeyboardHere);
    QTRY_VERIFY(!ReportOf().Windows(QStringLiteral("take_focus")).isEmpty());
    const quintptr widget = ReportOf().Windows(QStringLiteral("take_focus")).last();
    QTRY_COMPARE(host_->X11().FocusedWindow(), widget);
    x_.PressKeyOnFocus("k");
    QTRY_COMPARE(ReportOf().Count(QStringLiteral("key k")), 1);
}

void tst_EditorCapture::dialogsComeAboveTheMainWindowWithTheKeyboard_data()
{
    WithAndWithoutWindowManager();
}

void tst_EditorCapture::dialogsComeAboveTheMainWindowWithTheKeyboard()
{
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QStringLiteral("--dialog-on-key"));
    QVERIFY(host_->SubWindowOf(entry->hWnd));
    if (!keyboardCanBeHeld_)
        QSKIP(NoKeyboardHere);
    QTRY_COMPARE(host_->X11().FocusedWindow(), entry->hWnd);
    x_.PressKeyOnFocus("d");
    QTRY_COMPARE(ReportOf().Windows(QStringLiteral("transient")).size(), 1);
    const quintptr dialog = ReportOf().Windows(QStringLiteral("transient")).first();
    QTRY_COMPARE(host_->X11().TransientFor(dialog), quintptr(form1_->winId()));
    QTRY_COMPARE(host_->X11().FocusedWindow(), dialog);
    x_.PressKeyOnFocus("x");
    QTRY_COMPARE(ReportOf().Count(QStringLiteral("key x")), 1);
}

void tst_EditorCapture::editorThatWithdrawsItsWindowLeavesThePane()
{
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QStringLiteral("--withdraw-on-key"));
    QVERIFY(host_->SubWindowOf(entry->hWnd));
    if (!keyboardCanBeHeld_)
        QSKIP(NoKeyboardHere);
    QTRY_COMPARE(host_->X11().FocusedWindow(), entry->hWnd);
    x_.PressKeyOnFocus("q");
    QTRY_VERIFY(!host_->SubWindowOf(entry->hWnd));
    QVERIFY(form1_->Picture4->subWindowList().isEmpty());
}

void tst_EditorCapture::subWindowShowsTheEditorsTitleAndIcon()
{
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QStringLiteral("--title-on-key"));
    QMdiSubWindow *sub = host_->SubWindowOf(entry->hWnd);
    QVERIFY(sub);
    // The editor's title does not name the file: the caption does.
    QCOMPARE(sub->windowTitle(), QStringLiteral("a.c - test editor 1"));
    QCOMPARE(sub->windowIcon().pixmap(16, 16).toImage().pixel(8, 8), qRgb(255, 0, 0));

    if (!keyboardCanBeHeld_)
        QSKIP(NoKeyboardHere);
    QTRY_COMPARE(host_->X11().FocusedWindow(), entry->hWnd);
    x_.PressKeyOnFocus("t");
    QTRY_COMPARE(sub->windowTitle(), entry->FullPath + QStringLiteral(" - edited"));
}

void tst_EditorCapture::aOneInstanceEditorsWindowIsShownForTheFileHandedToIt()
{
    MessageLog messages(*ctx_);
    ctx_->messageLog = &messages;
    const auto noLog = qScopeGuard([this] { ctx_->messageLog = nullptr; });
    clsFileHead *a = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(a, QStringLiteral("c"), QString());
    clsFileHead *c = AddEntry(QStringLiteral("c"), QStringLiteral("c.c"));
    Open(c, QStringLiteral("c"), QString());
    QMdiSubWindow *aSub = host_->SubWindowOf(a->hWnd);
    QVERIFY(aSub && host_->SubWindowOf(c->hWnd));

    // b.c's editor hands the file to a.c's window and ends: that window, which
    // now shows b.c, comes to the front under the editor's own title.
    clsFileHead *b = AddEntry(QStringLiteral("c"), QStringLiteral("b.c"));
    Open(b, QStringLiteral("c"), QStringLiteral("--hand-to %1").arg(a->hWnd));
    QCOMPARE(b->hWnd, quintptr(0));
    QCOMPARE(form1_->Picture4->activeSubWindow(), aSub);
    QTRY_COMPARE(aSub->windowTitle(), QStringLiteral("b.c - test editor"));
    QCOMPARE(messages.Text(), QStringLiteral("b.c: エディターは a.c のウィンドウでファイルを開きました。"
                                             "ファイルごとにウィンドウを開くエディターのオプションは README にあります。\r\n"));
}

void tst_EditorCapture::windowMenuListsTheOpenEditors()
{
    clsFileHead *a = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(a, QStringLiteral("c"), QString());
    clsFileHead *b = AddEntry(QStringLiteral("c"), QStringLiteral("b.c"));
    Open(b, QStringLiteral("c"), QString());
    QMenu *menu = form1_->mnuWindow;
    const auto editorItems = [menu] {
        QStringList items;
        for (QAction *action : menu->actions())
            if (action->objectName().startsWith(QLatin1String("mnuWindowEditor")))
                items << (action->isChecked() ? QStringLiteral("* ") : QStringLiteral("  ")) + action->text();
        return items;
    };

    emit menu->aboutToShow();
    QCOMPARE(editorItems(), QStringList({QStringLiteral("  &1 a.c - test editor 1"),
                                         QStringLiteral("* &2 b.c - test editor 1")}));
    QVERIFY(form1_->mnuWindowCascade->isEnabled());
    QVERIFY(form1_->mnuWindowTile->isEnabled());
    menu->findChild<QAction *>(QStringLiteral("mnuWindowEditor1"))->trigger();
    QCOMPARE(form1_->Picture4->activeSubWindow(), host_->SubWindowOf(a->hWnd));
    if (!keyboardCanBeHeld_)
        QSKIP(NoKeyboardHere);
    QTRY_COMPARE(host_->X11().FocusedWindow(), a->hWnd);
    form1_->mnuWindowTile->trigger();
    const QRect pane(QPoint(0, 0), form1_->Picture4->viewport()->size());
    QVERIFY(!host_->SubWindowOf(a->hWnd)->geometry().intersects(host_->SubWindowOf(b->hWnd)->geometry()));
    QVERIFY(pane.contains(host_->SubWindowOf(b->hWnd)->geometry()));

    // SDI: the editors on the desktop; the pane's arrangement has nothing to act on.
    form1_->WndModeChg(2);
    emit menu->aboutToShow();
    QCOMPARE(editorItems().size(), 2);
    QVERIFY(!form1_->mnuWindowCascade->isEnabled());
    QVERIFY(!form1_->mnuWindowTile->isEnabled());
}

void tst_EditorCapture::toolkitEditorWorksInThePane_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("command");
    // %1: a folder of the test's own for the editor's settings.
    QTest::newRow("geany, window manager") << QStringLiteral("geany") << QStringLiteral("geany -i -c \"%1\"");
    QTest::newRow("mousepad, window manager") << QStringLiteral("mousepad") << QStringLiteral("mousepad");
}

// Smoke test of a real GTK editor, as a user works with it.
void tst_EditorCapture::toolkitEditorWorksInThePane()
{
    QFETCH(QString, program);
    QFETCH(QString, command);
    if (QStandardPaths::findExecutable(program).isEmpty())
        QSKIP("the editor is not installed (scripts/setup installs it)");
    if (!x_.CanFakeInput())
        QSKIP("no XTEST (scripts/setup installs libxtst-dev)");
    // The test's own session bus has no accessibility bus: GTK would wait for it.
    qputenv("NO_AT_BRIDGE", "1");
    // Settings stay in the editor's memory: on a busy machine that had never run
    // the settings service, mousepad once stayed up over 20 s after Ctrl+Q, its
    // main loop already ended, most likely waiting to hand its settings over.
    qputenv("GSETTINGS_BACKEND", "memory");
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("notes.c"));
    QFile(entry->FullPath).open(QIODevice::WriteOnly);
    ctx_->EditorPath = command.contains(QLatin1String("%1"))
                           ? command.arg(dir_->filePath(QStringLiteral("editor settings")))
                           : command;
    ctx_->OpenKind = QStringLiteral("c");
    ctx_->OpenKey = entry->Key;
    form1_->Open_Editor(entry->FullPath);
    started_ << ctx_->procInfo.pid;
    const quintptr window = entry->hWnd;
    QVERIFY(window);
    QMdiSubWindow *sub = host_->SubWindowOf(window);
    QVERIFY(sub);

    // The editing area shows at the pane's size.
    QCOMPARE(sub->geometry(), QRect(QPoint(0, 0), form1_->Picture4->viewport()->size()));
    QTRY_VERIFY2_WITH_TIMEOUT(host_->X11().WindowSize(window) == sub->widget()->size(),
                              qPrintable(QStringLiteral("window %1x%2, sub-window holds %3x%4")
                                             .arg(host_->X11().WindowSize(window).width()).arg(host_->X11().WindowSize(window).height())
                                             .arg(sub->widget()->width()).arg(sub->widget()->height())), 10000);
    const auto whereItIs = [&] {
        const QMdiSubWindow *holding = host_->SubWindowOf(window);
        return QStringLiteral("window not shown: its parent %1, held in %2, still a window: %3")
            .arg(host_->X11().ParentOf(window))
            .arg(holding ? holding->widget()->winId() : 0)
            .arg(host_->X11().IsWindow(window));
    };
    QTRY_VERIFY2(x_.IsMapped(window), qPrintable(whereItIs()));

    // A user starts once the editor shows the file: its own title names it.
    QTRY_VERIFY_WITH_TIMEOUT(host_->X11().WindowTitle(window).contains(QLatin1String("notes.c")), 20000);

    // A line typed into the text and saved with Ctrl+S reaches the disk.
    const QPoint middle = x_.RootPosition(window) + QPoint(sub->widget()->width() / 2, sub->widget()->height() / 2);
    QSignalSpy clicked(&host_->X11(), &X11Windows::clickedInside);
    x_.Click(middle);
    // The focus may still lie in the editor from its start while the window
    // manager's click-to-focus is about to hand it to the main window, and the
    // press waits in our click-to-focus grab until the shell hands it on: type
    // only once the shell has handled the click and the editor has the keyboard.
    QTRY_COMPARE(clicked.count(), 1);
    if (!keyboardCanBeHeld_)
        QSKIP(NoKeyboardHere);
    QTRY_VERIFY(FocusIsWithin(host_->X11(), window));
    x_.TypeText(QStringLiteral("int typed_in_the_pane;\n"));
    x_.TypeKey("s", true);
    const auto saved = [&] {
        QFile file(entry->FullPath);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("int typed_in_the_pane;");
    };
    if (!QTest::qWaitFor(saved, 10000)) {
        QApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("/tmp/toolkit-smoke-failure.png"));
        QFAIL(qPrintable(QStringLiteral("not saved; focus on %1, editor window %2").arg(host_->X11().FocusedWindow()).arg(window)));
    }

    // The popup menu of a right click opens next to the pointer, on the screen.
    const QList<QRect> before = x_.PopupRects();
    x_.Click(middle, 3);
    QRect popup;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        for (const QRect &rect : x_.PopupRects())
            if (!before.contains(rect))
                popup = rect;
        return !popup.isNull();
    }()), 10000);
    QVERIFY(QApplication::primaryScreen()->geometry().contains(popup));
    QVERIFY2((popup.topLeft() - middle).manhattanLength() < 40,
             qPrintable(QStringLiteral("popup at %1,%2, pointer at %3,%4").arg(popup.x()).arg(popup.y()).arg(middle.x()).arg(middle.y())));
    x_.TypeKey("Escape");

    // File → Quit (its shortcut) ends the editor, and its sub-window goes.
    QTRY_VERIFY(x_.PopupRects().size() <= before.size());
    x_.TypeKey("q", true);
    if (!QTest::qWaitFor([&] { return !host_->SubWindowOf(window); }, 10000)) {
        // On a new machine under load, mousepad has once taken the shortcut
        // but failed to run its quit action (its application not registered
        // yet, GLib said): the sub-window's close button asks it instead.
        qWarning("%s did not end on Ctrl+Q; closing its window through the sub-window", qPrintable(program));
        if (QMdiSubWindow *stillThere = host_->SubWindowOf(window))
            stillThere->close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!host_->SubWindowOf(window), 20000);
    QVERIFY(form1_->Picture4->subWindowList().isEmpty());
}

void tst_EditorCapture::failedStartEndsTheOpenCleanly()
{
    // A live editor from an earlier open must not be taken for the failed one.
    clsFileHead *earlier = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(earlier, QStringLiteral("c"), QString());
    QVERIFY(earlier->hWnd);
    QVERIFY(ctx_->procInfo.pid);

    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("b.c"));
    ctx_->EditorPath = dir_->filePath(QStringLiteral("no such editor"));
    ctx_->OpenKind = QStringLiteral("c");
    ctx_->OpenKey = entry->Key;
    QElapsedTimer clock;
    clock.start();
    form1_->Open_Editor(entry->FullPath);

    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(ctx_->procInfo.pid, qint64(0));
    QCOMPARE(entry->hWnd, quintptr(0));
    QCOMPARE(ctx_->OpenKind, QString());
    QCOMPARE(ctx_->OpenBusy, qint16(0));
    QCOMPARE(boxes_->shown.size(), 1);
    QCOMPARE(boxes_->shown.first().icon, MsgIcon::Error);
    QVERIFY(boxes_->shown.first().text.startsWith(QStringLiteral("エディターを起動できませんでした。")));
    QVERIFY(boxes_->shown.first().text.contains(ctx_->EditorPath));
    QCOMPARE(form1_->Picture4->subWindowList().size(), 1);
}

void tst_EditorCapture::exitGivesWindowsBackBeforeAskingThemToClose()
{
    clsFileHead *source = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(source, QStringLiteral("c"), QStringLiteral("--ignore-close"));
    clsFileHead *other = AddEntry(QStringLiteral("o"), QStringLiteral("notes.txt"));
    Open(other, QStringLiteral("o"), QString(), true);
    QVERIFY(host_->SubWindowOf(source->hWnd));
    QVERIFY(host_->SubWindowOf(other->hWnd));
    // The entries forget a window as it ends.
    const quintptr kept = source->hWnd;
    const quintptr closed = other->hWnd;

    form1_->close();

    // The editor that keeps its window (unsaved text) outlives ours, on the desktop.
    QTRY_COMPARE(ReportOf().Count(QStringLiteral("close %1").arg(kept)), 1);
    QTRY_COMPARE(ReportOf().Count(QStringLiteral("close %1").arg(closed)), 1);
    QTRY_VERIFY(!host_->IsWindow(closed));
    QVERIFY(host_->IsWindow(kept));
    // Under the session's window manager the window sits in the manager's frame.
    if (!sessionWindowManager_)
        QCOMPARE(host_->X11().ParentOf(kept), host_->X11().Root());
    QTRY_VERIFY(x_.IsMapped(kept));
    form1_.reset();
    QTest::qWait(100);
    QCOMPARE(ReportOf().Windows(QStringLiteral("close")).size(), 2);
}

void tst_EditorCapture::capturesXtermRunningVi()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
        QSKIP("xterm is not installed (scripts/setup installs it)");
    // The main window at its first-start size: vi's last line must be in view.
    form1_->resize(10605 / 15, 6960 / 15);
    QTRY_COMPARE(form1_->size(), QSize(10605 / 15, 6960 / 15));
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("hello world.c"));
    ctx_->EditorPath = QStringLiteral("xterm -e vi");
    ctx_->OpenKind = QStringLiteral("c");
    ctx_->OpenKey = entry->Key;
    form1_->Open_Editor(entry->FullPath);
    started_ << ctx_->procInfo.pid;

    QVERIFY(entry->hWnd);
    QMdiSubWindow *sub = host_->SubWindowOf(entry->hWnd);
    QVERIFY(sub);
    QTRY_VERIFY(x_.IsMapped(entry->hWnd));
    QCOMPARE(sub->geometry(), QRect(QPoint(0, 0), form1_->Picture4->viewport()->size()));
    QTRY_COMPARE(host_->X11().WindowSize(entry->hWnd), sub->widget()->size());
    const QRect visiblePane(form1_->Picture4->viewport()->mapToGlobal(QPoint(0, 0)), form1_->Picture4->viewport()->size());
    const QRect shown(x_.RootPosition(entry->hWnd), host_->X11().WindowSize(entry->hWnd));
    QString where;
    QDebug(&where) << "pane" << visiblePane << "editor" << shown << "in" << host_->X11().ParentOf(entry->hWnd)
                   << "holder" << sub->widget()->winId() << "main window at" << x_.RootPosition(form1_->winId());
    QVERIFY2(visiblePane.contains(shown), qPrintable(where));
    // xterm answers the close request by hanging up on vi: let vi start first.
    QTRY_VERIFY_WITH_TIMEOUT(HasChildProcess(ctx_->procInfo.pid), 10000);
    // xterm may map its window before it lists WM_DELETE_WINDOW; a request is
    // only sent to a window that lists it.
    // xterm answers by hanging up on vi and exiting. On a busy machine it has
    // been seen not to list the protocol, or not to answer, within 10 s; then
    // end it, and the empty frame must go all the same. The close request
    // itself is covered exactly with the test editor.
    const bool requested =
        QTest::qWaitFor([&] { return host_->X11().SendCloseRequest(entry->hWnd); }, 10000);
    if (!requested || !QTest::qWaitFor([&] { return !host_->SubWindowOf(entry->hWnd); }, 10000)) {
        qWarning("xterm did not take the close request; ending it");
        ::kill(pid_t(ctx_->procInfo.pid), SIGTERM);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!host_->SubWindowOf(entry->hWnd), 20000);
}

void tst_EditorCapture::aTerminalEditorIsNotClosedUnasked_data()
{
    QTest::addColumn<QString>("closing");
    QTest::newRow("the sub-window's close button") << QStringLiteral("sub-window");
    QTest::newRow("the file released") << QStringLiteral("release");
    QTest::newRow("the shell closed") << QStringLiteral("exit");
    QTest::newRow("the shell closed, window manager") << QStringLiteral("exit");
}

// xterm asked to close hangs up on vi, and whatever vi holds unsaved is lost:
// the window goes to the desktop instead, with vi still running in it.
void tst_EditorCapture::aTerminalEditorIsNotClosedUnasked()
{
    QFETCH(QString, closing);
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
        QSKIP("xterm is not installed (scripts/setup installs it)");
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    ctx_->EditorPath = QStringLiteral("xterm -e vi");
    ctx_->OpenKind = QStringLiteral("c");
    ctx_->OpenKey = entry->Key;
    form1_->Open_Editor(entry->FullPath);
    const qint64 xterm = ctx_->procInfo.pid;
    started_ << xterm;
    const quintptr window = entry->hWnd;
    QVERIFY(host_->SubWindowOf(window));
    QTRY_VERIFY_WITH_TIMEOUT(HasChildProcess(xterm), 10000);
    QSignalSpy keptOpen(host_, &EditorHost::keptOpen);

    if (closing == QLatin1String("sub-window"))
        host_->SubWindowOf(window)->close();
    else if (closing == QLatin1String("release"))
        form1_->CloseEditorWindow(*entry);
    else
        form1_->close();

    QTRY_VERIFY(!host_->SubWindowOf(window));
    QTest::qWait(500); // an xterm asked to close would have ended by now
    QVERIFY(HasChildProcess(xterm));
    QVERIFY(host_->IsWindow(window));
    QTRY_VERIFY(x_.IsMapped(window));
    QCOMPARE(keptOpen.size(), 1);
}

void tst_EditorCapture::queriesLeaveNoEventBehind_data()
{
    QTest::addColumn<WindowQuery>("query");
    QTest::newRow("IsWindow") << WindowQuery([](X11Windows &x, quintptr w) { x.IsWindow(w); });
    QTest::newRow("WindowSize") << WindowQuery([](X11Windows &x, quintptr w) { x.WindowSize(w); });
    QTest::newRow("WindowTitle") << WindowQuery([](X11Windows &x, quintptr w) { x.WindowTitle(w); });
    QTest::newRow("ParentOf") << WindowQuery([](X11Windows &x, quintptr w) { x.ParentOf(w); });
    QTest::newRow("FocusedWindow") << WindowQuery([](X11Windows &x, quintptr) { x.FocusedWindow(); });
}

// A query's round trip reads the events that came before its reply off the
// connection; they must still be handled, also when the query finds the window gone.
void tst_EditorCapture::queriesLeaveNoEventBehind()
{
    QFETCH(WindowQuery, query);
    X11Windows &x11 = host_->X11();
    const quintptr window = x_.CreateWindow();
    QSignalSpy destroyed(&x11, &X11Windows::windowDestroyed);
    x11.StartWatch(window);
    x11.FinishWatch();
    QCoreApplication::processEvents();

    x_.DestroyWindow(window);
    query(x11, window);
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(destroyed.first().first().value<quintptr>(), window);
}

// A window that ends before the selection of its events takes effect sends no
// notice of its end: the selection's error tells it instead.
void tst_EditorCapture::windowGoneBeforeItIsWatchedIsReportedEnded()
{
    X11Windows &x11 = host_->X11();
    const quintptr window = x_.CreateWindow();
    x_.DestroyWindow(window);
    QSignalSpy destroyed(&x11, &X11Windows::windowDestroyed);
    x11.StartWatch(window);
    x11.FinishWatch();
    QTRY_COMPARE(destroyed.count(), 1);
    QCOMPARE(destroyed.first().first().value<quintptr>(), window);
    QVERIFY(!x11.IsWindow(window));
}

QTEST_MAIN(tst_EditorCapture)
#include "tst_EditorCapture.moc"

void tst_EditorCapture::withdrawWaitsForTheManagerToLetGo_data()
{
    QTest::addColumn<int>("takesOutAfterMs");
    QTest::newRow("marks it withdrawn, then puts it on the root (mutter)") << 30;
    QTest::newRow("marks it withdrawn and leaves it in its frame (weston)") << -1;
}

// A withdraw ends when the manager has let go of the window as it does: a
// window put in before a manager that takes it out of its frame has done so is
// one it finds mapped on the root and takes as new. What the first withdraw
// learned of the manager holds for the next.
void tst_EditorCapture::withdrawWaitsForTheManagerToLetGo()
{
    QFETCH(int, takesOutAfterMs);
    X11Windows &x11 = host_->X11();
    for (int round = 1; round <= 2; ++round) {
        FramingManager manager(takesOutAfterMs);
        x11.StartWithdraw(manager.Client());
        const bool leftInFrame = x11.FinishWithdraw();
        QCOMPARE(leftInFrame, takesOutAfterMs < 0);
        QCOMPARE(x11.ParentOf(manager.Client()) == manager.Frame(), leftInFrame);
    }
}

// Weston's manager leaves a withdrawn window in its frame. Known by its name
// as an editor's window is waited for, its first withdraw is not waited for
// either: the client is still marked managed when the withdraw returns.
void tst_EditorCapture::managerKnownByNameIsNotWaitedFor()
{
    X11Windows &x11 = host_->X11();
    FramingManager manager(-1, "Weston WM");
    x11.WaitForEditorWindow(EditorProcess{}, 1, [] { return true; });
    x11.StartWithdraw(manager.Client());
    QVERIFY(x11.FinishWithdraw());
    QVERIFY(x_.IsManaged(manager.Client()));
}

// mutter maps its frame at once and the window in it only at its next paint:
// the editor's window is taken from the frame without waiting for that map.
void tst_EditorCapture::windowIsTakenAsSoonAsItsManagerFramesIt()
{
    FramingManager manager(30, FramingManager::FramesMapRequests{});
    if (!manager.IsManaging())
        QSKIP("the session's own window manager holds the root");
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    QVERIFY(entry->hWnd);
    QCOMPARE(entry->hWnd, manager.Client());
    const QMdiSubWindow *sub = host_->SubWindowOf(entry->hWnd);
    QVERIFY(sub);
    QTRY_COMPARE(host_->X11().ParentOf(entry->hWnd), quintptr(sub->widget()->winId()));
    QTRY_VERIFY(x_.IsMapped(entry->hWnd));
}

// A manager that takes the window once more after it let it go leaves the
// keyboard with the window's holder as the window goes: put back, the editor
// has the keyboard again.
void tst_EditorCapture::anEditorTakenBackLateGetsTheKeyboardBack()
{
    FramingManager manager(30, FramingManager::FramesMapRequests{}, 60);
    if (!manager.IsManaging())
        QSKIP("the session's own window manager holds the root");
    clsFileHead *entry = AddEntry(QStringLiteral("c"), QStringLiteral("a.c"));
    Open(entry, QStringLiteral("c"), QString());
    const QMdiSubWindow *sub = host_->SubWindowOf(entry->hWnd);
    QVERIFY(sub);
    QTRY_COMPARE(host_->X11().FocusedWindow(), entry->hWnd);
    QTRY_VERIFY(manager.TookAgain());
    QTRY_COMPARE(host_->X11().ParentOf(entry->hWnd), quintptr(sub->widget()->winId()));
    QTRY_VERIFY(x_.IsMapped(entry->hWnd));
    QTRY_COMPARE(host_->X11().FocusedWindow(), entry->hWnd);
}
