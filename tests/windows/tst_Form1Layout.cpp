/*
 * Drives a real main window through its two modes, MDI (1) with panes inside the window and SDI
 * (2) with a low strip and separate tool windows, and checks geometry, parents and stored
 * settings. QtTest runs init and cleanup around each test and data row, so a test starts with a
 * new AppContext, new forms and no INI file. Tests write INI values first, then change the mode,
 * because the change is what reads them. WndModeChg switches and restores; the view menu first
 * saves the placement of the mode being left. Sizes that settle through window events are awaited
 * with QTRY macros.
 */
#include "app/AppContext.h"
#include "lang/Form3.h"
#include "platform/MessageBoxService.h"
#include "project/Form2.h"
#include "windows/CoolBar.h"
#include "windows/EditorWindows.h"
#include "windows/Form1.h"
#include "windows/Form1Layout.h"
#include "windows/LayoutRules.h"
#include "windows/WindowPos.h"

#include <QAction>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// The Qt placement, with a record of what was applied to which window.
class RecordingPlacements : public QtWindowPlacement
{
public:
    // Records the window before handing on to the Qt placement, so a test can tell whether a
    // placement was applied at all, while the window still really moves.
    void Set(QWidget *window, const WindowPlacement &placement) override
    {
        applied.append(window);
        QtWindowPlacement::Set(window, placement);
    }
    QList<QWidget *> applied;
};

// Registers a file under its key with a given window handle; 0 stands for a file without an open
// window. A failing QVERIFY returns from this helper only, so the calling test runs on to its next
// line.
void AddFile(uC_FileHead &files, const QString &key, quintptr hWnd)
{
    auto entry = files.Add(key);
    QVERIFY(entry);
    entry->Key = key;
    entry->hWnd = hWnd;
}

} // namespace

class tst_Form1Layout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mdiPanesFillTheClient();
    void splitters_data();
    void splitters();
    void sdiAndBackMovesContentsAndEditors();
    void enteringMdiRereadsPaneSizes_data();
    void enteringMdiRereadsPaneSizes();
    void modeOutOfRangeIsMdi_data();
    void modeOutOfRangeIsMdi();
    void viewMenuSavesThePlacementOfTheModeLeft();
    void placementRestoredOnlyInTheNormalState();
    void eachModeComesBackToItsPlacement();
    void sdiMaximizeBecomesStrip_data();
    void sdiMaximizeBecomesStrip();
    void minimizeInMdiHidesToolWindows();
    void tooSmallClientKeepsPanesInside();
    void absurdPaneSizesFitTheClient();
    void paneSizesKeptWhilePanesHidden_data();
    void paneSizesKeptWhilePanesHidden();
    void mdiWithoutPlacementTakesDesignSize();
    void placementOffEveryScreenComesBack();

private:
    QString Ini(const QString &section, const QString &key) const;
    void SetIni(const QString &section, const QString &key, const QString &value);
    // The default showCmd of 1 is the normal state; 3 is maximized.
    void StorePlacement(const QString &section, const QRect &rect, int showCmd = 1);
    QPoint GapOfPicture1() const;

    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    RecordingEditorWindows editors;
    std::unique_ptr<AppContext> ctx;
    // Owned by form1 through Qt parenthood, as is form3, so both pointers dangle once form1 is
    // reset and must not be deleted here.
    Form2 *form2 = nullptr;
    Form3 *form3 = nullptr;
    std::unique_ptr<Form1> form1;
};

// The directory outlives the single test, so the INI file is removed here; otherwise pane sizes
// and placements stored by one test would decide the layout in the next. The recorded editor calls
// are emptied for the same reason.
void tst_Form1Layout::init()
{
    QVERIFY(dir.isValid());
    QFile::remove(dir.filePath(QStringLiteral("quandelory.ini")));
    editors = {};
    ctx = std::make_unique<AppContext>();
    ctx->SysIniPath = dir.filePath(QStringLiteral("quandelory.ini"));
    ctx->SetServices(&boxes);
    form1 = std::make_unique<Form1>(*ctx);
    // As at start-up: the tool windows belong to the main window.
    form2 = new Form2(*ctx, form1.get());
    form3 = new Form3(*ctx, form1.get());
    form1->form2 = form2;
    form1->form3 = form3;
    // Takes the place of the real editor windows: the handles used in these tests are made-up
    // numbers, and only the recorded calls matter.
    form1->editorWindows = &editors;
    form1->resize(800, 600);
    form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(form1.get()));
}

