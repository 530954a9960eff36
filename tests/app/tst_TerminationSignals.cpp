#include "TestFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The real program, ended by signals as a logout, a service manager or a plain
// kill ends it, while a captured tool runs that has started children of its own.
namespace {

const QString Program = QStringLiteral(QUANDELORY_BUILD_DIR "/quandelory");

// Gone, or a zombie waiting for whoever inherited it.
bool ProcessGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

class RunningShell
{
public:
    // tool: the shell script the language's only button runs; it writes the
    // process ids of itself and its children, one a line, to the file "pids".
    explicit RunningShell(const QByteArray &tool)
    {
        QVERIFY(QFile::copy(Program, exeDir.filePath("quandelory")));
        WriteFile(exeDir.filePath("quandelory.ini"), "[SYSTEM]\r\nEDITOR=/bin/true\r\n");
        WriteFile(exeDir.filePath("t.qln"),
                  "[MAIN]\r\nLANG=T\r\nSOURCE=c\r\n[spawn]\r\nKEY=spawn\r\nTEXT=spawn\r\nCMD=sh ./tool.sh\r\nMODE=0\r\n");
        WriteFile(projectDir.filePath("tool.sh"), tool);
        WriteFile(projectDir.filePath("p.qpj"), "[MAIN]\r\nLANGFILE=t.qln\r\n");
        shell.setProcessChannelMode(QProcess::ForwardedChannels);
        shell.start(exeDir.filePath("quandelory"), {projectDir.filePath("p.qpj")});
        QVERIFY(shell.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered("quandelory.system"), 30000);
    }
    ~RunningShell()
    {
        if (shell.state() != QProcess::NotRunning) {
            shell.kill();
            shell.waitForFinished();
        }
    }

    // Presses the button through the bus and waits until the tool's processes are there.
    void StartTool(int processes)
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            "quandelory.system", "/system", "quandelory.Shell", "Run") << QStringLiteral("spawn"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(Pids().size(), processes, 10000);
    }

    QList<qint64> Pids() const
    {
        QFile file(projectDir.filePath("pids"));
        QList<qint64> pids;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    pids.append(line.toLongLong());
        return pids;
    }

    void Signal(int signal) { QCOMPARE(::kill(pid_t(shell.processId()), signal), 0); }

    QByteArray Settings() const
    {
        QFile file(exeDir.filePath("quandelory.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir exeDir;
    QTemporaryDir projectDir;
    QProcess shell;
};

const QByteArray TwoSleeps = "sleep 29 & echo $! >> pids\n"
                             "sleep 29 & echo $! >> pids\n"
                             "echo $$ >> pids\n"
                             "wait\n";

} // namespace

class tst_TerminationSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalEndsToolsAndSavesSettings_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    // As closing the main window does: the tool and its children end, the
    // placements and pane sizes are written, and the program ends normally.
    void signalEndsToolsAndSavesSettings()
    {
        QFETCH(int, signal);
        RunningShell running(TwoSleeps);
        running.StartTool(3);
        QVERIFY(!running.Settings().contains("[WINDOW_MAIN1]"));
        running.Signal(signal);
        QVERIFY(running.shell.waitForFinished(20000));
        QCOMPARE(running.shell.exitStatus(), QProcess::NormalExit);
        QCOMPARE(running.shell.exitCode(), 0);
        for (const qint64 pid : running.Pids())
            QTRY_VERIFY2(ProcessGone(pid), qPrintable(QString::number(pid)));
        const QByteArray settings = running.Settings();
        QVERIFY2(settings.contains("[WINDOW_MAIN1]") && settings.contains("\r\nTW="), settings);
    }

    // A tool that ignores SIGTERM would hold the first signal's end for its grace
    // period; a second signal ends the program and the tool at once.
    void secondSignalEndsAtOnce()
    {
        RunningShell running("trap '' TERM\n" + TwoSleeps);
        running.StartTool(3);
        running.Signal(SIGTERM);
        QTest::qWait(300);
        QCOMPARE(running.shell.state(), QProcess::Running); // the grace period runs
        running.Signal(SIGTERM);
        QVERIFY(running.shell.waitForFinished(20000));
        QCOMPARE(running.shell.exitStatus(), QProcess::NormalExit);
        QCOMPARE(running.shell.exitCode(), 128 + SIGTERM);
        for (const qint64 pid : running.Pids())
            QTRY_VERIFY2(ProcessGone(pid), qPrintable(QString::number(pid)));
        QVERIFY(running.Settings().contains("[WINDOW_MAIN1]"));
    }
};

QTEST_MAIN(tst_TerminationSignals)
#include "tst_TerminationSignals.moc"
