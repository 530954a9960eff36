/*
 * Starts real child processes through CapturedRun and checks the text it delivers, the exit code
 * and signal it reports, and which processes are left afterwards. Listeners are connected before
 * Start, and the test then handles events until Finished arrives. A run lasts as long as some
 * process holds its output pipe, even after the tool itself has ended, unless Stop gives up
 * waiting. Several checks ask whether a process number still exists, which works only because
 * ended children are reaped by the reaper installed before the first test.
 */
#include "platform/CapturedRun.h"
#include "platform/ChildReaper.h"
#include "platform/ProcessTree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The helper's first argument picks what it does, such as print, big or forever, and the rest are
// values for that.
const QString FakeTool = QStringLiteral(QUANDELORY_BUILD_DIR "/fake_tool");

// Records what one run delivers.
struct Recorder
{
    explicit Recorder(CapturedRun &run)
    {
        QObject::connect(&run, &CapturedRun::Output, [this](const QVariant &text) {
            chunks << text.toString();
            // Finished must be the last thing a run delivers, so text arriving after it is a
            // failure.
            QVERIFY(!finished);
        });
        QObject::connect(&run, &CapturedRun::Finished, [this](int code, int signal) {
            finished = true;
            exitCode = code;
            termSignal = signal;
        });
    }
    QString All() const { return chunks.join(QString()); }

    QStringList chunks;
    bool finished = false;
    // -2 means that nothing was reported yet. -1 would not do, as it is the exit code of a tool
    // ended by a signal.
    int exitCode = -2;
    int termSignal = -2;
};

// Counts what one run delivers, for output too large to keep.
struct Counter
{
    // Keeps only a sum of lengths. For ASCII output that equals the number of bytes the tool
    // wrote.
    explicit Counter(CapturedRun &run)
    {
        QObject::connect(&run, &CapturedRun::Output,
                         [this](const QVariant &text) { characters += text.toString().size(); });
        QObject::connect(&run, &CapturedRun::Finished, [this] { finished = true; });
    }

    qint64 characters = 0;
    bool finished = false;
};

} // namespace

class tst_CapturedRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ChildReaper::Install(); }
    void capturesOutput_data();
    void capturesOutput();
    void readsAreAtMost4095Bytes();
    void twoHundredMegabytesArriveWhole();
    void outputStageRunsOffTheWindowThreadInReadOrder();
    void aWindowThatTakesNothingHoldsTheToolBack();
    void splitCharacterArrivesWhole();
    void toolStartsAsInATerminal();
    void waitsForEveryHolderOfThePipe();
    void stopEndsTheWholeGroup();
    void stopKillsAToolIgnoringTerm();
    void stopEndsProcessesThatLeftTheTree_data();
    void stopEndsProcessesThatLeftTheTree();
    void orphansAreReapedAndQtChildrenStillWork();
    void destroyingARunKillsIt();
    void failedStartsAreReported_data();
    void failedStartsAreReported();
};

void tst_CapturedRun::capturesOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("stdout, bare line feeds kept")
        << QStringList{"print", "a\nb\r\nc"} << "a\nb\r\nc" << 0;
    QTest::newRow("stderr shares the pipe") << QStringList{"stderr", "oops"} << "oops" << 0;
    // A run without output must still finish.
    QTest::newRow("nothing written") << QStringList{"print", ""} << "" << 0;
    QTest::newRow("non-zero exit") << QStringList{"exit", "3"} << "" << 3;
    // The tool meets the end of its input at once, so one that reads stdin does not wait for ever.
    QTest::newRow("stdin is empty") << QStringList{"stdin"} << "stdin: eof\r\n" << 0;
    // FF is never valid in UTF-8. E3 begins a character of three bytes that the output's end cuts
    // off, so it must be given out as U+FFFD then and not be held back.
    QTest::newRow("invalid UTF-8 becomes U+FFFD")
        << QStringList{"bytes", "41FF42E3"} << "A\uFFFDB\uFFFD" << 0;
    // The length is given because the text begins with a NUL, at which the literal would otherwise
    // end.
    QTest::newRow("binary bytes are kept")
        << QStringList{"bytes", "00014100"} << QString::fromLatin1("\0\1A\0", 4) << 0;
    QTest::newRow("UTF-8 text") << QStringList{"print", "漢字 ✓"} << "漢字 ✓" << 0;
}