// form1 goes before ctx because the forms were built on a reference to it. No test here expects a
// message box, so one that was shown fails the test at this point.
void tst_Form1Layout::cleanup()
{
    ctx->AppClosing = true;
    form1.reset();
    ctx.reset();
    QVERIFY(boxes.shown.isEmpty());
}

QString tst_Form1Layout::Ini(const QString &section, const QString &key) const
{
    return ctx->ini.GetIniString(section, key, QStringLiteral("<none>"), ctx->SysIniPath);
}

void tst_Form1Layout::SetIni(const QString &section, const QString &key, const QString &value)
{
    ctx->ini.WriteIniString(section, key, value, ctx->SysIniPath);
}

// Writes through SavePlacement, so that the section has the same form as one the window saved
// itself.
void tst_Form1Layout::StorePlacement(const QString &section, const QRect &rect, int showCmd)
{
    WindowPlacement placement;
    placement.SetNormalRect(rect);
    placement.showCmd = showCmd;
    SavePlacement(ctx->ini, ctx->SysIniPath, section, placement);
}

// The first column of the vertical gap, in Picture1's coordinates.
QPoint tst_Form1Layout::GapOfPicture1() const
{
    // Picture4 starts at the client's left edge, so its width is also the client x of the gap.
    // With a client 800 wide, a file pane of 200 and Picture1 at x 8, that is 598 - 8 = 590. The
    // row 10 is just a point inside the splitter's height.
    return QPoint(form1->Picture4->width() - form1->Picture1->x(), 10);
}

void tst_Form1Layout::mdiPanesFillTheClient()
{
    form1->WndModeChg(1);
    form1->resize(820, 640);
    // ClientRect is the client size used by the last layout. Waiting for it to match the widget
    // makes sure the resize has been laid out before the panes are measured.
    QTRY_COMPARE(form1->windowLayout->ClientRect, form1->Client->size());
    const QSize client = form1->Client->size();
    const int coolBar = form1->CoolBar1->height();
    QVERIFY(coolBar > 0);
    QCOMPARE(form1->CoolBar1->width(), client.width());

    // The 2 pixels taken off in both directions are the gaps that serve as splitters: one between
    // the editor pane and the file pane, one above the message pane.
    QCOMPARE(form1->Picture4->geometry(),
             QRect(0, coolBar, client.width() - form1->FilePaneWidth() - 2,
                   client.height() - coolBar - form1->MessagePaneHeight() - 2));
    QCOMPARE(form1->Picture2->geometry(),
             QRect(client.width() - form1->FilePaneWidth(), coolBar, form1->FilePaneWidth(),
                   form1->Picture4->height()));
    QCOMPARE(form1->Picture3->geometry(),
             QRect(0, client.height() - form1->MessagePaneHeight(), client.width(),
                   form1->MessagePaneHeight()));
    // Picture6 covers the whole client and lies behind the panes, so it gets the mouse only where
    // they leave the horizontal gap free. Its coordinates equal client coordinates.
    QCOMPARE(form1->Picture6->geometry(), QRect(QPoint(0, 0), client));

    QCOMPARE(form2->TreeView1->parentWidget(), form1->Picture2);
    QCOMPARE(form2->TreeView1->geometry(), QRect(QPoint(0, 0), form1->Picture2->size()));
    QCOMPARE(form3->Text1->parentWidget(), form1->Picture3);
    QCOMPARE(form3->Text1->size(), form1->Picture3->size() - QSize(1, 0));
    QVERIFY(form3->Text1->isVisible());
    QVERIFY(form2->TreeView1->isVisible());
}

