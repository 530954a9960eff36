/*
 * Drives the shell's bus methods Run, Stop and OpenFile from a client connection in the same
 * process, and checks the error names, the RunFinished signal, the message log and the test
 * editor's report file. A test builds a Shell, whose constructor writes the settings, language and
 * project files, starts the application and waits for its bus name. Call then sends one message
 * and keeps the event loop turning until the answer is in. Client and shell share one thread, so a
 * wait that blocked the loop would also keep the shell from answering.
 */
#include "app/AppContext.h"
#include "app/Startup.h"
#include "lang/MessageLog.h"
#include "platform/MessageBoxService.h"
#include "windows/EditorHost.h"
#include "windows/Form1.h"
#include "TestFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// quandelory.Shell driven as gdbus drives it: calls from a second connection to
// the private session bus, through the bus daemon, while the shell runs.
namespace {

const QString FakeTool = QStringLiteral(QUANDELORY_BUILD_DIR "/fake_tool");
const QString TestEditor = QStringLiteral(QUANDELORY_BUILD_DIR "/test_editor");

// The key doubles as section name, KEY and TEXT, so the log lines the tests look for begin with
// it, as in "buildコマンド完了". Mode 0 is used for the captured tools, mode 1 for the program that is
// merely started.
QByteArray Button(const char *key, const QString &cmd, int mode)
{
    return "[" + QByteArray(key) + "]\r\nKEY=" + key + "\r\nTEXT=" + key + "\r\nCMD=" + cmd.toUtf8()
           + "\r\nMODE=" + QByteArray::number(mode) + "\r\n";
}

// What a client sees of the shell's signal RunFinished.
class RunFinishedWatch : public QObject
{
    Q_OBJECT
public:
    QStringList seen; // "key exitCode stopped"
public slots:
    // Connected by its signature text in Shell's constructor, so a changed parameter list must be
    // changed there too. A stopped run is noted as "forever -1 stopped".
    void RunFinished(const QString &key, int exitCode, bool stopped)
    {
        seen << QStringLiteral("%1 %2 %3").arg(key).arg(exitCode).arg(stopped ? "stopped" : "ended");
    }
};

// Message boxes answered as a user answers them, after a while: whileShown runs first.
struct SlowBoxes : ScriptedMessageBoxes
{
    MsgResult Show(MsgIcon icon, MsgButtons buttons, const QString &title, const QString &text) override
    {
        // Calling an empty std::function throws, and most tests leave the hook unset.
        if (whileShown)
            whileShown();
        return ScriptedMessageBoxes::Show(icon, buttons, title, text);
    }
    std::function<void()> whileShown;
};

// Member order matters: startup holds a reference to ctx, so ctx is built before it and destroyed
// after it, and the folders and boxes outlive both. Start is called in the constructor's body,
// when all members exist.
struct Shell
{
    explicit Shell(bool withProject = true)
    {
        ctx.SetServices(&boxes);
        const QString tool = '"' + FakeTool + '"';
        WriteFile(exeDir.filePath("t.qln"),
                  "[MAIN]\r\nLANG=T\r\nSOURCE=c\r\n" + Button("build", tool + " print built", 0)
                      + Button("fail", tool + " exit 3", 0) + Button("forever", tool + " forever", 0)
                      + Button("start", tool + " exit 0", 1));
        // The test editor writes its "arg" and "map" lines to the report. Until an editor has run
        // there is no such file, which the refusal tests rely on.
        WriteFile(exeDir.filePath("quandelory.ini"),
                  "[SYSTEM]\r\nEDITOR=" + TestEditor.toUtf8() + " --report " + report().toUtf8() + "\r\n");
        WriteFile(projectDir.filePath("a.c"), "int main;\n");
        WriteFile(projectDir.filePath("notes.txt"), "notes\n");
        // a.c is listed as a source file and notes.txt as another file; outside.c, which some
        // tests create, is deliberately in neither list.
        WriteFile(projectDir.filePath("p.qpj"),
                  "[MAIN]\r\nLANGFILE=t.qln\r\n[SOURCE]\r\nN=1\r\n1=./a.c\r\n[OTHER]\r\nN=1\r\n1=./notes.txt\r\n");
        const bool started = startup.Start(exeDir.path(), withProject ? projectDir.filePath("p.qpj") : QString());
        QVERIFY(started);
        QVERIFY(client.isConnected());
        // Subscribed before the first call, so even a tool that ends at once cannot finish
        // unheard.
        QVERIFY(client.connect("quandelory.system", "/system", "quandelory.Shell", "RunFinished", &watch,
                               SLOT(RunFinished(QString, int, bool))));
        // A call sent before the name is on the bus would be answered by the daemon with an error
        // of its own.
        QTRY_VERIFY(client.interface()->isServiceRegistered("quandelory.system"));
    }
    // Connection names are process-wide: without this, connectToBus in the next test's Shell would
    // hand back the old "client". The body runs before the members go, so watch is still alive
    // here.
    ~Shell() { QDBusConnection::disconnectFromBus(client.name()); }

