#include "platform/CapturedRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString FakeTool = QStringLiteral(QUANDELORY_BUILD_DIR "/fake_tool");

// Records what one run delivers.
struct Recorder
{
    explicit Recorder(CapturedRun &run)
    {
        QObject::connect(&run, &CapturedRun::Output, [this](const QString &text) {
            chunks << text;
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
    int exitCode = -2;
    int termSignal = -2;
};

} // namespace

class tst_CapturedRun : public QObject
{
    Q_OBJECT
private slots:
    void capturesOutput_data();
    void capturesOutput();
    void readsAreAtMost4095Bytes();
    void twoHundredMegabytesArriveWhole();
    void splitCharacterArrivesWhole();
    void waitsForEveryHolderOfThePipe();
    void stopEndsTheWholeGroup();
    void stopKillsAToolIgnoringTerm();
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
    QTest::newRow("nothing written") << QStringList{"print", ""} << "" << 0;
    QTest::newRow("non-zero exit") << QStringList{"exit", "3"} << "" << 3;
    QTest::newRow("stdin is empty") << QStringList{"stdin"} << "stdin: eof\r\n" << 0;
    QTest::newRow("invalid UTF-8 becomes U+FFFD")
        << QStringList{"bytes", "41FF42E3"} << "A\uFFFDB\uFFFD" << 0;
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
    QVERIFY(rec.chunks.size() >= (1 << 20) / 4095);
    for (const QString &chunk : rec.chunks)
        QVERIFY(chunk.size() <= 4095); // ASCII output: one character per byte
    QCOMPARE(rec.All().size(), 1 << 20);
}

void tst_CapturedRun::twoHundredMegabytesArriveWhole()
{
    CapturedRun run;
    qint64 total = 0;
    bool finished = false;
    connect(&run, &CapturedRun::Output, this, [&](const QString &text) { total += text.size(); });
    connect(&run, &CapturedRun::Finished, this, [&] { finished = true; });
    QVERIFY(run.Start({FakeTool, "big", "200"}, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(finished, 120000);
    QCOMPARE(total, qint64(200) << 20);
}

void tst_CapturedRun::splitCharacterArrivesWhole()
{
    CapturedRun run;
    Recorder rec(run);
    QVERIFY(run.Start({FakeTool, "splitutf8"}, QString()));
    QTRY_VERIFY(rec.finished);
    QCOMPARE(rec.All(), QStringLiteral("あい"));
}

void tst_CapturedRun::waitsForEveryHolderOfThePipe()
{
    CapturedRun run;
    Recorder rec(run);
    QVERIFY(run.Start({FakeTool, "forkholder", "1"}, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(rec.finished, 10000);
    QCOMPARE(rec.All(), QStringLiteral("parent\r\nchild\r\n"));
    QCOMPARE(rec.exitCode, 0);
}

void tst_CapturedRun::stopEndsTheWholeGroup()
{
    for (const QString &mode : {QStringLiteral("forever"), QStringLiteral("forkholder")}) {
        CapturedRun run;
        Recorder rec(run);
        QVERIFY(run.Start({FakeTool, mode, "1000"}, QString()));
        QTRY_VERIFY(!rec.chunks.isEmpty());
        QElapsedTimer clock;
        clock.start();
        run.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(rec.finished, 10000);
        QVERIFY2(clock.elapsed() < 1900, "SIGTERM should end the group within the 2 s grace period");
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
    QTRY_VERIFY(!rec.chunks.isEmpty());
    run.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(rec.finished, 10000);
    QCOMPARE(rec.termSignal, SIGKILL);
}

void tst_CapturedRun::destroyingARunKillsIt()
{
    auto run = std::make_unique<CapturedRun>();
    Recorder rec(*run);
    QVERIFY(run->Start({FakeTool, "forever"}, QString()));
    QTRY_VERIFY(!rec.chunks.isEmpty());
    const pid_t pid = run->ProcessId();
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
    QTest::newRow("missing working folder")
        << QStringList{FakeTool, "print", "x"} << "/no/such/folder"
        << QStringLiteral("プログラムまたは作業フォルダーが見つかりません");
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
    QVERIFY(data.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    CapturedRun run;
    Recorder rec(run);
    QVERIFY(!run.Start(argv, workDir.isEmpty() ? dir.path() : workDir));
    QCOMPARE(run.ErrorString(), error);
    QVERIFY(!run.IsRunning());
    QTest::qWait(50);
    QVERIFY(!rec.finished);
}

QTEST_GUILESS_MAIN(tst_CapturedRun)
#include "tst_CapturedRun.moc"
