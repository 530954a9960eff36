/*
 * Starts real programs through RunProgram and reads back what they saw: their working folder,
 * their words and their environment. The children run detached and report through files in a
 * temporary folder, so results are polled until the file is complete. The last test starts nothing
 * and checks the choice of Qt platform from a table.
 */
#include "platform/DisplayPlatform.h"
#include "platform/ProcessStart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString FakeTool = QStringLiteral(QUANDELORY_BUILD_DIR "/fake_tool");

// The lines fake_tool's "args" mode wrote: the working folder, then each word.
QStringList DumpedLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The dump ends with a newline, so split() leaves an empty last piece: "a\nb\n" gives "a", "b"
    // and "". An empty file still gives one empty piece, so there is something to remove.
    lines.removeLast();
    return lines;
}

} // namespace

class tst_ProcessStart : public QObject
{
    Q_OBJECT
private slots:
    void startsDetachedWithWordsIntact();
    void relativePathIsFromWorkDir();
    void bareNameIsLookedUpOnPath();
    void failedStartGivesNoPid_data();
    void failedStartGivesNoPid();
    void startedProgramsOpenX11Windows();
    void shellRunsOnX11_data();
    void shellRunsOnX11();
};

void tst_ProcessStart::startsDetachedWithWordsIntact()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    // A shell given this as command text would run touch and leave a file named pwned in the
    // working folder.
    const QString odd = QStringLiteral("my file; $(touch pwned) `id`.c");
    const ProcInfo info = RunProgram({FakeTool, "args", out, odd, "漢字"}, dir.path());
    QVERIFY(info.pid > 0);
    // The child reports its folder with symbolic links resolved, and the temporary path may
    // contain one, hence canonicalPath().
    QTRY_COMPARE(DumpedLines(out), (QStringList{QDir(dir.path()).canonicalPath(), odd, "漢字"}));
    QVERIFY(!QFile::exists(dir.filePath("pwned")));
}

void tst_ProcessStart::relativePathIsFromWorkDir()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("bin"));
    QVERIFY(QFile::copy(FakeTool, dir.filePath("bin/tool")));
    const QString out = dir.filePath("out.txt");
    QVERIFY(RunProgram({"bin/tool", "args", out}, dir.path()).pid > 0);
    // One line is the folder alone, as no words follow the output path.
    QTRY_COMPARE(DumpedLines(out).size(), 1);
    QCOMPARE(ResolveProgram("bin/tool", dir.path()), dir.filePath("bin/tool"));
}

void tst_ProcessStart::bareNameIsLookedUpOnPath()
{
    QVERIFY(ResolveProgram("sh", QDir::tempPath()).endsWith("/sh"));
    QVERIFY(ResolveProgram("no-such-program-here", QDir::tempPath()).isEmpty());
}

void tst_ProcessStart::failedStartGivesNoPid_data()
{
    QTest::addColumn<QStringList>("argv");
    QTest::newRow("no words") << QStringList();
    QTest::newRow("unknown name") << QStringList{"no-such-program-here"};
    QTest::newRow("missing path") << QStringList{"./missing/tool"};
    QTest::newRow("not executable") << QStringList{"./data.txt"};
    // Folders usually carry the execute bit, so permissions alone don't rule this one out.
    QTest::newRow("a folder") << QStringList{"./sub"};
}

void tst_ProcessStart::failedStartGivesNoPid()
{
    QFETCH(QStringList, argv);
    QTemporaryDir dir;
    QFile data(dir.filePath("data.txt"));
    QVERIFY(data.open(QIODevice::WriteOnly));
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QCOMPARE(RunProgram(argv, dir.path()).pid, 0);
}

void tst_ProcessStart::startedProgramsOpenX11Windows()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("env.txt");
    // The child would inherit these, so the x11 and xcb values it prints can only come from
    // RunProgram.
    qputenv("GDK_BACKEND", "wayland");
    qputenv("QT_QPA_PLATFORM", "wayland");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("QUANDELORY_KEPT", "kept");
    // The child's shell expands the variables, and env.txt lands in its working folder.
    const QString dump = QStringLiteral(
        "echo \"$GDK_BACKEND $QT_QPA_PLATFORM $SDL_VIDEODRIVER $MOZ_ENABLE_WAYLAND $WAYLAND_DISPLAY "
        "$QUANDELORY_KEPT\" > env.txt");
    QVERIFY(RunProgram({"sh", "-c", dump}, dir.path()).pid > 0);
    QTRY_COMPARE(DumpedLines(out), QStringList{"x11 xcb x11 0 wayland-0 kept"});
    // Only the child's environment: ours stays as it was.
    QCOMPARE(qgetenv("GDK_BACKEND"), QByteArray("wayland"));
}

void tst_ProcessStart::shellRunsOnX11_data()
{
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<bool>("waylandSession");
    QTest::addColumn<QByteArray>("wanted");
    QTest::newRow("Wayland session, nothing chosen") << QByteArray() << true << QByteArray("xcb");
    QTest::newRow("Wayland session asks Qt for Wayland") << QByteArray("wayland") << true << QByteArray("xcb");
    // A list that names wayland gives xcb even when the session isn't Wayland.
    QTest::newRow("a list with Wayland") << QByteArray("wayland;xcb") << false << QByteArray("xcb");
    QTest::newRow("X11 session") << QByteArray() << false << QByteArray();
    // A platform other than Wayland is kept, even in a Wayland session.
    QTest::newRow("offscreen chosen on purpose") << QByteArray("offscreen") << true << QByteArray("offscreen");
}

void tst_ProcessStart::shellRunsOnX11()
{
    QFETCH(QByteArray, current);
    QFETCH(bool, waylandSession);
    QFETCH(QByteArray, wanted);
    QCOMPARE(DisplayPlatform::QtPlatformFor(current, waylandSession), wanted);
}

QTEST_GUILESS_MAIN(tst_ProcessStart)
#include "tst_ProcessStart.moc"
