/*
 * Checks how a window placement is written to and read from an ini section, and how a stored
 * rectangle is fitted to the available screens. init removes the ini file and resets current,
 * which the loading tests pass as the fallback for values they cannot read. SavePlacement and
 * LoadPlacement are tested through real files in a temporary directory, whereas ReachableRect is
 * given its list of screens and needs no display.
 */
#include "store/ProfileStore.h"
#include "windows/WindowPlacement.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

class tst_WindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void freshSectionListsKeysInTableOrder();
    void roundTripKeepsNegativeAndShowStates_data();
    void roundTripKeepsNegativeAndShowStates();
    void unusableValuesKeepCurrent_data();
    void unusableValuesKeepCurrent();
    void sectionsAreIndependent();
    void reachableRect_data();
    void reachableRect();

private:
    QString ReadFile() const;
    void WriteFile(const QByteArray &text) const;

    QTemporaryDir dir;
    QString file;
    // Its normal rectangle runs from 10, 20 to 310, 220, values that the other placements in these
    // tests avoid, so a value that fell back to it is recognizable.
    WindowPlacement current;
};

void tst_WindowPlacement::init()
{
    QVERIFY(dir.isValid());
    file = dir.filePath(QStringLiteral("quandelory.ini"));
    QFile::remove(file);
    current = {};
    current.SetNormalRect(QRect(10, 20, 300, 200));
}

QString tst_WindowPlacement::ReadFile() const
{
    QFile f(file);
    // A file that cannot be opened reads as a null string, so a comparison with expected lines
    // fails instead of stopping here.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Returns void because QVERIFY leaves the function with a plain return. The file is closed, and so
// flushed, when f goes out of scope, before the caller loads it.
void tst_WindowPlacement::WriteFile(const QByteArray &text) const
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

void tst_WindowPlacement::freshSectionListsKeysInTableOrder()
{
    ProfileStore store;
    WindowPlacement p;
    p.flags = 2;
    p.maxX = -1;
    p.maxY = -8;
    p.minX = -32000;
    p.minY = -32000;
    // The stored right and bottom are left plus width and top plus height: -5 + 100 gives NPR=95
    // and 7 + 50 gives NPB=57. QRect::right() would give 94.
    p.SetNormalRect(QRect(-5, 7, 100, 50));
    p.showCmd = WindowPlacement::ShowMaximized;
    SavePlacement(store, file, QStringLiteral("WINDOW_MAIN1"), p);

    // Splitting at CR LF also checks the line ends: with bare line feeds the text would stay in
    // one piece. Blank lines are skipped and so not checked.
    const QStringList lines = ReadFile().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList expected = {
        QStringLiteral("[WINDOW_MAIN1]"), QStringLiteral("FLAGS=2"),  QStringLiteral("MAXPX=-1"),
        QStringLiteral("MAXPY=-8"),       QStringLiteral("MINPX=-32000"), QStringLiteral("MINPY=-32000"),
        QStringLiteral("NPB=57"),         QStringLiteral("NPL=-5"),    QStringLiteral("NPR=95"),
        QStringLiteral("NPT=7"),          QStringLiteral("SHOWCMD=3")};
    QCOMPARE(lines, expected);
}

void tst_WindowPlacement::roundTripKeepsNegativeAndShowStates_data()
{
    QTest::addColumn<int>("showCmd");
    QTest::newRow("normal") << int(WindowPlacement::ShowNormal);
    QTest::newRow("minimized") << int(WindowPlacement::ShowMinimized);
    QTest::newRow("maximized") << int(WindowPlacement::ShowMaximized);
}

void tst_WindowPlacement::roundTripKeepsNegativeAndShowStates()
{
    QFETCH(int, showCmd);
    ProfileStore store;
    WindowPlacement saved;
    saved.flags = 1;
    saved.minX = -1;
    saved.minY = -1;
    saved.maxX = -4;
    saved.maxY = -4;
    saved.SetNormalRect(QRect(-1, -2, 640, 480));
    saved.showCmd = showCmd;
    SavePlacement(store, file, QStringLiteral("WINDOW_LIST"), saved);
    // The whole placement is compared, and the fallback has another rectangle, so a coordinate
    // lost on the way would show up as a difference.
    QCOMPARE(LoadPlacement(store, file, QStringLiteral("WINDOW_LIST"), current), saved);
}

void tst_WindowPlacement::unusableValuesKeepCurrent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("showCmd");

    QTest::newRow("no file") << QByteArray() << 10 << 1;
    QTest::newRow("missing keys") << QByteArray("[W]\r\nSHOWCMD=2\r\n") << 10 << 2;
    // Each key falls back on its own: the empty NPL keeps 10 while SHOWCMD from the same section
    // is taken.
    QTest::newRow("empty value") << QByteArray("[W]\r\nNPL=\r\nSHOWCMD=3\r\n") << 10 << 3;
    // A number followed by other characters is refused as a whole, so 3x keeps 1 and is not read
    // as 3.
    QTest::newRow("not a number") << QByteArray("[W]\r\nNPL=left\r\nSHOWCMD=3x\r\n") << 10 << 1;
    // 4294967296 is 2 to the power of 32 and would become 0 if cut to 32 bits; the current 10 is
    // kept instead.
    QTest::newRow("beyond 32 bits") << QByteArray("[W]\r\nNPL=4294967296\r\n") << 10 << 1;
    QTest::newRow("negative") << QByteArray("[W]\r\nNPL=-1\r\n") << -1 << 1;
}