// Dragging left or up enlarges the pane, so -50 gives +50. A target that would leave the pane or
// the editor area without room is refused as a whole, not clamped, which is why the rows with 5000
// and -5000 expect a change of 0. Buttons other than the left one do not drag.
void tst_Form1Layout::splitters_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("move");     // from the gap, across it
    QTest::addColumn<int>("expected"); // change of the pane size

    QTest::newRow("vertical left") << true << Qt::LeftButton << -50 << 50;
    QTest::newRow("vertical right button") << true << Qt::RightButton << -50 << 0;
    QTest::newRow("vertical past the right edge") << true << Qt::LeftButton << 5000 << 0;
    QTest::newRow("vertical past the left edge") << true << Qt::LeftButton << -5000 << 0;
    QTest::newRow("horizontal left") << false << Qt::LeftButton << -40 << 40;
    QTest::newRow("horizontal middle button") << false << Qt::MiddleButton << -40 << 0;
    QTest::newRow("horizontal into the cool bar") << false << Qt::LeftButton << -5000 << 0;
    QTest::newRow("horizontal past the bottom") << false << Qt::LeftButton << 5000 << 0;
}

void tst_Form1Layout::splitters()
{
    QFETCH(bool, vertical);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, move);
    QFETCH(int, expected);

    form1->WndModeChg(1);
    QCOMPARE(form1->Picture1->cursor().shape(), Qt::SizeHorCursor);
    QCOMPARE(form1->Picture6->cursor().shape(), Qt::SizeVerCursor);

    QWidget *splitter = vertical ? form1->Picture1 : form1->Picture6;
    // For the horizontal splitter, Picture3's top less 2 is the first row of the gap. Starting at
    // the gap's first pixel matters: the size change equals the mouse movement only if the grab
    // point and the gap's start coincide.
    const QPoint gap = vertical ? GapOfPicture1()
                                : QPoint(20, form1->Picture3->y() - 2);
    const QPoint to = gap + (vertical ? QPoint(move, 0) : QPoint(0, move));
    const int before = vertical ? form1->Picture2->width() : form1->Picture3->height();

    // Proves that the splitter, not a pane lying over it, is what the mouse would hit there; the
    // events below are sent straight to the widget and would not notice.
    QCOMPARE(form1->Client->childAt(splitter->mapTo(form1->Client, gap)), splitter);
    QTest::mousePress(splitter, button, {}, gap);
    QTest::mouseMove(splitter, to);
    QTest::mouseRelease(splitter, button, {}, to);

    const int after = vertical ? form1->Picture2->width() : form1->Picture3->height();
    QCOMPARE(after - before, expected);
    // The gap now begins under the pointer.
    if (expected != 0) {
        const QPoint pointer = splitter->mapTo(form1->Client, to);
        QCOMPARE(vertical ? form1->Picture4->width() : form1->Picture4->geometry().bottom() + 1,
                 vertical ? pointer.x() : pointer.y());
    }
}

