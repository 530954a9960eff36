/*
 * Checks the layout arithmetic and the reading of settings as plain functions, table by table,
 * without any window. The rows work mostly on a client of 800x600 with a cool bar of 30, and the
 * splitter functions are the inverse of MdiPanes: they turn a pointer position back into the pane
 * size that would put the gap there.
 */
#include "windows/LayoutRules.h"

#include <QtTest>

using namespace LayoutRules;

class tst_LayoutRules : public QObject
{
    Q_OBJECT
private slots:
    void mdiPanes_data();
    void mdiPanes();
    void verticalSplitter_data();
    void verticalSplitter();
    void horizontalSplitter_data();
    void horizontalSplitter();
    void paneSizeSetting_data();
    void paneSizeSetting();
    void mode_data();
    void mode();
    void sdiStripWidth_data();
    void sdiStripWidth();
    void boolSetting_data();
    void boolSetting();
};

// The editor pane gets what is left: 800 - 200 - 2 = 598 wide and 600 - 30 - 100 - 2 = 468 high.
// Picture1 starts at x 8 and is as wide as Picture2's x, so it reaches 8 pixels under the file
// pane and shows through in the gap.
void tst_LayoutRules::mdiPanes_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("coolBar");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("picture4");
    QTest::addColumn<QRect>("picture2");
    QTest::addColumn<QRect>("picture3");
    QTest::addColumn<QRect>("picture1");

    QTest::newRow("800x600") << QSize(800, 600) << 30 << 200 << 100
                             << QRect(0, 30, 598, 468) << QRect(600, 30, 200, 468)
                             << QRect(0, 500, 800, 100) << QRect(8, 30, 600, 468);
    // Too small for the wanted panes: they shrink, the editor pane keeps size 0.
    QTest::newRow("narrow") << QSize(150, 600) << 30 << 200 << 100
                            << QRect(0, 30, 0, 468) << QRect(2, 30, 148, 468)
                            << QRect(0, 500, 150, 100) << QRect(8, 30, 2, 468);
    // Of the height of 100, the cool bar takes 30 and the gap 2, so the message pane shrinks to 68
    // and starts at 32.
    QTest::newRow("short") << QSize(800, 100) << 30 << 200 << 100
                           << QRect(0, 30, 598, 0) << QRect(600, 30, 200, 0)
                           << QRect(0, 32, 800, 68) << QRect(8, 30, 600, 0);
    // The width of 1 is kept while the height is cut to 600 - 30 - 2 = 568; the two directions are
    // limited independently.
    QTest::newRow("huge panes") << QSize(800, 600) << 30 << 1 << 2000000000
                                << QRect(0, 30, 797, 0) << QRect(799, 30, 1, 0)
                                << QRect(0, 32, 800, 568) << QRect(8, 30, 799, 0);
    // Negative sizes count as 0, but the gap of 2 stays, so the editor pane is 798 wide, not 800.
    QTest::newRow("negative panes") << QSize(800, 600) << 30 << -5 << -5
                                    << QRect(0, 30, 798, 568) << QRect(800, 30, 0, 568)
                                    << QRect(0, 600, 800, 0) << QRect(8, 30, 800, 568);
    // The cool bar height is limited to the client as well, so the panes start at y 0 and not at
    // 30.
    QTest::newRow("empty client") << QSize(0, 0) << 30 << 200 << 100
                                  << QRect(0, 0, 0, 0) << QRect(2, 0, 0, 0)
                                  << QRect(0, 0, 0, 0) << QRect(8, 0, 2, 0);
}

void tst_LayoutRules::mdiPanes()
{
    QFETCH(QSize, client);
    QFETCH(int, coolBar);
    QFETCH(int, width);
    QFETCH(int, height);
    const PaneRects panes = MdiPanes(client, coolBar, width, height);
    QTEST(panes.Picture4, "picture4");
    QTEST(panes.Picture2, "picture2");
    QTEST(panes.Picture3, "picture3");
    QTEST(panes.Picture1, "picture1");
    QCOMPARE(panes.Picture6, QRect(QPoint(0, 0), client));
}

