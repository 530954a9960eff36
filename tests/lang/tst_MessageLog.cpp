/*
 * Exercises the message window's text and the log file behind it: what is written and when, in
 * which encoding, what a failed write does, and how old lines make room at the length limit. Each
 * test builds its own Fixture, except one that also tries a bare context. A message put outside an
 * event loop is in the file as soon as the call returns; inside a loop it is written when the pass
 * ends, so tests of that path go through RunInPasses. The failure cases need Linux devices, mounts
 * and resource limits.
 */
#include "app/AppContext.h"
#include "lang/InputNotes.h"
#include "lang/MessageLog.h"
#include "platform/MessageBoxService.h"

#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Compared as a whole with the box's text, so a change of wording or line break must be made here
// too.
const QString LogErrorText = QStringLiteral(
    "ログファイルの書き込みでエラーが発生しました\n以降はログファイルへの書き込みを中止します");

// A file that cannot be opened gives a marker and not empty bytes, so an absent log, or a folder
// in its place, differs from an empty log.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A message box that prints while it is open, as a running tool does.
class PrintingMessageBoxes : public ScriptedMessageBoxes
{
public:
    // Not owned, and used without a check: Fixture must set it before the first box can open.
    MessageLog *log = nullptr;
    MsgResult Show(MsgIcon icon, MsgButtons buttons, const QString &title,
                   const QString &text) override
    {
        // The text arrives while the log is still busy reporting its failure, so these tests also
        // cover PutMessage being entered a second time.
        log->PutMessage(QStringLiteral("while the box is open\r\n"));
        return ScriptedMessageBoxes::Show(icon, buttons, title, text);
    }
};

// The project file on disk says LOG=True and the context agrees, so a test can see both change
// after a failure. The context's messageLog is left unset; tests that go through it set it
// themselves.
struct Fixture
{
    Fixture()
    {
        ctx.SetServices(&boxes);
        ctx.ProjectFile = dir.filePath("demo.qpj");
        QFile project(ctx.ProjectFile);
        if (project.open(QIODevice::WriteOnly))
            project.write("[MAIN]\r\nLOG=True\r\nLOGFILE=build.log\r\n");
        ctx.LogFileName = dir.filePath("build.log");
        ctx.LogEnabled = true;
        boxes.log = &log;
    }
    // The order of these members counts: log is made from ctx, and destruction runs backwards, so
    // the log goes first and the folder last.
    QTemporaryDir dir;
    PrintingMessageBoxes boxes;
    AppContext ctx;
    MessageLog log{ctx};
};

// Runs each step in a pass of its own of a running event loop, as a tool's
// output arrives, and returns once the loop has ended.
void RunInPasses(const std::vector<std::function<void()>> &steps)
{
    QEventLoop loop;
    size_t next = 0;
    // Declared before it is assigned, because the function schedules itself again and has to be
    // captured by reference.
    std::function<void()> runNext;
    runNext = [&] {
        // Quitting takes a pass of its own after the last step, so the messages of that step are
        // written while the loop still runs.
        if (next == steps.size()) {
            loop.quit();
            return;
        }
        steps[next++]();
        // The next step is scheduled only once this one has returned, so steps cannot overlap even
        // if one of them runs a loop of its own.
        QTimer::singleShot(0, &loop, [&runNext] { runNext(); });
    };
    QTimer::singleShot(0, &loop, [&runNext] { runNext(); });
    loop.exec();
}

} // namespace

class tst_MessageLog : public QObject
{
    Q_OBJECT
private slots:
    void logAppendsTextsAsGiven();
    void failedLogWriteStopsLogging_data();
    void failedLogWriteStopsLogging();
    void messagesOfAPassAreLoggedWhenItEnds_data();
    void messagesOfAPassAreLoggedWhenItEnds();
    void fullDiskTakesBackTheMessage_data();
    void fullDiskTakesBackTheMessage();
    void logKeepsItsEncoding_data();
    void logKeepsItsEncoding();
    void notesGoToTheWindowOnly();
    void lengthRule_data();
    void lengthRule();
    void putMessageWithoutWindowDoesNothing();
    void droppedLinesTakeTheirLocations();
    void droppedLinesAreCountedByTheirEnds_data();
    void droppedLinesAreCountedByTheirEnds();
};