// The handles 0x11, 0x13 and 0x21 appear in the recorded calls as 17, 19 and 33. The file with
// handle 0 has no window and must cause no call in either direction.
void tst_Form1Layout::sdiAndBackMovesContentsAndEditors()
{
    AddFile(ctx->SourceFiles, QStringLiteral("_ca.c"), 0x11);
    AddFile(ctx->SourceFiles, QStringLiteral("_cb.c"), 0);
    AddFile(ctx->SourceFiles, QStringLiteral("_cc.c"), 0x13);
    ctx->SourceCount = 3;
    AddFile(ctx->OtherFiles, QStringLiteral("_oreadme"), 0x21);
    ctx->OtherCount = 1;

    form1->WndModeChg(2);
    QCOMPARE(ctx->WndMode, qint16(2));
    QCOMPARE(Ini(QStringLiteral("SYSTEM"), QStringLiteral("MODE")), QStringLiteral("2"));
    QVERIFY(form2->isVisible());
    QVERIFY(form3->isVisible());
    QCOMPARE(form2->TreeView1->parentWidget(), form2);
    QCOMPARE(form3->Text1->parentWidget(), form3);
    QTRY_COMPARE(form2->TreeView1->size(), form2->size());
    QCOMPARE(form3->Text1->size(), form3->size());
    // Source files' windows go to the desktop; an other file's window too, as
    // it would stay hidden in the pane that SDI does not show.
    QCOMPARE(editors.calls, (QStringList{QStringLiteral("give 17"), QStringLiteral("give 19"),
                                         QStringLiteral("give 33")}));
    // The strip: menu bar and cool bar only.
    QTRY_COMPARE(form1->Client->height(), form1->CoolBar1->height());

    // In SDI the contents have to follow the tool window's own size, no longer that of a pane.
    form2->resize(300, 400);
    QTRY_COMPARE(form2->TreeView1->size(), QSize(300, 400));

    // Cleared so that the list below holds only the calls of the way back. Only the source files'
    // windows are taken into the main window again; 33 is not among them.
    editors.calls.clear();
    form1->WndModeChg(1);
    QCOMPARE(Ini(QStringLiteral("SYSTEM"), QStringLiteral("MODE")), QStringLiteral("1"));
    QVERIFY(!form2->isVisible());
    QVERIFY(!form3->isVisible());
    QCOMPARE(form2->TreeView1->parentWidget(), form1->Picture2);
    QCOMPARE(form3->Text1->parentWidget(), form1->Picture3);
    QCOMPARE(editors.calls, (QStringList{QStringLiteral("take 17"), QStringLiteral("take 19")}));
}

// A null text means the key is not written at all. The expected size uses -1 for "unchanged"
// because 0 is a real result: text without a number gives a pane of size 0.
void tst_Form1Layout::enteringMdiRereadsPaneSizes_data()
{
    QTest::addColumn<QString>("tw");
    QTest::addColumn<QString>("mh");
    QTest::addColumn<int>("width");  // -1: the current width
    QTest::addColumn<int>("height"); // -1: the current height

    QTest::newRow("stored") << "150" << "80" << 150 << 80;
    QTest::newRow("absent") << QString() << QString() << -1 << -1;
    QTest::newRow("negative keeps the current size") << "-150" << "-1" << -1 << -1;
    QTest::newRow("no number is 0") << "wide" << "tall" << 0 << 0;
}

void tst_Form1Layout::enteringMdiRereadsPaneSizes()
{
    QFETCH(QString, tw);
    QFETCH(QString, mh);
    QFETCH(int, width);
    QFETCH(int, height);

    form1->WndModeChg(1);
    // Taken before the INI file is changed, as the values to expect where the setting is absent or
    // negative.
    const int currentWidth = form1->FilePaneWidth();
    const int currentHeight = form1->MessagePaneHeight();
    if (!tw.isNull()) {
        SetIni(QStringLiteral("SYSTEM"), QStringLiteral("TW"), tw);
        SetIni(QStringLiteral("SYSTEM"), QStringLiteral("MH"), mh);
    }
    // Maximized, as in choosing "MDI" again in a large window: no placement, but new sizes.
    form1->setWindowState(Qt::WindowMaximized);
    form1->mnuViewWS[1]->trigger();
    QCOMPARE(form1->FilePaneWidth(), width < 0 ? currentWidth : width);
    QCOMPARE(form1->MessagePaneHeight(), height < 0 ? currentHeight : height);
    QCOMPARE(form1->Picture2->width(), form1->FilePaneWidth());
    QCOMPARE(form1->Picture3->height(), form1->MessagePaneHeight());
}

void tst_Form1Layout::modeOutOfRangeIsMdi_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0") << 0;
    QTest::newRow("7") << 7;
}

void tst_Form1Layout::modeOutOfRangeIsMdi()
{
    QFETCH(int, mode);
    // Starts from SDI, so that ending in MDI shows a real switch and not a request that was
    // ignored. The stored MODE must be the corrected 1, not the number asked for.
    form1->WndModeChg(2);
    form1->WndModeChg(mode);
    QCOMPARE(ctx->WndMode, qint16(1));
    QCOMPARE(Ini(QStringLiteral("SYSTEM"), QStringLiteral("MODE")), QStringLiteral("1"));
    QCOMPARE(form2->TreeView1->parentWidget(), form1->Picture2);
    QVERIFY(!form2->isVisible());
}

