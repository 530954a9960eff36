/*
 * Runs commands through ToolRunner as real child processes, mostly a helper program from the build
 * folder, and compares the text that ends up in the message log. Each test builds a Fixture with
 * its own project folder, context, log and runner, registers commands with a mode and starts them
 * by key. Mode 0 captures output and keeps the runner busy until the run ends, so those tests wait
 * with the event loop running; mode 1 starts a program and leaves the runner idle. The current
 * folder belongs to the whole process and passes from one test to the next.
 */
#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "lang/ToolRunner.h"
#include "platform/ChildReaper.h"
#include "platform/MessageBoxService.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// QUANDELORY_BUILD_DIR must be defined by the build as a string literal, since it is joined to the
// rest at compile time.
const QString FakeTool = QStringLiteral(QUANDELORY_BUILD_DIR "/fake_tool");

struct Fixture
{
    Fixture()
    {
        ctx.SetServices(&boxes);
        // The temporary folder may be reached through a symbolic link, while a process reports its
        // current folder with links resolved. The canonical path lets the two be compared as
        // strings.
        ctx.ProjectDir = QDir(dir.path()).canonicalPath();
        ctx.ProjectFile = ctx.ProjectDir + "/demo.qpj";
        ctx.messageLog = &log;
    }
    void AddCommand(const QString &key, const QString &cmd, qint16 mode)
    {
        auto entry = ctx.ToolBarCmds.Add(key);
        entry->Cmd = cmd;
        entry->Mode = mode;
    }
    // Runs key and waits for the captured command to end.
    bool RunToEnd(const QString &key, const QString &description)
    {
        // Exec returns while a captured command is still running, and the wait handles events so
        // that its output can arrive. The result is false after 20 s. It is true at once when
        // nothing was started, so callers also check the log.
        runner.Exec(key, description);
        return QTest::qWaitFor([this] { return !runner.IsBusy(); }, 20000);
    }

    // The order matters: members are built from top to bottom and destroyed from bottom to top.
    // The runner goes first, while the log and context it was given still exist, and the folder
    // goes last.
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    MessageLog log{ctx};
    ToolRunner runner{ctx};
};

// Keeps a path with spaces together as one word of the command line. Quotes inside the path are
// not escaped.
QString Quoted(const QString &path)
{
    return '"' + path + '"';
}

} // namespace

class tst_ToolRunner : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so the reaper is in place before any child process is
    // started.
    void initTestCase() { ChildReaper::Install(); }
    void capturedCommandPrintsItsLines_data();
    void capturedCommandPrintsItsLines();
    void capturedRunIsLoggedPerMessage();
    void kindlessPlacesCountAsTheButtonSays();
    void runsInTheProjectFolder();
    void macrosAreExpandedOnce();
    void fileNamesReachTheToolWhole();
    void busyWhileRunningAndStop();
    void stopEndsADaemonThatLeftTheGroup();
    void startedProgram();
    void otherModesOnlyChangeTheFolder();
};