void tst_MessageLog::logAppendsTextsAsGiven()
{
    Fixture f;
    // Earlier bytes in the file show that the log is appended to and not started afresh.
    QFile old(f.ctx.LogFileName);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier run\r\n");
    old.close();

    f.log.PutMessage(QStringLiteral("ビルドコマンド開始\r\n"));
    // A tool's output comes in arbitrary pieces; no line end may be added between them, in the
    // file or in the window.
    f.log.PutMessage(QStringLiteral("chunk without line end"));
    f.log.PutMessage(QStringLiteral(" and more\n"));
    QCOMPARE(ReadAll(f.ctx.LogFileName),
             QStringLiteral("earlier run\r\nビルドコマンド開始\r\nchunk without line end and more\n").toUtf8());
    QCOMPARE(f.log.Text(), QStringLiteral("ビルドコマンド開始\r\nchunk without line end and more\n"));
    QVERIFY(f.boxes.shown.isEmpty());

    // The flag is looked at for each message, so turning it off works at once and the window still
    // gets the text.
    f.ctx.LogEnabled = false;
    f.log.PutMessage(QStringLiteral("not logged"));
    QVERIFY(!ReadAll(f.ctx.LogFileName).contains("not logged"));
    QVERIFY(f.log.Text().endsWith("not logged"));
}

// Every row must take the same failure path, even /dev/null, which would accept the bytes but keep
// none of them.
void tst_MessageLog::failedLogWriteStopsLogging_data()
{
    QTest::addColumn<QString>("logPath"); // relative: inside the fixture's folder
    QTest::newRow("missing folder") << "no/such/folder/build.log";
    QTest::newRow("disk full device") << "/dev/full";
    QTest::newRow("a device that takes everything") << "/dev/null";
    QTest::newRow("a FIFO, which would block") << "fifo";
    QTest::newRow("unwritable file") << "/proc/version";
    QTest::newRow("a folder") << ".";
    QTest::newRow("parent is a file") << "demo.qpj/build.log";
    QTest::newRow("no log file name") << "";
}

void tst_MessageLog::failedLogWriteStopsLogging()
{
    QFETCH(QString, logPath);
    Fixture f;
    // An absolute path passes through filePath unchanged, so the devices are really used. An empty
    // name is kept empty, since joining it would give the folder itself.
    f.ctx.LogFileName = logPath.isEmpty() ? logPath : QDir(f.dir.path()).filePath(logPath);
    // Nothing reads from this FIFO, so an ordinary open for writing would wait forever and the
    // test would hang.
    if (logPath == u"fifo")
        QCOMPARE(mkfifo(QFile::encodeName(f.ctx.LogFileName).constData(), 0600), 0);

    f.log.PutMessage(QStringLiteral("first\r\n"));
    f.log.PutMessage(QStringLiteral("second\r\n"));

    // Three messages are put, counting the one from inside the box, yet one box opens: logging
    // must already be off when the later ones arrive.
    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.boxes.shown[0].icon, MsgIcon::Error);
    QCOMPARE(f.boxes.shown[0].text, LogErrorText);
    QVERIFY(!f.ctx.LogEnabled);
    // The change is also saved in the project file, so the log stays off when the project is read
    // again, while the LOGFILE entry is kept.
    QCOMPARE(f.ctx.ini.GetIniString("MAIN", "LOG", "?", f.ctx.ProjectFile), QStringLiteral("False"));
    QCOMPARE(f.ctx.ini.GetIniString("MAIN", "LOGFILE", "?", f.ctx.ProjectFile), QStringLiteral("build.log"));
    // The window takes a message before its log write is tried, so the text put by the box follows
    // the first line.
    QCOMPARE(f.log.Text(), QStringLiteral("first\r\nwhile the box is open\r\nsecond\r\n"));
}