// x is in Picture1's coordinates, 8 less than in the client: 590 means 598, and 800 - 598 - 2 =
// 200. Both the file pane and the editor pane must keep at least 1 pixel, which makes 1 and 797
// the limits.
void tst_LayoutRules::verticalSplitter_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width"); // -1: refused

    QTest::newRow("gap under the pointer") << 590 << 200;
    QTest::newRow("last allowed") << 789 << 1;
    QTest::newRow("width 0") << 790 << -1;
    QTest::newRow("beyond the right") << 900 << -1;
    QTest::newRow("first allowed") << -7 << 797;
    QTest::newRow("width 798") << -8 << -1;
    QTest::newRow("far left") << -500 << -1;
}

void tst_LayoutRules::verticalSplitter()
{
    QFETCH(int, x);
    QFETCH(int, width);
    // A refused position comes back as an empty optional; -1 can stand for it because an accepted
    // size is at least 1.
    QCOMPARE(VerticalSplitterWidth(800, x).value_or(-1), width);
}

// y is in client coordinates, as Picture6 starts at the origin: 600 - 498 - 2 = 100. At y 30 the
// editor pane under the cool bar would have no height left, so 31 is the first position allowed.
void tst_LayoutRules::horizontalSplitter_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("height"); // -1: refused

    QTest::newRow("pane of 100") << 498 << 100;
    QTest::newRow("last allowed") << 597 << 1;
    QTest::newRow("height 0") << 598 << -1;
    QTest::newRow("below the client") << 700 << -1;
    QTest::newRow("first allowed") << 31 << 567;
    QTest::newRow("height 568") << 30 << -1;
    QTest::newRow("into the cool bar") << 0 << -1;
}

void tst_LayoutRules::horizontalSplitter()
{
    QFETCH(int, y);
    QFETCH(int, height);
    QCOMPARE(HorizontalSplitterHeight(600, 30, y).value_or(-1), height);
}

// Leading blanks and trailing text are ignored, and a number too large for int stops at the
// largest int instead of wrapping. Only a negative number falls back to the current size, 77 here;
// text without a number gives 0.
void tst_LayoutRules::paneSizeSetting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");

    QTest::newRow("number") << "250" << 250;
    QTest::newRow("leading number") << " 120px" << 120;
    QTest::newRow("no number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("negative keeps current") << "-40" << 77;
    QTest::newRow("beyond int") << "99999999999999999999" << 2147483647;
}

void tst_LayoutRules::paneSizeSetting()
{
    QFETCH(QString, text);
    QTEST(PaneSizeSetting(text, 77), "size");
}

// Anything but 1 and 2 becomes 1, so a damaged setting still leads to a usable mode.
void tst_LayoutRules::mode_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("mode");
    QTest::newRow("MDI") << 1 << 1;
    QTest::newRow("SDI") << 2 << 2;
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("7") << 7 << 1;
    QTest::newRow("negative") << -2 << 1;
}

void tst_LayoutRules::mode()
{
    QFETCH(int, requested);
    QTEST(int(NormalizedMode(requested)), "mode");
}

// The inset is in twips, 15 to a pixel: 1280 - 300 / 15 = 1260. Taken as it stands, -3000 would
// widen the strip by 200 pixels, so negative insets count as none, and a huge one stops at the
// minimum of 200.
void tst_LayoutRules::sdiStripWidth_data()
{
    QTest::addColumn<QString>("insets");
    QTest::addColumn<int>("width");

    QTest::newRow("absent") << "0" << 1280;
    QTest::newRow("300 twips") << "300" << 1260;
    QTest::newRow("not a number") << "wide" << 1280;
    QTest::newRow("negative never widens") << "-3000" << 1280;
    QTest::newRow("huge keeps the minimum") << "99999999" << 200;
}

void tst_LayoutRules::sdiStripWidth()
{
    QFETCH(QString, insets);
    QTEST(SdiStripWidth(1280, insets, 200), "width");
}

// The words are compared without regard to case, numbers are true unless 0, and other text yields
// the default passed in, which is true here.
void tst_LayoutRules::boolSetting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");

    QTest::newRow("True") << "True" << true;
    QTest::newRow("false lower") << "false" << false;
    QTest::newRow("FALSE") << "FALSE" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("non-zero") << "-1" << true;
    QTest::newRow("other text: default") << "maybe" << true;
}

void tst_LayoutRules::boolSetting()
{
    QFETCH(QString, text);
    QTEST(BoolSetting(text, true), "value");
}

// No application object is created, as the functions need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(tst_LayoutRules)
#include "tst_LayoutRules.moc"