void tst_Form1Layout::viewMenuSavesThePlacementOfTheModeLeft()
{
    form1->WndModeChg(1);
    form1->mnuViewWS[2]->trigger();
    QVERIFY(form1->mnuViewWS[2]->isChecked());
    QVERIFY(!form1->mnuViewWS[1]->isChecked());
    QCOMPARE(ctx->WndMode, qint16(2));
    QStringList sections = ctx->ini.GetIniSectionNames(ctx->SysIniPath);
    QVERIFY(sections.contains(QStringLiteral("WINDOW_MAIN1")));
    // Only the mode being left is saved. WINDOW_MAIN2 may appear only after the second menu
    // choice, which leaves SDI.
    QVERIFY(!sections.contains(QStringLiteral("WINDOW_MAIN2")));
    QCOMPARE(Ini(QStringLiteral("WINDOW_MAIN1"), QStringLiteral("SHOWCMD")), QStringLiteral("1"));

    form1->mnuViewWS[1]->trigger();
    QVERIFY(form1->mnuViewWS[1]->isChecked());
    QVERIFY(!form1->mnuViewWS[2]->isChecked());
    sections = ctx->ini.GetIniSectionNames(ctx->SysIniPath);
    QVERIFY(sections.contains(QStringLiteral("WINDOW_MAIN2")));
}

void tst_Form1Layout::placementRestoredOnlyInTheNormalState()
{
    RecordingPlacements placements;
    ctx->placements = &placements;
    form1->WndModeChg(1);
    StorePlacement(QStringLiteral("WINDOW_MAIN1"), QRect(40, 50, 700, 500));

    // In a maximized window the menu still saves, with SHOWCMD 3, but applies nothing: restoring a
    // normal rectangle would take the window out of the state the user chose.
    form1->setWindowState(Qt::WindowMaximized);
    form1->mnuViewWS[1]->trigger();
    QVERIFY(!placements.applied.contains(form1.get()));
    QCOMPARE(Ini(QStringLiteral("WINDOW_MAIN1"), QStringLiteral("SHOWCMD")), QStringLiteral("3"));

    // The save above stored the maximized window's normal rectangle; store ours again.
    StorePlacement(QStringLiteral("WINDOW_MAIN1"), QRect(40, 50, 700, 500));
    form1->setWindowState(Qt::WindowNoState);
    // Called directly, not through the menu, which would first save the current placement of mode
    // 1 over the rectangle just stored.
    form1->WndModeChg(1);
    QVERIFY(placements.applied.contains(form1.get()));
    QTRY_COMPARE(form1->geometry(), QRect(40, 50, 700, 500));
}

// Makes the round trip twice, since the first return proves only that MDI was saved. The strip is
// moved to (200, 10) so that its own position differs from the MDI one and the last comparison can
// tell them apart.
void tst_Form1Layout::eachModeComesBackToItsPlacement()
{
    form1->WndModeChg(1);
    form1->setGeometry(60, 70, 640, 480);
    QTRY_COMPARE(form1->geometry(), QRect(60, 70, 640, 480));
    form1->mnuViewWS[2]->trigger();
    QTRY_COMPARE(form1->Client->height(), form1->CoolBar1->height());
    form1->move(200, 10);
    QTRY_COMPARE(form1->pos(), QPoint(200, 10));
    // Read only after the height and the position have settled; an earlier reading could catch the
    // window on its way to the strip.
    const QRect strip = form1->geometry();

    form1->mnuViewWS[1]->trigger();
    QTRY_COMPARE(form1->geometry(), QRect(60, 70, 640, 480));
    form1->mnuViewWS[2]->trigger();
    QTRY_COMPARE(form1->geometry(), strip);
}

void tst_Form1Layout::sdiMaximizeBecomesStrip_data()
{
    QTest::addColumn<QString>("insets");
    QTest::addColumn<int>("narrower");

    QTest::newRow("absent") << QString() << 0;
    // There are 15 twips to a pixel here, so 300 / 15 = 20 pixels narrower. Text that is no number
    // counts as 0.
    QTest::newRow("300 twips") << "300" << 20;
    QTest::newRow("not a number") << "abc" << 0;
}