// While an event loop runs, a pass's messages are written together when the
// pass ends: none is lost or reordered, each goes to the log named when it was
// printed (a log renamed meanwhile stays as it was), and a log that fails then
// takes the usual failure path.
void tst_MessageLog::messagesOfAPassAreLoggedWhenItEnds_data()
{
    QTest::addColumn<QString>("change"); // made right after the first pass's messages
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("otherLog");
    QTest::addColumn<bool>("fails");
    QTest::newRow("nothing") << "" << QByteArray("earlier\r\nfirst\r\nsecond\r\nthird\r\n") << QByteArray("<missing>")
                             << false;
    // The file is renamed before the pass ends, so the pass's messages start a new file under the
    // old name and the renamed one keeps its earlier line alone.
    QTest::newRow("the log is renamed") << "rename" << QByteArray("first\r\nsecond\r\nthird\r\n")
                                        << QByteArray("<missing>") << false;
    // The first two messages were put while the old name was set and go there, although the name
    // has changed by the time they are written.
    QTest::newRow("another log is chosen") << "choose" << QByteArray("earlier\r\nfirst\r\nsecond\r\n")
                                           << QByteArray("third\r\n") << false;
    QTest::newRow("the log becomes a folder") << "folder" << QByteArray("<missing>") << QByteArray("<missing>")
                                              << true;
}

void tst_MessageLog::messagesOfAPassAreLoggedWhenItEnds()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, otherLog);
    QFETCH(bool, fails);
    Fixture f;
    const QString logName = f.ctx.LogFileName;
    const QString otherName = f.dir.filePath("other.log");
    QFile old(logName);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier\r\n");
    old.close();

    RunInPasses({[&] {
                     f.log.PutMessage(QStringLiteral("first\r\n"));
                     f.log.PutMessage(QStringLiteral("second\r\n"));
                     // The change comes after both messages but within the same pass, when they
                     // are put but not yet written.
                     if (change == u"rename")
                         QFile::rename(logName, f.dir.filePath("kept.log"));
                     if (change == u"choose")
                         f.ctx.LogFileName = otherName;
                     if (change == u"folder")
                         QVERIFY(QFile::remove(logName) && QDir().mkdir(logName));
                 },
                 [&] { f.log.PutMessage(QStringLiteral("third\r\n")); }});

    if (change == u"rename")
        QCOMPARE(ReadAll(f.dir.filePath("kept.log")), QByteArray("earlier\r\n"));
    QCOMPARE(ReadAll(logName), log);
    QCOMPARE(ReadAll(otherName), otherLog);
    QCOMPARE(f.boxes.shown.size(), fails ? 1 : 0);
    QCOMPARE(f.ctx.LogEnabled, !fails);
    // The box's text stands between second and third, which shows that the failure came at the end
    // of the first pass and not at the next message.
    QCOMPARE(f.log.Text(), fails ? QStringLiteral("first\r\nsecond\r\nwhile the box is open\r\nthird\r\n")
                                 : QStringLiteral("first\r\nsecond\r\nthird\r\n"));
}

// A log that cannot take a message keeps its old bytes: the part written is
// taken back, and the failure path runs as for any failed write.
void tst_MessageLog::fullDiskTakesBackTheMessage_data()
{
    QTest::addColumn<bool>("onFullTmpfs"); // else a file size limit, which needs no mount
    QTest::newRow("file size limit") << false;
    QTest::newRow("full tmpfs") << true;
}