void tst_CapturedRun::capturesOutput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    CapturedRun run;
    Recorder rec(run);
    QVERIFY2(run.Start(QStringList{FakeTool} + args, QDir::tempPath()), qPrintable(run.ErrorString()));
    // No event has been handled since Start, so even a tool that has already ended still counts as
    // running here.
    QVERIFY(run.IsRunning());
    QTRY_VERIFY(rec.finished);
    QVERIFY(!run.IsRunning());
    QCOMPARE(rec.All(), output);
    QCOMPARE(rec.exitCode, exitCode);
    QCOMPARE(rec.termSignal, 0);
}

void tst_CapturedRun::readsAreAtMost4095Bytes()
{
    CapturedRun run;
    Recorder rec(run);
    QVERIFY(run.Start({FakeTool, "big", "1"}, QString()));
    QTRY_VERIFY(rec.finished);
    // 1048576 / 4095 is 256 in whole numbers. Fewer chunks would mean that reads were joined
    // before delivery.
    QVERIFY(rec.chunks.size() >= (1 << 20) / 4095);
    for (const QString &chunk : rec.chunks)
        QVERIFY(chunk.size() <= 4095); // ASCII output: one character per byte
    QCOMPARE(rec.All().size(), 1 << 20);
}

void tst_CapturedRun::twoHundredMegabytesArriveWhole()
{
    CapturedRun run;
    Counter counter(run);
    QVERIFY(run.Start({FakeTool, "big", "200"}, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(counter.finished, 120000);
    // 200 << 20 is 209715200 characters. One lost or doubled read would change the sum.
    QCOMPARE(counter.characters, qint64(200) << 20);
}

// The stage sees every read, numbers them in order, away from the window's thread.
void tst_CapturedRun::outputStageRunsOffTheWindowThreadInReadOrder()
{
    CapturedRun run;
    // Written on the thread that runs the stage and read on this one, hence atomic.
    std::atomic<bool> onWindowThread = false;
    QThread *const windowThread = QThread::currentThread();
    // The counter lives in the lambda itself and goes on from call to call, which needs mutable.
    // What the stage returns is what Output carries, here a number together with its text.
    run.SetOutputStage([&, serial = 0](const QString &text) mutable {
        if (QThread::currentThread() == windowThread)
            onWindowThread = true;
        return QVariant::fromValue(qMakePair(serial++, text));
    });
    QList<int> serials;
    QString all;
    bool finished = false;
    // With this as the context object, the lambda runs on the window's thread, so the lists need
    // no lock.
    connect(&run, &CapturedRun::Output, this, [&](const QVariant &piece) {
        const auto [serial, text] = piece.value<QPair<int, QString>>();
        serials << serial;
        all += text;
        QVERIFY(!finished);
    });
    connect(&run, &CapturedRun::Finished, this, [&] { finished = true; });
    QVERIFY(run.Start({FakeTool, "big", "4"}, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
    QVERIFY(!onWindowThread);
    QCOMPARE(all.size(), 4 << 20);
    // Number i at place i for each piece means that none was lost, doubled or overtaken.
    for (qsizetype i = 0; i < serials.size(); ++i)
        QCOMPARE(serials[i], int(i));
}

// While the window's thread takes nothing, what waits for it stays bounded:
// the tool is held at its write and ends only once the output is taken.
void tst_CapturedRun::aWindowThatTakesNothingHoldsTheToolBack()
{
    CapturedRun run;
    Counter counter(run);
    QVERIFY(run.Start({FakeTool, "big", "20"}, QString()));
    const QString stat = QStringLiteral("/proc/%1/stat").arg(run.ProcessId());
    QThread::msleep(1500); // no event is handled meanwhile
    QFile file(stat);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The state letter follows the command name, which stands in parentheses and may contain a )
    // itself. Splitting at the last one is therefore the reliable way.
    const QByteArray state = file.readAll().split(')').last().trimmed().left(1);
    // Z marks a process that has ended but was not reaped yet. Had it been reaped as well, opening
    // its stat file would already have failed.
    QVERIFY2(state != "Z", "the tool wrote all its output while nothing was taken");
    QTRY_VERIFY_WITH_TIMEOUT(counter.finished, 30000);
    QCOMPARE(counter.characters, qint64(20) << 20);
}

void tst_CapturedRun::splitCharacterArrivesWhole()
{
    CapturedRun run;
    Recorder rec(run);
    // The bytes of one character arrive in different reads. Decoding each read by itself would
    // give U+FFFD in place of the character.
    QVERIFY(run.Start({FakeTool, "splitutf8"}, QString()));
    QTRY_VERIFY(rec.finished);
    QCOMPARE(rec.All(), QStringLiteral("あい"));
}

// Signals the shell ignores or blocks, the two the C library keeps for itself,
// and descriptors it left open do not reach the tool, which leads a session
// of its own.
void tst_CapturedRun::toolStartsAsInATerminal()
{
    // Opened without O_CLOEXEC, so a plain fork and exec would hand it on to the tool.
    const int leaked = open("/dev/null", O_RDONLY);
    // 0 to 2 are the standard streams, which a tool does get, so they could not show a leak.
    QVERIFY(leaked >= 3);
    // Ignored signals and the signal mask both survive exec. The run has to reset them for the
    // tool.
    signal(SIGUSR1, SIG_IGN);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    // These settings hold for the whole test program and must be put back even when a check fails
    // and returns early.
    const auto restore = qScopeGuard([&] {
        close(leaked);
        signal(SIGUSR1, SIG_DFL);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    });

    CapturedRun run;
    Recorder rec(run);
    // exec puts cat in the shell's place, so the process number stays and the files describe the
    // very process the run started.
    QVERIFY(run.Start({"/bin/sh", "-c", "exec cat /proc/self/status /proc/self/stat"}, QString()));
    const pid_t pid = run.ProcessId();
    QTRY_VERIFY(rec.finished);
    const QString status = rec.All();
    // The mask has one bit for each signal, so all zeros covers more than the two set above.
    QVERIFY2(status.contains("\nSigIgn:\t0000000000000000\n"), qPrintable(status));
    QVERIFY2(status.contains("\nSigBlk:\t0000000000000000\n"), qPrintable(status));
    // The stat line is the last one. Counted from 0, field 0 is the process number and field 5 the
    // session. Splitting at spaces works as the name "cat" has none.
    const QStringList stat = status.trimmed().section(u'\n', -1).split(u' ');
    QCOMPARE(stat.value(0).toInt(), pid);
    QCOMPARE(stat.value(5).toInt(), pid); // the session

    // A second run, because ls has to list the descriptors of its own process.
    CapturedRun listing;
    Recorder descriptors(listing);
    QVERIFY(listing.Start({"/bin/ls", "/proc/self/fd"}, QString()));
    QTRY_VERIFY(descriptors.finished);
    QVERIFY2(!descriptors.All().split(u'\n').contains(QString::number(leaked)), qPrintable(descriptors.All()));
}

void tst_CapturedRun::waitsForEveryHolderOfThePipe()
{
    CapturedRun run;
    Recorder rec(run);
    // The tool prints and ends at once, while its child keeps the pipe and prints a second later.
    // Finished has to wait for both lines, yet the exit code is that of the tool.
    QVERIFY(run.Start({FakeTool, "forkholder", "1"}, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(rec.finished, 10000);
    QCOMPARE(rec.All(), QStringLiteral("parent\r\nchild\r\n"));
    QCOMPARE(rec.exitCode, 0);
}

void tst_CapturedRun::stopEndsTheWholeGroup()
{
    // With forever the tool itself is alive at Stop. With forkholder it may have ended, and the
    // child that holds the pipe has to be ended.
    for (const QString &mode : {QStringLiteral("forever"), QStringLiteral("forkholder")}) {
        CapturedRun run;
        Recorder rec(run);
        QVERIFY(run.Start({FakeTool, mode, "1000"}, QString()));
        QTRY_VERIFY(!rec.chunks.isEmpty());
        QElapsedTimer clock;
        clock.start();
        run.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(rec.finished, 10000);
        // Just under 2 s, so a group that ended only by the SIGKILL after the grace period would
        // fail.
        QVERIFY2(clock.elapsed() < 1900, "SIGTERM should end the group within the 2 s grace period");
        // The forkholder parent may have exited normally before Stop, so its code and signal are
        // not fixed.
        if (mode == u"forever") {
            QCOMPARE(rec.exitCode, -1);
            QCOMPARE(rec.termSignal, SIGTERM);
        }
        QVERIFY(!rec.All().contains("child"));
    }
}

void tst_CapturedRun::stopKillsAToolIgnoringTerm()
{
    CapturedRun run;
    Recorder rec(run);
    QVERIFY(run.Start({FakeTool, "stubborn"}, QString()));
    // The tool must be up before Stop. Stopped too early, it could still be ended by SIGTERM.
    QTRY_VERIFY(!rec.chunks.isEmpty());
    run.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(rec.finished, 10000);
    QCOMPARE(rec.termSignal, SIGKILL);
}

// A process that left the tool's process group and session (setsid) and holds
// the pipe: Stop ends it too, or, when nothing can find it, ends the run anyway
// after the grace period.
void tst_CapturedRun::stopEndsProcessesThatLeftTheTree_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("reachable");
    // 1900 leaves only SIGTERM as the cause of the end. 4500 allows for the 2 s grace period and
    // what follows it.
    QTest::addColumn<int>("within"); // ms after Stop
    QTest::newRow("left the session") << "leave forever" << true << 1900;
    QTest::newRow("left and ignores SIGTERM") << "leave stubborn" << true << 4500;
    QTest::newRow("left without any trace of the run") << "hide forever" << false << 4500;
}

void tst_CapturedRun::stopEndsProcessesThatLeftTheTree()
{
    QFETCH(QString, mode);
    QFETCH(bool, reachable);
    QFETCH(int, within);
    CapturedRun run;
    Recorder rec(run);
    QVERIFY(run.Start(QStringList{FakeTool} + mode.split(u' '), QString()));
    // The process that left prints its own number, after "running" or "SIGTERM" depending on the
    // mode.
    const QRegularExpression pidLine(QStringLiteral("(running|SIGTERM) (\\d+)\r\n"));
    QTRY_VERIFY(pidLine.match(rec.All()).hasMatch());
    const pid_t left = pidLine.match(rec.All()).captured(2).toInt();
    QVERIFY(left > 0);
    // The unreachable process survives Stop, so the test has to end it itself, also when a check
    // fails.
    const auto cleanup = qScopeGuard([left] { kill(left, SIGKILL); });
    QTRY_VERIFY(rec.All().contains("started"));
    QTest::qWait(100);
    QVERIFY(!rec.finished); // the pipe keeps the run open

    QElapsedTimer clock;
    clock.start();
    run.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(rec.finished, 10000);
    QVERIFY2(clock.elapsed() < within, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!run.IsRunning());
    if (reachable)
        QTRY_COMPARE(kill(left, 0), -1); // ended and reaped
    else
        QVERIFY(ProcessTree::IsRunning(left));
}

// Processes handed to us when their parent ends are reaped when they end;
// QProcess still gets its children's exit status.
void tst_CapturedRun::orphansAreReapedAndQtChildrenStillWork()
{
    // Counts this process's own children that have ended without being reaped.
    const auto zombieChildren = [] {
        int count = 0;
        for (const ProcessTree::Process &p : ProcessTree::Snapshot())
            count += p.parent == getpid() && p.state == 'Z';
        return count;
    };
    CapturedRun run;
    Recorder rec(run);
    QVERIFY(run.Start({FakeTool, "forkholder", "1"}, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(rec.finished, 10000);
    QTRY_COMPARE(zombieChildren(), 0);

    // No QProcess object watches a detached process, so its number goes away only if something
    // else reaps it.
    qint64 detached = 0;
    QVERIFY(QProcess::startDetached(QStringLiteral("/bin/sh"), {"-c", "exit 0"}, QString(), &detached));
    QTRY_COMPARE(kill(static_cast<pid_t>(detached), 0), -1);

    QProcess process;
    // The reaper must leave this child to QProcess: had it taken the exit status first, the 3
    // below would be lost. The short sleep lets the child end while QProcess is waiting.
    process.start(QStringLiteral("/bin/sh"), {"-c", "sleep 0.2; exit 3"});
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 3);
    QTRY_COMPARE(zombieChildren(), 0);
}

void tst_CapturedRun::destroyingARunKillsIt()
{
    auto run = std::make_unique<CapturedRun>();
    Recorder rec(*run);
    QVERIFY(run->Start({FakeTool, "forever"}, QString()));
    QTRY_VERIFY(!rec.chunks.isEmpty());
    // Read before the run is destroyed, as it cannot be asked afterwards.
    const pid_t pid = run->ProcessId();
    // The destructor returns only when the tool is gone. The check below does not wait, so a
    // destructor that merely sent the signal could fail it.
    run.reset();
    QCOMPARE(kill(pid, 0), -1); // killed and reaped
}

void tst_CapturedRun::failedStartsAreReported_data()
{
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<QString>("error");
    const QString notFound = QStringLiteral("プログラムが見つかりません");
    QTest::newRow("no words") << QStringList() << QString() << notFound;
    QTest::newRow("unknown program") << QStringList{"no-such-program-here"} << QString() << notFound;
    // The program exists here and only the folder is missing. The message names both and leaves
    // open which one it is.
    QTest::newRow("missing working folder")
        << QStringList{FakeTool, "print", "x"} << "/no/such/folder"
        << QStringLiteral("プログラムまたは作業フォルダーが見つかりません");
    // An empty folder column stands for the temporary folder, where the test creates data.txt. The
    // relative name must therefore be looked up in the working folder of the run.
    QTest::newRow("not an executable format")
        << QStringList{"./data.txt"} << "" << QStringLiteral("実行できる形式ではありません");
}

void tst_CapturedRun::failedStartsAreReported()
{
    QFETCH(QStringList, argv);
    QFETCH(QString, workDir);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QFile data(dir.filePath("data.txt"));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.close();
    // With the execute permission set, the start fails because of the empty file's format and not
    // for lack of permission.
    QVERIFY(data.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    CapturedRun run;
    Recorder rec(run);
    QVERIFY(!run.Start(argv, workDir.isEmpty() ? dir.path() : workDir));
    QCOMPARE(run.ErrorString(), error);
    QVERIFY(!run.IsRunning());
    // Handles events for a moment, so that a Finished sent late would be noticed. A failed Start
    // reports only through its result and ErrorString.
    QTest::qWait(50);
    QVERIFY(!rec.finished);
}

QTEST_GUILESS_MAIN(tst_CapturedRun)
#include "tst_CapturedRun.moc"