void tst_ToolRunner::capturedCommandPrintsItsLines_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("lines"); // what follows the start and command lines

    // The runner adds a CR LF after the output whether or not it ended with one. It completes
    // "hello world" here, and leaves an empty line after "ok\r\n" and after no output at all.
    QTest::newRow("output without line end")
        << "print \"hello world\"" << "hello world\r\nビルドコマンド完了\r\n";
    QTest::newRow("output with line end")
        << "print \"ok\r\n\"" << "ok\r\n\r\nビルドコマンド完了\r\n";
    QTest::newRow("no output") << "print \"\"" << "\r\nビルドコマンド完了\r\n";
    // A failing exit code adds a line of its own, and the closing line still follows.
    QTest::newRow("non-zero exit")
        << "exit 2" << "\r\nコマンドは終了コード 2 で終了しました\r\nビルドコマンド完了\r\n";
    // Two errors and one warning give the 2 and 1 in the closing line. When nothing was counted,
    // as in the rows above, the parentheses are left out.
    QTest::newRow("errors and warnings are counted")
        << "print \"a.c:1:1: error: x\r\na.c:2:1: warning: y\r\nb.c:3:1: error: z\r\n\""
        << "a.c:1:1: error: x\r\na.c:2:1: warning: y\r\nb.c:3:1: error: z\r\n\r\n"
           "ビルドコマンド完了 (エラー 2, 警告 1)\r\n";
    // The output is passed as hex because the command itself is logged and compared too, and raw
    // escapes would end up there. The colours go, 100% overwrites 50%, and the error is found in
    // the plain text.
    QTest::newRow("coloured output is read as plain text")
        << "bytes " + QString::fromLatin1(QByteArray("\x1b[01m\x1b[Kmain.c:2:25:\x1b[m\x1b[K \x1b[01;31m\x1b[Kerror: \x1b[m\x1b[Kx\n"
                                 "50%\r100%\n").toHex())
        << "main.c:2:25: error: x\n100%\n\r\nビルドコマンド完了 (エラー 1, 警告 0)\r\n";
    // This line is still open when the output ends, so it has to be counted at the end of the run
    // and not at a line feed.
    QTest::newRow("the last line counts without its line end")
        << "print \"a.c:2:1: warning: y\"" << "a.c:2:1: warning: y\r\nビルドコマンド完了 (エラー 0, 警告 1)\r\n";
}

void tst_ToolRunner::capturedCommandPrintsItsLines()
{
    QFETCH(QString, args);
    QFETCH(QString, lines);
    Fixture f;
    // Put into the log before the run, so that counting over the whole log instead of this run
    // would show.
    f.log.PutMessage("old.c:1:1: error: an earlier run's error is not counted\r\n");
    const QString command = Quoted(FakeTool) + ' ' + args;
    f.AddCommand("build", command, 0);
    // The command was added as "build": keys are found whatever their case.
    QVERIFY(f.RunToEnd("BUILD", "ビルド"));
    QVERIFY(f.log.Text().startsWith("old.c"));
    // Field 0 is the old line. Everything from field 1 on belongs to this run and has to match
    // exactly.
    QCOMPARE(f.log.Text().section("\r\n", 1), "ビルドコマンド開始\r\n" + command + "\r\n" + lines);
}

void tst_ToolRunner::capturedRunIsLoggedPerMessage()
{
    Fixture f;
    f.ctx.LogEnabled = true;
    f.ctx.LogFileName = f.dir.filePath("build.log");
    // A program that cannot be started still gets its start, command and closing lines, with the
    // error between them. The runner's own error message is not counted, so no numbers appear.
    f.AddCommand("missing", "no-such-compiler -c x.c", 0);
    QVERIFY(f.RunToEnd("missing", "ビルド"));
    const QString expected = QStringLiteral(
        "ビルドコマンド開始\r\nno-such-compiler -c x.c\r\n\r\n"
        "エラー: 「no-such-compiler」を開始できませんでした (プログラムが見つかりません)\r\n"
        "ビルドコマンド完了\r\n");
    QCOMPARE(f.log.Text(), expected);
    // The log still exists here, so its lines must have reached the file by the end of the run and
    // not only on destruction. The file is opened without text mode, which keeps CR LF comparable.
    QFile logFile(f.ctx.LogFileName);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(logFile.readAll()), expected);
}

void tst_ToolRunner::kindlessPlacesCountAsTheButtonSays()
{
    Fixture f;
    f.AddCommand("build", Quoted(FakeTool) + " print \"./main.go:6:2: x declared but not used\r\n\"", 0);
    f.AddCommand("vet", Quoted(FakeTool) + " print \"./main.go:6:2: x declared but not used\r\n\"", 0);
    // Both commands print the same place with neither "error" nor "warning" in it. Only this
    // setting differs, and it turns the count from none into one error.
    f.ctx.ToolBarCmds.Item("vet")->PlainPlace = LocationKind::Error;
    QVERIFY(f.RunToEnd("build", "ビルド"));
    QVERIFY(f.log.Text().endsWith("ビルドコマンド完了\r\n"));
    QVERIFY(f.RunToEnd("vet", "検査"));
    QVERIFY(f.log.Text().endsWith("検査コマンド完了 (エラー 1, 警告 0)\r\n"));
}