void tst_MessageLog::fullDiskTakesBackTheMessage()
{
    QFETCH(bool, onFullTmpfs);
    Fixture f;
    const QString small = f.dir.filePath("small");
    QVERIFY(QDir().mkpath(small));
    // Mounting needs rights that an ordinary user lacks, so this row is skipped without them; the
    // file size row covers the same path.
    if (onFullTmpfs && mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP(qPrintable(QStringLiteral("tmpfs cannot be mounted here: ") + qt_error_string(errno)));
    // Made after the fixture and therefore run before its folder is deleted, also when a failed
    // check leaves the function early. Detaching works even if a file in the mount is still open.
    const auto unmount = qScopeGuard([&] {
        if (onFullTmpfs)
            umount2(QFile::encodeName(small).constData(), MNT_DETACH);
    });
    f.ctx.LogFileName = small + "/build.log";
    QFile old(f.ctx.LogFileName);
    QVERIFY(old.open(QIODevice::WriteOnly));
    QCOMPARE(old.write("earlier run\r\n"), 13);
    old.close();

    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // The limit and the signal setting belong to the whole process, so they must be put back on
    // every way out, or later tests would run under them.
    const auto restoreLimit = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, SIG_DFL);
    });
    if (!onFullTmpfs) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the log can handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        // Only the soft limit is lowered; the hard one stays, so the guard may raise it again
        // without special rights.
        limit.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // 204800 one-byte characters exceed both the 4096 bytes of the limit and the 64 KB of the
    // mount. With 13 bytes already there, at most 4083 fit under the limit, so part of the message
    // can get written and must be taken back.
    const QString big(200 * 1024, u'x');
    f.log.PutMessage(big);

    QCOMPARE(ReadAll(f.ctx.LogFileName), QByteArray("earlier run\r\n"));
    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.boxes.shown[0].text, LogErrorText);
    QVERIFY(!f.ctx.LogEnabled);
    QCOMPARE(f.ctx.ini.GetIniString("MAIN", "LOG", "?", f.ctx.ProjectFile), QStringLiteral("False"));
}

// The bytes already in the log decide how new text is encoded. Plain ASCII would fit either
// encoding, and it gets UTF-8, as an empty or new log does.
void tst_MessageLog::logKeepsItsEncoding_data()
{
    QTest::addColumn<QByteArray>("earlier"); // "<none>": no log yet
    QTest::addColumn<QByteArray>("added");
    const QByteArray cp932Text = "\x83\x52\x83\x7d\x83\x93\x83\x68\x8a\xae\x97\xb9\r\n"; // コマンド完了
    const QByteArray utf8Text = QStringLiteral("コマンド完了\r\n").toUtf8();
    QTest::newRow("CP932 log") << QByteArray("\x83\x72\x83\x8b\x83\x68\r\n") << cp932Text; // ビルド
    QTest::newRow("UTF-8 log") << QStringLiteral("ビルド\r\n").toUtf8() << utf8Text;
    QTest::newRow("ASCII log") << QByteArray("make\r\n") << utf8Text;
    QTest::newRow("empty log") << QByteArray() << utf8Text;
    QTest::newRow("no log yet") << QByteArray("<none>") << utf8Text;
}

void tst_MessageLog::logKeepsItsEncoding()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, added);
    Fixture f;
    if (earlier == "<none>") {
        // No file is created, and the marker is cleared so that the expected content is just the
        // added text.
        earlier.clear();
    } else {
        QFile old(f.ctx.LogFileName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
    }
    // Two messages, so the second one meets a log that already holds text added by the first and
    // must still keep to the same encoding.
    f.log.PutMessage(QStringLiteral("コマンド"));
    f.log.PutMessage(QStringLiteral("完了\r\n"));
    QCOMPARE(ReadAll(f.ctx.LogFileName), earlier + added);
    QVERIFY(f.boxes.shown.isEmpty());
}