void tst_Form1Layout::sdiMaximizeBecomesStrip()
{
    QFETCH(QString, insets);
    QFETCH(int, narrower);
    if (!insets.isNull())
        SetIni(QStringLiteral("SYSTEM"), QStringLiteral("INSETS.RIGHT"), insets);

    form1->WndModeChg(2);
    form1->showMaximized();
    // Maximizing in SDI does not last: the window leaves the maximized state and becomes a strip
    // across the top of the work area, so the state is awaited before the geometry is read.
    QTRY_VERIFY(!form1->isMaximized());
    const QRect work = form1->screen()->availableGeometry();
    // Framed as wide as the work area, as a maximized window is, less the insets.
    QTRY_COMPARE(form1->pos(), work.topLeft());
    QTRY_COMPARE(form1->frameGeometry().width(), work.width() - narrower);
    QTRY_COMPARE(form1->Client->height(), form1->CoolBar1->height());
}

void tst_Form1Layout::minimizeInMdiHidesToolWindows()
{
    form1->WndModeChg(1);
    // MDI hides the tool windows, so they are shown by hand to give the minimizing something to
    // hide.
    form2->show();
    form3->show();
    const QRect editorPane = form1->Picture4->geometry();
    form1->showMinimized();
    QTRY_VERIFY(!form2->isVisible());
    QVERIFY(!form3->isVisible());
    // The panes keep their geometry: a minimized window must not be laid out anew with whatever
    // client size it reports.
    QCOMPARE(form1->Picture4->geometry(), editorPane);
}

void tst_Form1Layout::tooSmallClientKeepsPanesInside()
{
    // 300 is more than the narrowed client can hold. The layout shrinks the pane, in a client 120
    // wide to at most 118, but the wanted width stays 300, which is what lets it come back on
    // growing.
    SetIni(QStringLiteral("SYSTEM"), QStringLiteral("TW"), QStringLiteral("300"));
    form1->WndModeChg(1);
    form1->resize(120, 150);
    QTRY_COMPARE(form1->windowLayout->ClientRect, form1->Client->size());
    const QRect client = form1->Client->rect();
    // The layout's own rectangles: a widget would hide a negative size by taking 0.
    const LayoutRules::PaneRects panes = LayoutRules::MdiPanes(
        client.size(), form1->CoolBar1->height(), form1->FilePaneWidth(), form1->MessagePaneHeight());
    for (const auto &[pane, laidOut] : {std::pair<QWidget *, QRect>{form1->Picture4, panes.Picture4},
                                        {form1->Picture2, panes.Picture2},
                                        {form1->Picture3, panes.Picture3}}) {
        QVERIFY2(laidOut.width() >= 0 && laidOut.height() >= 0, qPrintable(pane->objectName()));
        QCOMPARE(pane->geometry(), laidOut);
        // An empty rectangle is exempt because QRect::contains is false for it, and it may sit
        // just at the client's edge.
        QVERIFY2(laidOut.isEmpty() || client.contains(laidOut), qPrintable(pane->objectName()));
    }
    QCOMPARE(form1->FilePaneWidth(), 300);
    // Growing again brings the wanted pane back.
    form1->resize(900, 600);
    QTRY_COMPARE(form1->Picture2->width(), 300);
}