void tst_WindowPlacement::unusableValuesKeepCurrent()
{
    QFETCH(QByteArray, content);
    if (!content.isEmpty())
        WriteFile(content);
    ProfileStore store;
    const WindowPlacement loaded = LoadPlacement(store, file, QStringLiteral("W"), current);
    QTEST(int(loaded.normalLeft), "left");
    QTEST(int(loaded.showCmd), "showCmd");
    // The right edge stays at 310 even in the row that loads -1 as left: edges are taken one by
    // one and not adjusted to keep the width.
    QCOMPARE(loaded.normalRight, current.normalRight);
    QCOMPARE(loaded.flags, current.flags);
}

void tst_WindowPlacement::sectionsAreIndependent()
{
    ProfileStore store;
    WindowPlacement mdi = current;
    mdi.SetNormalRect(QRect(0, 0, 1000, 700));
    WindowPlacement sdi = current;
    sdi.SetNormalRect(QRect(0, 0, 1280, 60));
    SavePlacement(store, file, QStringLiteral("WINDOW_MAIN1"), mdi);
    SavePlacement(store, file, QStringLiteral("WINDOW_MAIN2"), sdi);
    // Neither expected rectangle equals the fallback, so a section that was overwritten or not
    // found cannot pass unnoticed.
    QCOMPARE(LoadPlacement(store, file, QStringLiteral("WINDOW_MAIN1"), current).NormalRect(),
             QRect(0, 0, 1000, 700));
    QCOMPARE(LoadPlacement(store, file, QStringLiteral("WINDOW_MAIN2"), current).NormalRect(),
             QRect(0, 0, 1280, 60));
}

void tst_WindowPlacement::reachableRect_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("result");

    QTest::newRow("on screen") << QRect(100, 100, 400, 300) << QRect(100, 100, 400, 300);
    QTest::newRow("on the second screen") << QRect(1400, 50, 400, 300) << QRect(1400, 50, 400, 300);
    // 50 of the 400 pixels remain on the screen and the top edge lies within it, which is enough
    // to leave the rectangle alone.
    QTest::newRow("mostly off, top reachable") << QRect(-350, 500, 400, 300) << QRect(-350, 500, 400, 300);
    QTest::newRow("screen that is gone") << QRect(5000, 5000, 400, 300) << QRect(0, 0, 400, 300);
    // The lower 100 pixels are still on the screen, but the top edge is not, so the window moves
    // to the screen's corner and keeps its size.
    QTest::newRow("title above the screen") << QRect(100, -200, 400, 300) << QRect(0, 0, 400, 300);
    QTest::newRow("too large") << QRect(0, 0, 9000, 9000) << QRect(0, 0, 1280, 1024);
    // Only the size is replaced by the fallback; the position is usable and stays.
    QTest::newRow("empty takes fallback") << QRect(20, 30, 0, 0) << QRect(20, 30, 640, 480);
    // The distance between these edges is 4294967295, more than an int can hold, so this row
    // covers the width and height calculation as well as the fitting.
    WindowPlacement extreme;
    extreme.normalLeft = std::numeric_limits<qint32>::min();
    extreme.normalRight = std::numeric_limits<qint32>::max();
    extreme.normalTop = std::numeric_limits<qint32>::min();
    extreme.normalBottom = std::numeric_limits<qint32>::max();
    QTest::newRow("whole 32-bit range") << extreme.NormalRect() << QRect(0, 0, 1280, 1024);
}

void tst_WindowPlacement::reachableRect()
{
    QFETCH(QRect, stored);
    // Two screens side by side, the second starting at x = 1280. Rectangles that have to be moved
    // land on the first, and an oversized one is cut to its size.
    const QList<QRect> screens = {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)};
    QTEST(ReachableRect(stored, QSize(640, 480), screens), "result");
}

// No application object is created; the tests need files and rectangles but no widgets.
QTEST_APPLESS_MAIN(tst_WindowPlacement)
#include "tst_WindowPlacement.moc"
