/*
 * Checks that real windows save their placement to the ini file and take it back, including the
 * minimized and maximized states and positions that no screen covers. init gives each test a new
 * context with an empty ini file, and Store writes a placement there for a window to load.
 * Geometry reaches a shown window through the event loop, so it is mostly compared with retrying
 * checks. Form2 and Form3 are tested as callers that load their placement when constructed and
 * save it on closing.
 */
#include "app/AppContext.h"
#include "lang/Form3.h"
#include "platform/MessageBoxService.h"
#include "project/Form2.h"
#include "windows/WindowPos.h"

#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class tst_WindowPos : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roundTripOfAWindow();
    void showStatesAreRestored_data();
    void showStatesAreRestored();
    void toolWindowsRestoreAndSaveTheirPlacement_data();
    void toolWindowsRestoreAndSaveTheirPlacement();
    void placementOutOfReachLeavesRoomForTheTitleBar_data();
    void placementOutOfReachLeavesRoomForTheTitleBar();

private:
    void Store(const QString &section, const QRect &rect, int showCmd);

    QTemporaryDir dir;
    // Outlives ctx, which holds a pointer to it, because members are destroyed in reverse order.
    // cleanup requires that no message box was shown during the test.
    ScriptedMessageBoxes boxes;
    std::unique_ptr<AppContext> ctx;
};

void tst_WindowPos::init()
{
    QFile::remove(dir.filePath(QStringLiteral("quandelory.ini")));
    ctx = std::make_unique<AppContext>();
    ctx->SysIniPath = dir.filePath(QStringLiteral("quandelory.ini"));
    ctx->SetServices(&boxes);
}

void tst_WindowPos::cleanup()
{
    ctx.reset();
    QVERIFY(boxes.shown.isEmpty());
}

// Writes through the context's own ini object and path, the same ones that the windows and
// LoadWindowPos use.
void tst_WindowPos::Store(const QString &section, const QRect &rect, int showCmd)
{
    WindowPlacement placement;
    placement.SetNormalRect(rect);
    placement.showCmd = showCmd;
    SavePlacement(ctx->ini, ctx->SysIniPath, section, placement);
}