void tst_MessageLog::notesGoToTheWindowOnly()
{
    Fixture f;
    // PrintInputNotes is given only the context, so it reaches the window through this pointer.
    f.ctx.messageLog = &f.log;
    PrintInputNotes(f.ctx, {QStringLiteral("N「x; touch」が正しくない"), QStringLiteral("second")});
    QCOMPARE(f.log.Text(), QStringLiteral("N「x; touch」が正しくない\r\nsecond\r\n"));
    // Logging is on and no event loop runs, so a logged note would already have created the file.
    QVERIFY(!QFileInfo::exists(f.ctx.LogFileName));
    QVERIFY(f.ctx.LogEnabled);
    // The excerpt keeps 16 characters and marks the cut with an ellipsis. A line feed becomes a
    // blank, so a note stays on one line.
    QCOMPARE(NoteExcerpt(QStringLiteral("x; touch ../../pwned; #")), QStringLiteral("x; touch ../../p…"));
    QCOMPARE(NoteExcerpt(QStringLiteral("a\nb")), QStringLiteral("a b"));
}

void tst_MessageLog::lengthRule_data()
{
    const qsizetype max = MessageLog::MaxTextLength;
    const QString emoji = QStringLiteral("😀"); // two UTF-16 units
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("emptied");

    // max - 3 plus 3 characters make exactly max, which is still allowed.
    QTest::newRow("reaches the limit exactly")
        << QString(max - 3, u'a') << "bcd" << QString(max - 3, u'a') + "bcd" << false;
    QTest::newRow("one past the limit, no line end to cut at: all goes")
        << QString(max - 3, u'a') << "bcde" << "bcde" << true;
    // The texts add up to max + 7, and the first line with its CR LF is exactly 7 characters, so
    // dropping that one line is enough.
    QTest::newRow("the oldest whole lines go")
        << "first\r\nsecond\r\n" + QString(max - 17, u'x') + "\r\n" << "third\r\n"
        << "second\r\n" + QString(max - 17, u'x') + "\r\nthird\r\n" << false;
    // Two characters too many would put the cut between the CR and the LF, so the whole line of
    // three goes.
    QTest::newRow("a cut never splits a CR LF")
        << "a\r\n" + QString(max - 3, u'y') << "zz" << QString(max - 3, u'y') + "zz" << false;
    // Here the excess of two is just p and its CR, so q, ended by a bare LF, remains as the first
    // line.
    QTest::newRow("bare line feeds and carriage returns end lines too")
        << "p\rq\n" + QString(max - 4, u'y') << "zz" << "q\n" + QString(max - 4, u'y') + "zz" << false;
    QTest::newRow("NUL shows as U+2400")
        << "" << QStringLiteral("a") + QChar(0) + "b" << QStringLiteral("a\u2400b") << false;
    QTest::newRow("a text too long by itself is cut")
        << "old" << QString(max, u'x') + "tail" << QString(max, u'x') << true;
    // The text is shortened before its CR LF, two characters earlier than in the row above, so the
    // next message still starts on a new line.
    QTest::newRow("a text too long by itself keeps its line end")
        << "old" << QString(max, u'x') + "\r\n" << QString(max - 2, u'x') + "\r\n" << true;
    // The emoji would straddle the limit with one of its two units, so it is left out and the text
    // ends one short of max.
    QTest::newRow("the cut never splits a character")
        << "" << QString(max - 1, u'x') + emoji << QString(max - 1, u'x') << false;
}

void tst_MessageLog::lengthRule()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(bool, emptied);
    Fixture f;
    f.log.PutMessage(before);
    // Read after the first message, so any change comes from the second. The number moves when all
    // earlier text is thrown away, not when some old lines are cut.
    const quint64 generation = f.log.Generation();
    f.log.PutMessage(text);
    QCOMPARE(f.log.Text(), after);
    QVERIFY(f.log.Text().size() <= MessageLog::MaxTextLength);
    QCOMPARE(f.log.Generation() != generation, emptied);
    // The log keeps every character.
    QCOMPARE(ReadAll(f.ctx.LogFileName), (before + text).toUtf8());
}