    QString report() const { return projectDir.filePath("editor.report"); }
    QString Report() const
    {
        QFile file(report());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The call's D-Bus error name, "" when it succeeded; the event loop runs meanwhile.
    QString Call(const QString &method, const QVariantList &args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall("quandelory.system", "/system", "quandelory.Shell", method);
        call.setArguments(args);
        QDBusPendingCallWatcher watcher(client.asyncCall(call));
        // The shell handles the request inside this wait. The text returned after 10 seconds is
        // neither empty nor a D-Bus error name, so the caller's comparison fails and shows it.
        if (!QTest::qWaitFor([&] { return watcher.isFinished(); }, 10000))
            return QStringLiteral("<no answer>");
        return watcher.isError() ? watcher.error().name() : QString();
    }
    QString Log() const { return ctx.messageLog ? ctx.messageLog->Text() : QString(); }

    QTemporaryDir exeDir;
    QTemporaryDir projectDir;
    SlowBoxes boxes;
    AppContext ctx;
    Startup startup{ctx};
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
    RunFinishedWatch watch;
};

} // namespace

class tst_ShellInterface : public QObject
{
    Q_OBJECT
private slots:
    void runPressesTheButton_data();
    void runPressesTheButton();
    void runIsRefused_data();
    void runIsRefused();
    void busyUntilStopped();
    void openFile_data();
    void openFile();
    void openFileRefusesWhatIsNotARegularFile_data();
    void openFileRefusesWhatIsNotARegularFile();
    void failedEditorStartIsAnsweredBeforeTheBox_data();
    void failedEditorStartIsAnsweredBeforeTheBox();
};

void tst_ShellInterface::runPressesTheButton_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("finished");
    QTest::addColumn<QString>("printed");
    // The tool's output must stand directly before the completion line.
    QTest::newRow("captured") << "build" << "build 0 ended" << "built\r\nbuildコマンド完了\r\n";
    // The key is found regardless of case. The signal repeats the caller's spelling, while the log
    // shows the button's own text.
    QTest::newRow("letter case of the key") << "BUILD" << "BUILD 0 ended" << "buildコマンド完了\r\n";
    QTest::newRow("exit status") << "fail" << "fail 3 ended" << "終了コード 3";
    QTest::newRow("started program") << "start" << "start 0 ended" << "start起動完了\r\n";
}

void tst_ShellInterface::runPressesTheButton()
{
    QFETCH(QString, key);
    QFETCH(QString, finished);
    QFETCH(QString, printed);
    Shell shell;
    QCOMPARE(shell.Call("Run", {key}), QString());
    // Comparing the whole list also fails if an extra signal has come in.
    QTRY_COMPARE(shell.watch.seen, QStringList{finished});
    QVERIFY2(shell.Log().contains(printed), qPrintable(shell.Log()));
}

void tst_ShellInterface::runIsRefused_data()
{
    QTest::addColumn<bool>("withProject");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");
    QTest::newRow("key not on the toolbar") << true << "install" << "quandelory.Error.UnknownKey";
    QTest::newRow("empty key") << true << "" << "quandelory.Error.UnknownKey";
    // "build" is in t.qln, yet without a project the answer is NoProject, not UnknownKey.
    QTest::newRow("no project") << false << "build" << "quandelory.Error.NoProject";
}

void tst_ShellInterface::runIsRefused()
{
    QFETCH(bool, withProject);
    QFETCH(QString, key);
    QFETCH(QString, error);
    Shell shell(withProject);
    QCOMPARE(shell.Call("Run", {key}), error);
    QTest::qWait(100); // a RunFinished would be on its way by now
    QVERIFY(shell.watch.seen.isEmpty());
    QVERIFY(!shell.Log().contains("コマンド開始"));
}

void tst_ShellInterface::busyUntilStopped()
{
    Shell shell;
    QCOMPARE(shell.Call("Run", {"forever"}), QString());
    // Run is answered while the tool is still going; this text in the log shows that the next
    // calls fall in the middle of the run.
    QTRY_VERIFY(shell.Log().contains("running "));
    QCOMPARE(shell.Call("Run", {"build"}), QStringLiteral("quandelory.Error.Busy"));
    QCOMPARE(shell.Call("Stop"), QString());
    QTRY_COMPARE(shell.watch.seen, QStringList{"forever -1 stopped"});
    // A stopped run still gets the usual completion line, after the notice of the stop and with
    // nothing behind it.
    QVERIFY(shell.Log().endsWith("コマンドを中止しました\r\nforeverコマンド完了\r\n"));
    QCOMPARE(shell.Call("Stop"), QString()); // nothing runs: nothing happens
    QCOMPARE(shell.Call("Run", {"build"}), QString());
    // One entry from "forever" and one from this build: the idle Stop neither signalled a run nor
    // left the shell busy.
    QTRY_COMPARE(shell.watch.seen.size(), 2);
}