void tst_WindowPos::roundTripOfAWindow()
{
    QWidget window;
    window.setGeometry(120, 90, 500, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Saving before the window has settled could store an earlier geometry, so the test waits for
    // the requested one.
    QTRY_COMPARE(window.geometry(), QRect(120, 90, 500, 300));
    SaveWindowPos(*ctx, &window, ctx->SysIniPath, QStringLiteral("W"));
    // The right edge is stored as left plus width: 120 + 500 = 620.
    QCOMPARE(ctx->ini.GetIniString(QStringLiteral("W"), QStringLiteral("NPR"), {}, ctx->SysIniPath),
             QStringLiteral("620"));

    // Moves the window away first; otherwise the last comparison would hold even if loading did
    // nothing.
    window.setGeometry(10, 10, 200, 100);
    QTRY_COMPARE(window.geometry(), QRect(10, 10, 200, 100));
    LoadWindowPos(*ctx, &window, ctx->SysIniPath, QStringLiteral("W"));
    QTRY_COMPARE(window.geometry(), QRect(120, 90, 500, 300));
}

void tst_WindowPos::showStatesAreRestored_data()
{
    QTest::addColumn<int>("showCmd");
    QTest::addColumn<int>("state");

    QTest::newRow("minimized") << 2 << int(Qt::WindowMinimized);
    QTest::newRow("maximized") << 3 << int(Qt::WindowMaximized);
    QTest::newRow("normal") << 1 << int(Qt::WindowNoState);
    // 0 would leave the window invisible, so it is treated like the normal state: the window stays
    // visible and is neither minimized nor maximized.
    QTest::newRow("hidden is not taken") << 0 << int(Qt::WindowNoState);
}

void tst_WindowPos::showStatesAreRestored()
{
    QFETCH(int, showCmd);
    QFETCH(int, state);
    Store(QStringLiteral("W"), QRect(30, 40, 400, 300), showCmd);
    QWidget window;
    // Starting maximized makes the normal row meaningful, since loading has to clear that state
    // and not just leave it.
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    LoadWindowPos(*ctx, &window, ctx->SysIniPath, QStringLiteral("W"));
    QCOMPARE(int(window.windowState()), state);
    QVERIFY(window.isVisible());
    // The normal rectangle is the stored one, whatever the state.
    window.setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(window.geometry(), QRect(30, 40, 400, 300));
}

void tst_WindowPos::toolWindowsRestoreAndSaveTheirPlacement_data()
{
    QTest::addColumn<bool>("fileList");
    QTest::newRow("Form2") << true;
    QTest::newRow("Form3") << false;
}

void tst_WindowPos::toolWindowsRestoreAndSaveTheirPlacement()
{
    QFETCH(bool, fileList);
    const QString section = fileList ? QStringLiteral("WINDOW_LIST") : QStringLiteral("WINDOW_MSG");
    // Has to be stored before the window is built, because the geometry is already expected right
    // after construction, before show().
    Store(section, QRect(300, 200, 250, 350), 1);

    std::unique_ptr<QWidget> window;
    if (fileList)
        window = std::make_unique<Form2>(*ctx);
    else
        window = std::make_unique<Form3>(*ctx);
    QCOMPARE(window->geometry(), QRect(300, 200, 250, 350));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    window->setGeometry(310, 220, 260, 330);
    QTRY_COMPARE(window->geometry(), QRect(310, 220, 260, 330));
    // While AppClosing is false the window refuses to close and stays visible, but it still saves
    // its placement: NPL is 310 and NPB is 220 + 330 = 550.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    const auto key = [&](const char *name) {
        return ctx->ini.GetIniString(section, QString::fromLatin1(name), {}, ctx->SysIniPath);
    };
    QCOMPARE(key("NPL"), QStringLiteral("310"));
    QCOMPARE(key("NPB"), QStringLiteral("550"));

    // With the application closing, the same call succeeds. The window was moved once more so that
    // NPT, now 230, proves a second save.
    ctx->AppClosing = true;
    window->setGeometry(320, 230, 260, 330);
    QTRY_COMPARE(window->geometry(), QRect(320, 230, 260, 330));
    QVERIFY(window->close());
    QCOMPARE(key("NPT"), QStringLiteral("230"));
}

void tst_WindowPos::placementOutOfReachLeavesRoomForTheTitleBar_data()
{
    QTest::addColumn<QRect>("stored"); // left, top, right, bottom as stored
    QTest::newRow("off every screen") << QRect(QPoint(5000, 5000), QPoint(5400, 5300));
    // Left 5000 and right 993 give a negative width, so this row has no usable size as well as no
    // reachable position.
    QTest::newRow("right edge left of the left edge") << QRect(QPoint(5000, 100), QPoint(993, 400));
}

void tst_WindowPos::placementOutOfReachLeavesRoomForTheTitleBar()
{
    QFETCH(QRect, stored);
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowPlacement placement;
    // The edges are set one by one so that the row's numbers are stored exactly. SetNormalRect
    // would store left plus width, 5401 instead of 5400 in the first row, because QRect::right()
    // is one less than that sum.
    placement.normalLeft = stored.left();
    placement.normalTop = stored.top();
    placement.normalRight = stored.right();
    placement.normalBottom = stored.bottom();
    placement.showCmd = 1;
    SavePlacement(ctx->ini, ctx->SysIniPath, QStringLiteral("WINDOW_MAIN1"), placement);

    LoadWindowPos(*ctx, &window, ctx->SysIniPath, QStringLiteral("WINDOW_MAIN1"));
    // No window manager frames windows here, so the usual title bar height is kept free.
    const QRect screen = window.screen()->availableGeometry();
    const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The client area starts one title bar height below the top of the available area, so that a
    // frame added above it would still be on the screen.
    QTRY_COMPARE(window.geometry().topLeft(), screen.topLeft() + QPoint(0, titleBar));
    // The centre is checked because a correct corner alone would also allow a window with an
    // unusable size.
    QVERIFY(screen.contains(window.geometry().center()));
}

QTEST_MAIN(tst_WindowPos)
#include "tst_WindowPos.moc"