// The largest int as both sizes also tries the arithmetic: adding a gap or a cool bar height to it
// unchecked would overflow.
void tst_Form1Layout::absurdPaneSizesFitTheClient()
{
    SetIni(QStringLiteral("SYSTEM"), QStringLiteral("TW"), QStringLiteral("2147483647"));
    SetIni(QStringLiteral("SYSTEM"), QStringLiteral("MH"), QStringLiteral("2147483647"));
    form1->WndModeChg(1);
    // Read: the editor pane keeps room enough for the splitters.
    QCOMPARE(form1->Picture4->size(), QSize(LayoutRules::MinEditorPane, LayoutRules::MinEditorPane));
    // Picture1 has the same top and height as Picture4, so half of MinEditorPane is the middle of
    // what is left of the splitter. It must still be the widget hit there, or the user could never
    // drag the pane smaller.
    const QPoint gap(form1->Picture4->width() - form1->Picture1->x(), LayoutRules::MinEditorPane / 2);
    QCOMPARE(form1->Client->childAt(form1->Picture1->mapTo(form1->Client, gap)), form1->Picture1);

    // Written: as they fit the client area of the last layout.
    form1->resize(600, 400);
    // close writes the sizes that fit the last layout, so the layout for 600x400 has to be done
    // before it.
    QTRY_COMPARE(form1->windowLayout->ClientRect, form1->Client->size());
    const QSize client = form1->Client->size();
    form1->close();
    QCOMPARE(Ini(QStringLiteral("SYSTEM"), QStringLiteral("TW")),
             QString::number(client.width() - LayoutRules::Gap - LayoutRules::MinEditorPane));
    QCOMPARE(Ini(QStringLiteral("SYSTEM"), QStringLiteral("MH")),
             QString::number(client.height() - form1->CoolBar1->height() - LayoutRules::Gap
                             - LayoutRules::MinEditorPane));
}

void tst_Form1Layout::paneSizesKeptWhilePanesHidden_data()
{
    QTest::addColumn<bool>("mdiFirst");
    QTest::newRow("only SDI") << false;
    QTest::newRow("MDI, then SDI") << true;
}

// In SDI the client is only as high as the cool bar. Fitting the message pane's height to that on
// closing would leave nothing of the 189, so the stored sizes must come through unchanged, whether
// or not MDI had been shown before.
void tst_Form1Layout::paneSizesKeptWhilePanesHidden()
{
    QFETCH(bool, mdiFirst);
    SetIni(QStringLiteral("SYSTEM"), QStringLiteral("TW"), QStringLiteral("291"));
    SetIni(QStringLiteral("SYSTEM"), QStringLiteral("MH"), QStringLiteral("189"));
    if (mdiFirst)
        form1->WndModeChg(1);
    form1->mnuViewWS[2]->trigger();
    QTRY_COMPARE(form1->Client->height(), form1->CoolBar1->height());
    form1->close();
    QCOMPARE(Ini(QStringLiteral("SYSTEM"), QStringLiteral("TW")), QStringLiteral("291"));
    QCOMPARE(Ini(QStringLiteral("SYSTEM"), QStringLiteral("MH")), QStringLiteral("189"));
}

void tst_Form1Layout::mdiWithoutPlacementTakesDesignSize()
{
    SetIni(QStringLiteral("SYSTEM"), QStringLiteral("TW"), QStringLiteral("291"));
    SetIni(QStringLiteral("SYSTEM"), QStringLiteral("MH"), QStringLiteral("189"));
    // Called directly so that no WINDOW_MAIN1 section is saved. Coming back to MDI then finds no
    // placement, and without the design size the window would stay as low as the strip, with no
    // room for the panes.
    form1->WndModeChg(2);
    QTRY_COMPARE(form1->Client->height(), form1->CoolBar1->height());
    form1->mnuViewWS[1]->trigger();
    QTRY_COMPARE(form1->size(), LayoutRules::DesignWindowSize);
    QTRY_COMPARE(form1->windowLayout->ClientRect, form1->Client->size());
    QCOMPARE(form1->Picture2->width(), 291);
    QCOMPARE(form1->Picture3->height(), 189);
    QVERIFY(form1->Picture4->height() > 100);
}

void tst_Form1Layout::placementOffEveryScreenComesBack()
{
    // No ordinary screen reaches 9000, 9000. The size is kept and only the position is brought
    // back into the work area.
    StorePlacement(QStringLiteral("WINDOW_MAIN1"), QRect(9000, 9000, 600, 400));
    form1->WndModeChg(1);
    const QRect work = form1->screen()->availableGeometry();
    QTRY_COMPARE(form1->size(), QSize(600, 400));
    QVERIFY(work.contains(form1->geometry()));
}

QTEST_MAIN(tst_Form1Layout)
#include "tst_Form1Layout.moc"