void tst_ShellInterface::openFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("captured");
    QTest::newRow("source file of the project") << "a.c" << true;
    QTest::newRow("other file of the project, in the editor") << "notes.txt" << true;
    QTest::newRow("file outside the project") << "outside.c" << false;
}

void tst_ShellInterface::openFile()
{
    QFETCH(QString, file);
    QFETCH(bool, captured);
    Shell shell;
    const QString path = shell.projectDir.filePath(file);
    WriteFile(shell.projectDir.filePath("outside.c"), "\n");
    QCOMPARE(shell.Call("OpenFile", {path}), QString());
    QTRY_VERIFY(shell.Report().contains("arg " + path + "\n"));
    QTRY_VERIFY(shell.Report().contains("map "));
    EditorHost *host = shell.startup.form1()->editorHost;
    // The report line is "map", the window id, then more: "map 123 x" gives "123 x" after the
    // first section call and "123" after the second.
    const quintptr window = shell.Report().section("map ", 1).section(' ', 0, 0).toULongLong();
    // The host takes the window in only after it is mapped, so the lookup is repeated until it
    // succeeds.
    QTRY_COMPARE(host->SubWindowOf(window) != nullptr, captured);
    if (!captured)
        return;
    // A second open brings the same window forward instead of a second editor.
    QCOMPARE(shell.Call("OpenFile", {path}), QString());
    QCOMPARE(shell.Report().count("map "), 1);
}

void tst_ShellInterface::openFileRefusesWhatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("path");
    // A file of this name exists in the project folder, but a relative path is refused all the
    // same.
    QTest::newRow("relative path") << "a.c";
    QTest::newRow("folder") << "/tmp";
    QTest::newRow("device") << "/dev/zero";
    QTest::newRow("missing file") << "/nonexistent/a.c";
    QTest::newRow("option-like") << "--help";
}

void tst_ShellInterface::openFileRefusesWhatIsNotARegularFile()
{
    QFETCH(QString, path);
    Shell shell;
    QCOMPARE(shell.Call("OpenFile", {path}), QStringLiteral("quandelory.Error.NotAFile"));
    // Time for an editor started by mistake to write its report.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(shell.report()));
}

void tst_ShellInterface::failedEditorStartIsAnsweredBeforeTheBox_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("boxShown");
    QTest::newRow("source file of the project") << "a.c" << true;
    QTest::newRow("file outside the project") << "outside.c" << false;
}

// The caller learns of the failed start at once; the box for the user comes
// after the answer and may stay as long as the user leaves it.
void tst_ShellInterface::failedEditorStartIsAnsweredBeforeTheBox()
{
    QFETCH(QString, file);
    QFETCH(bool, boxShown);
    Shell shell;
    WriteFile(shell.projectDir.filePath("outside.c"), "\n");
    // Changed only after Start, so the shell came up normally and just this launch fails.
    shell.ctx.EditorPath = shell.projectDir.filePath("no such editor");
    QDBusMessage call = QDBusMessage::createMethodCall("quandelory.system", "/system", "quandelory.Shell", "OpenFile");
    call.setArguments({shell.projectDir.filePath(file)});
    // Sent by hand instead of through Call, because the hook below has to see the pending answer.
    QDBusPendingCallWatcher watcher(shell.client.asyncCall(call));
    bool answeredBeforeTheBox = false;
    shell.boxes.whileShown = [&] {
        // Runs while the box counts as open. If the shell answered only after the box was closed,
        // this wait would run out after 3 seconds and leave the flag false.
        answeredBeforeTheBox = QTest::qWaitFor([&] { return watcher.isFinished(); }, 3000);
    };
    QTRY_VERIFY(watcher.isFinished());
    QVERIFY(watcher.isError());
    QCOMPARE(watcher.error().name(), QStringLiteral("quandelory.Error.EditorStartFailed"));
    if (!boxShown) {
        QTest::qWait(100);
        QVERIFY(shell.boxes.shown.isEmpty());
        return;
    }
    QTRY_COMPARE(shell.boxes.shown.size(), 1);
    QVERIFY(shell.boxes.shown.first().text.startsWith(QStringLiteral("エディターを起動できませんでした")));
    QVERIFY(answeredBeforeTheBox);
    // The failed open must not leave the shell marked as busy opening.
    QCOMPARE(shell.ctx.OpenBusy, qint16(0));
}

// The moc include below is needed because Q_OBJECT classes are defined in this .cpp file.
QTEST_MAIN(tst_ShellInterface)
#include "tst_ShellInterface.moc"