void tst_ToolRunner::runsInTheProjectFolder()
{
    Fixture f;
    const QString out = f.dir.filePath("cwd.txt");
    f.AddCommand("where", Quoted(FakeTool) + " args " + Quoted(out), 0);
    QDir::setCurrent(QDir::tempPath()); // as a file dialog may leave it
    QVERIFY(f.RunToEnd("where", "場所"));
    // Exec changes the current folder of this process too, not just that of the tool.
    QCOMPARE(QDir::currentPath(), f.ctx.ProjectDir);
    QFile dump(out);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    // The helper writes its working folder as the first line of the dump, before its arguments.
    QCOMPARE(dump.readLine().trimmed(), f.ctx.ProjectDir.toUtf8());
}

void tst_ToolRunner::macrosAreExpandedOnce()
{
    Fixture f;
    // $$ stands for one $, which leaves $pP. A second pass over that result would see a macro
    // again.
    f.AddCommand("echo", Quoted(FakeTool) + " print $$pP", 0);
    QVERIFY(f.RunToEnd("echo", "E"));
    QVERIFY2(f.log.Text().contains("\r\n$pP\r\nEコマンド完了"), qPrintable(f.log.Text()));
}

// A file name reaches the tool as exactly one argument, never as an option.
void tst_ToolRunner::fileNamesReachTheToolWhole()
{
    Fixture f;
    // Each name is awkward in its own way: a leading dash looks like an option, a space splits
    // words and a quote ends a quoted word.
    for (const QString &name : {QStringLiteral("-x.py"), QStringLiteral("a b.c"), QStringLiteral("q\"uote.c")}) {
        auto entry = f.ctx.SourceFiles.Add("_c" + name);
        entry->FileName = name;
        entry->FullPath = f.ctx.ProjectDir + "/" + name;
    }
    const QString out = f.dir.filePath("args.txt");
    // $c0 gives the names of all the files and $C2 the full path of the second, so files are
    // counted from 1. That makes four arguments.
    f.AddCommand("args", Quoted(FakeTool) + " args " + Quoted(out) + " $c0 $C2", 0);
    QVERIFY(f.RunToEnd("args", "引数"));
    QFile dump(out);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    // The working folder comes first and the four arguments follow. "-x.py" gets "./" in front so
    // that no tool takes it for an option. The empty last item comes from the final line feed.
    QCOMPARE(QString::fromUtf8(dump.readAll()).split(u'\n'),
             (QStringList{f.ctx.ProjectDir, "./-x.py", "a b.c", "q\"uote.c", f.ctx.ProjectDir + "/a b.c", ""}));
}

void tst_ToolRunner::busyWhileRunningAndStop()
{
    Fixture f;
    // Connected before the first Exec, since the change to busy is signalled while Exec runs.
    QSignalSpy busy(&f.runner, &ToolRunner::BusyChanged);
    f.AddCommand("hang", Quoted(FakeTool) + " forkholder 1000", 0);
    f.AddCommand("other", Quoted(FakeTool) + " print other", 0);
    f.runner.Exec("hang", "待機");
    QVERIFY(f.runner.IsBusy());
    QCOMPARE(busy.size(), 1);
    QCOMPARE(busy[0][0].toBool(), true);
    // Waits for real output, so that Stop meets a tool that is up and whose text must be kept in
    // the log.
    QTRY_VERIFY(f.log.Text().contains("parent\r\n"));

    // While a run is on, another Exec does nothing: its description, which would stand in a start
    // line, never reaches the log.
    f.runner.Exec("other", "別");
    QVERIFY(!f.log.Text().contains("別"));

    // Stop only asks for the end. The run finishes later through the event loop, which is why the
    // next line waits.
    f.runner.Stop();
    QTRY_VERIFY(!f.runner.IsBusy());
    QCOMPARE(busy.size(), 2);
    QCOMPARE(busy[1][0].toBool(), false);
    QVERIFY(f.log.Text().endsWith("parent\r\n\r\nコマンドを中止しました\r\n待機コマンド完了\r\n"));

    f.runner.Exec("hang", "待機");
    // The log still holds the first run's "parent", so only the second one proves that the new
    // tool is up.
    QTRY_VERIFY(f.log.Text().count("parent\r\n") == 2);
    // Unlike Stop, this returns only when the run is over: no event is handled before the checks
    // that follow.
    f.runner.StopForExit();
    QVERIFY(!f.runner.IsBusy());
    QVERIFY(f.log.Text().endsWith("\r\nコマンドを中止しました\r\n待機コマンド完了\r\n"));
}