void tst_MessageLog::putMessageWithoutWindowDoesNothing()
{
    AppContext ctx;
    // Nothing can be compared for a context without a window; the check is that the call returns.
    PutMessage(ctx, QStringLiteral("nowhere"));
    Fixture f;
    f.ctx.messageLog = &f.log;
    PutMessage(f.ctx, QStringLiteral("somewhere"));
    QCOMPARE(f.log.Text(), QStringLiteral("somewhere"));
}

void tst_MessageLog::droppedLinesTakeTheirLocations()
{
    Fixture f;
    f.ctx.LogEnabled = false;
    const QString error = QStringLiteral("a.c:%1:1: error: e\r\n");
    f.log.PutMessage(error.arg(1));
    f.log.Locations().BeginRun(); // the first error is an earlier run's
    // Filler of half the limit: it fits now, but a second one like it will force old lines out.
    f.log.PutMessage(QString(MessageLog::MaxTextLength / 2, u'x') + "\r\n");
    f.log.PutMessage(error.arg(3));
    QVERIFY(f.log.Locations().At(0));
    QCOMPARE(f.log.FirstLine(), qint64(0));

    // Two halves and both error lines pass the limit by more than the 19 characters of the first
    // error, so the x line has to go as well.
    f.log.PutMessage(QString(MessageLog::MaxTextLength / 2, u'y') + "\r\n");
    QCOMPARE(f.log.FirstLine(), qint64(2)); // the first error and the x line went
    QVERIFY(f.log.Text().startsWith(error.arg(3)));
    // The first error, the x characters and their CR LF: line ends count as dropped characters
    // too.
    QCOMPARE(f.log.DroppedCharacters(), qint64(error.arg(1).size() + MessageLog::MaxTextLength / 2 + 2));
    QVERIFY(!f.log.Locations().At(0));
    QCOMPARE(f.log.Locations().At(2)->place.kind, LocationKind::Error); // the text now starts with it
    QVERIFY(!f.log.Locations().NextError(2, false));
}

void tst_MessageLog::droppedLinesAreCountedByTheirEnds_data()
{
    QTest::addColumn<QStringList>("lineEnds"); // taken in turn
    QTest::newRow("LF") << QStringList{"\n"};
    QTest::newRow("CR LF") << QStringList{"\r\n"};
    QTest::newRow("CR") << QStringList{"\r"};
    // Each line has text before its end, so a CR closing one message is never followed directly by
    // an LF from the next.
    QTest::newRow("mixed") << QStringList{"\r\n", "\r", "\n", "\r", "\r\n", "\n"};
}

// The lines numbered as the locations number them stay so when old ones go.
void tst_MessageLog::droppedLinesAreCountedByTheirEnds()
{
    QFETCH(QStringList, lineEnds);
    Fixture f;
    f.ctx.LogEnabled = false;
    constexpr int Lines = 100;
    constexpr int Kept = 10;
    // Three padded digits make the names equally long, so the beginning of one cannot be mistaken
    // for another.
    const auto lineText = [](int i) { return QStringLiteral("line %1").arg(i, 3, 10, QLatin1Char('0')); };
    QString lastLines;
    for (int i = 0; i < Lines; ++i) {
        const QString line = lineText(i) + lineEnds[i % lineEnds.size()];
        f.log.PutMessage(line);
        if (i >= Lines - Kept)
            lastLines += line;
    }
    f.log.PutMessage(QString(MessageLog::MaxTextLength - lastLines.size() - 1, u'z') + u'\n');
    QVERIFY(f.log.Text().startsWith(lineText(Lines - Kept)));
    QCOMPARE(f.log.FirstLine(), qint64(Lines - Kept));
}

QTEST_GUILESS_MAIN(tst_MessageLog)
#include "tst_MessageLog.moc"