void tst_ToolRunner::stopEndsADaemonThatLeftTheGroup()
{
    Fixture f;
    // Macro expansion turns $$! into the shell's $!, the number of its last background process.
    // setsid forks only when it leads a process group, which a background job of a script does
    // not, so this is also the number of sleep.
    f.AddCommand("daemon", "sh -c \"setsid sleep 300 & echo $$!\"", 0);
    f.runner.Exec("daemon", "常駐");
    // The command line before it ends with CR LF, while echo writes a bare line feed.
    const QRegularExpression pidLine(QStringLiteral("\r\n(\\d+)\n"));
    QTRY_VERIFY(pidLine.match(f.log.Text()).hasMatch());
    const pid_t daemon = pidLine.match(f.log.Text()).captured(1).toInt();
    QVERIFY(daemon > 0);
    // A failed check returns from the test at once. The guard then keeps the sleeping process from
    // living on.
    const auto cleanup = qScopeGuard([daemon] { kill(daemon, SIGKILL); });
    QTest::qWait(200);
    QVERIFY(f.runner.IsBusy()); // the daemon holds the pipe

    f.runner.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!f.runner.IsBusy(), 5000);
    QVERIFY(f.log.Text().endsWith("\r\nコマンドを中止しました\r\n常駐コマンド完了\r\n"));
    // Signal 0 sends nothing and only asks whether the process exists. A zombie still exists, so
    // -1 means it has been reaped as well.
    QTRY_COMPARE(kill(daemon, 0), -1);
}

void tst_ToolRunner::startedProgram()
{
    Fixture f;
    const QString out = f.dir.filePath("args.txt");
    const QString command = Quoted(FakeTool) + " args " + Quoted(out) + " \"a b\"";
    f.AddCommand("run", command, 1);
    f.AddCommand("bad", "./missing-program", 1);
    f.runner.Exec("run", "実行");
    QVERIFY(!f.runner.IsBusy());
    QVERIFY(f.ctx.procInfo.pid > 0);
    // The output of a started program is not captured: the log has just the start, command and
    // closing lines.
    QCOMPARE(f.log.Text(), "実行起動\r\n" + command + "\r\n実行起動完了\r\n");
    // The file shows that the program really ran. It may appear after Exec has returned, hence the
    // wait.
    QTRY_VERIFY(QFile::exists(out));

    f.runner.Exec("bad", "不正");
    // The number left by the earlier start is cleared when a start fails.
    QCOMPARE(f.ctx.procInfo.pid, 0);
    QVERIFY(f.log.Text().endsWith(
        "不正起動\r\n./missing-program\r\nエラー: 「./missing-program」を起動できませんでした\r\n不正起動完了\r\n"));
}

void tst_ToolRunner::otherModesOnlyChangeTheFolder()
{
    Fixture f;
    f.AddCommand("two", Quoted(FakeTool) + " print x", 2);
    // Moves away first, so that the last check passes only if Exec changed the folder. Neither a
    // mode 2 command nor an unknown key starts or logs anything.
    QDir::setCurrent(QDir::tempPath());
    f.runner.Exec("two", "二");
    f.runner.Exec("absent", "無");
    QVERIFY(!f.runner.IsBusy());
    QCOMPARE(f.log.Text(), QString());
    QCOMPARE(QDir::currentPath(), f.ctx.ProjectDir);
}

// Gives the tests an event loop, which the captured runs need, without asking for a display.
QTEST_GUILESS_MAIN(tst_ToolRunner)
#include "tst_ToolRunner.moc"
