/*
 * Shows a Form3 on screen, feeds its message log directly or through D-Bus calls, and compares the
 * log, the text box and the answers on the bus. The log changes at once, while the box and the
 * ItemChanged signal follow later from the event loop, so checks on those two mostly wait with
 * QTRY_ macros. Where a check on the box does not wait, the call before it is expected to have
 * brought the view up to date. Each test builds its own Fixture, whose form owns the bus name
 * while it lives, so two tests never share a log. The tests need a running session bus and the
 * fonts named below.
 */
#include "app/AppContext.h"
#include "lang/Form3.h"
#include "lang/MessageLog.h"
#include "lang/TerminalText.h"
#include "platform/MessageBoxService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// The order of the members matters: form is built from ctx, and ctx is handed a pointer to boxes,
// so both are declared before form and outlive it. The constructor's body runs when the form
// already exists.
struct Fixture
{
    Fixture()
    {
        ctx.SetServices(&boxes);
        // A box 120 pixels high shows just a few lines, so the tests get a scroll bar with a range
        // from little text.
        form.resize(400, 120);
        form.Text1->resize(400, 120);
        form.show();
    }
    QPlainTextEdit *Text1() const { return form.findChild<QPlainTextEdit *>("Text1"); }
    // What the box shows for the log's text: Qt keeps line ends as "\n".
    QString Shown() const { return QString(form.messageLog->Text()).replace("\r\n", "\n"); }

    ScriptedMessageBoxes boxes;
    AppContext ctx;
    Form3 form{ctx};
};

// Makes a new proxy on this process's own session bus connection, so a test talks to its own form
// through the bus name. Call it once the Fixture stands, since QDBusInterface looks at the remote
// object when it is built.
QDBusInterface Topic()
{
    return QDBusInterface("quandelory.system", "/system", "quandelory.Topic",
                          QDBusConnection::sessionBus());
}

// Receives ItemChanged signals of the topic.
class SignalCatcher : public QObject
{
    Q_OBJECT
public:
    // Runs parallel to times: values.at(i) arrived at times.at(i).
    QStringList values;
    QVector<qint64> times; // ms since clock started
    QElapsedTimer clock;
public slots:
    // The name and the two QString parameters must match the SLOT() string in
    // itemChangedIsCoalesced, which is looked up at run time. Changes of other items are left out,
    // so that they do not count against the limit on Text1 signals.
    void ItemChanged(const QString &item, const QString &value)
    {
        if (item == u"Text1") {
            values << value;
            times << clock.elapsed();
        }
    }
};

} // namespace

class tst_MessageWindow : public QObject
{
    Q_OBJECT
private slots:
    void textBoxFollowsTheLog();
    void textBoxShowsOnlyWhatTheRuleKeeps();
    void manyMessagesAreShownAtScreenRate();
    void clipboardIsNeverTouched();
    void executePrintsAndNeverRuns();
    void requestAnswersBothItems();
    void hugeExecuteText();
    void nulShowsAsControlPicture();
    void oldestLinesGoAndColoursStayOnTheirLines();
    void followsLikeATerminal();
    void statusLineNeverCoversTheCaretsLine();
    void toolStylesAreShownOnTheirLines();
    void redrawnLineShowsItsLastState();
    void itemChangedIsCoalesced();
    void secondInstanceQueuesForTheName();
};

void tst_MessageWindow::textBoxFollowsTheLog()
{
    Fixture f;
    QPlainTextEdit *text1 = f.Text1();
    QVERIFY(text1->isReadOnly());
    // A fixed-pitch font whose backslash is a backslash, and Japanese from the fallback.
    const QFontInfo font(text1->font());
    // QFontInfo tells the font that was really found, where QFont repeats what was asked for. The
    // Japanese fallback below is checked in the asked list alone.
    QCOMPARE(font.family(), QStringLiteral("DejaVu Sans Mono"));
    QVERIFY(font.fixedPitch());
    QVERIFY(text1->font().families().contains(QStringLiteral("IPAGothic")));

    f.form.messageLog->PutMessage("ビルドコマンド開始\r\ngcc -c hello.c\r\n");
    // The line end is split: this message ends in CR and the next begins with LF. Shown() replaces
    // the pair in the joined log text, so the box must show one line end there and not two.
    f.form.messageLog->PutMessage("line with CR\r");
    f.form.messageLog->PutMessage("\nbare\nfeeds\n");
    QTRY_COMPARE(text1->toPlainText(), f.Shown());
    for (int i = 0; i < 200; ++i)
        f.form.messageLog->PutMessage(QString("output line %1\r\n").arg(i));
    QTRY_COMPARE(text1->toPlainText(), f.Shown());
    QScrollBar *bar = text1->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
}

void tst_MessageWindow::textBoxShowsOnlyWhatTheRuleKeeps()
{
    Fixture f;
    f.form.messageLog->PutMessage(QString(30000, u'a'));
    QTRY_COMPARE(f.Text1()->toPlainText().size(), 30000);
    // With the a's this makes one line of 32767 characters that has no line end yet. Once
    // "new\r\n" has come, nothing of that long line may remain, neither its a's nor its b's.
    f.form.messageLog->PutMessage(QString(2767, u'b'));
    f.form.messageLog->PutMessage("new\r\n");
    QTRY_COMPARE(f.Text1()->toPlainText(), QStringLiteral("new\n"));
}

void tst_MessageWindow::manyMessagesAreShownAtScreenRate()
{
    Fixture f;
    QTest::qWait(50); // let the first show settle
    int changes = 0;
    connect(f.Text1()->document(), &QTextDocument::contentsChange, this, [&] { ++changes; });
    // The test does not go back to the event loop between the messages, so a box that was edited
    // for each message would count 5000 changes. The limit of three leaves room for an update made
    // of more than one edit.
    for (int i = 0; i < 5000; ++i)
        f.form.messageLog->PutMessage(QString("chunk %1\r\n").arg(i));
    QTRY_COMPARE(f.Text1()->toPlainText(), f.Shown());
    QVERIFY2(changes <= 3, qPrintable(QString::number(changes)));
}

void tst_MessageWindow::clipboardIsNeverTouched()
{
    Fixture f;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    auto *data = new QMimeData;
    // Text and image are set together so that a rewrite of the clipboard is noticed even if it
    // puts the same text back: the image would be gone. The clipboard takes ownership of data.
    data->setText("abc");
    data->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(data);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));

    f.form.messageLog->PutMessage("ビルドコマンド開始\r\n");
    f.form.messageLog->PutMessage("output\r\n");
    QTRY_COMPARE(f.Text1()->toPlainText(), f.Shown());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
}

void tst_MessageWindow::executePrintsAndNeverRuns()
{
    QTemporaryDir dir;
    Fixture f;
    f.ctx.LogEnabled = true;
    f.ctx.LogFileName = dir.filePath("build.log");
    // If a shell ever got the text, touch would create this file. Its absence is checked last,
    // after the wait for the text box has given a started process some time.
    const QString marker = dir.filePath("ran");
    const QString command = "touch " + marker + "; make done\r\n";
    QDBusInterface topic = Topic();
    QVERIFY2(topic.isValid(), qPrintable(topic.lastError().message()));
    QDBusReply<void> reply = topic.call("Execute", command);
    QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
    // Neither the log nor the log file is waited for: both must hold the text by the time the
    // Execute call is answered.
    QCOMPARE(f.form.messageLog->Text(), command);
    QFile log(f.ctx.LogFileName);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()), command);
    QTRY_COMPARE(f.Text1()->toPlainText(), f.Shown());
    QVERIFY(!QFile::exists(marker));
}

void tst_MessageWindow::requestAnswersBothItems()
{
    Fixture f;
    f.form.projectFileName->setText("/home/u/demo/demo.qpj");
    f.form.messageLog->PutMessage("hello\r\n");
    QDBusInterface topic = Topic();
    QCOMPARE(QDBusReply<QString>(topic.call("Request", "projectFileName")).value(),
             QStringLiteral("/home/u/demo/demo.qpj"));
    QCOMPARE(QDBusReply<QString>(topic.call("Request", "Text1")).value(), QStringLiteral("hello\r\n"));
    // Over the bus an unknown item is answered with an error, whereas the direct Request call
    // gives an empty string, as tst_MessageTopic checks.
    const QDBusReply<QString> unknown = topic.call("Request", "Text2");
    QVERIFY(!unknown.isValid());
    QCOMPARE(unknown.error().type(), QDBusError::InvalidArgs);
}

// A single text longer than the log holds is cut at its end and not at its start. The expected
// text is the first MaxTextLength - 2 characters plus CR LF, which adds up to exactly
// MaxTextLength, the size that Request must return.
void tst_MessageWindow::hugeExecuteText()
{
    Fixture f;
    QString huge;
    for (int i = 0; huge.size() < 4 * 1024 * 1024; ++i)
        huge += QString("ログ行 %1\r\n").arg(i);
    QDBusInterface topic = Topic();
    // Moving more than four million characters over the bus can take longer than the usual D-Bus
    // time limit of about 25 seconds.
    topic.setTimeout(60000);
    QDBusReply<void> reply = topic.call("Execute", huge);
    QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
    // As much as the box holds, and the text's line end.
    QCOMPARE(f.form.messageLog->Text(), huge.first(MessageLog::MaxTextLength - 2) + "\r\n");
    QTRY_COMPARE(f.Text1()->toPlainText(), f.Shown());
    QCOMPARE(QDBusReply<QString>(topic.call("Request", "Text1")).value().size(),
             MessageLog::MaxTextLength);
}

void tst_MessageWindow::nulShowsAsControlPicture()
{
    Fixture f;
    QString binary = QStringLiteral("before");
    binary += QChar(0);
    // The second NUL comes 3072 characters after the first, so text cut at a NUL, or with just the
    // first one replaced, fails the comparison.
    binary += QString(3 * 1024, u'x') + QChar(0) + QStringLiteral("after\r\n");
    f.form.messageLog->PutMessage(binary);
    // U+2400 is the visible picture of NUL. One character takes the place of one, so lengths and
    // positions in the line stay as they were. Request returns the replaced form too, so the
    // change is not just one of display.
    const QString shown = QString(binary).replace(QChar(0), QChar(0x2400));
    QCOMPARE(QDBusReply<QString>(Topic().call("Request", "Text1")).value(), shown);
    QTRY_COMPARE(f.Text1()->toPlainText(), QString(shown).replace("\r\n", "\n"));
}

void tst_MessageWindow::oldestLinesGoAndColoursStayOnTheirLines()
{
    Fixture f;
    // Reads the formats laid over the block's layout, which are kept apart from the document's own
    // character formats. A line without any gives an invalid colour, which compares equal to
    // QColor().
    auto colourOf = [&](const QTextBlock &block) {
        const auto formats = block.layout()->formats();
        return formats.isEmpty() ? QColor() : formats.first().format.foreground().color();
    };
    f.form.messageLog->PutMessage("a.c:1:1: error: the first\r\n");
    QTRY_COMPARE(colourOf(f.Text1()->document()->firstBlock()), QColor(0xD0, 0x00, 0x00));
    // Many small pieces: some updates find lines gone that they had shown, some lines never shown.
    for (int i = 0; i < 3000; ++i) {
        f.form.messageLog->PutMessage(QString("line %1 of the build\r\n").arg(i));
        if (i % 7 == 0)
            f.form.messageLog->PutMessage(QString("b.c:%1:1: warning: w\r\n").arg(i));
        // The short waits let the event loop update the box amid the flood. Between them hundreds
        // of lines come and may go again without having been shown.
        if (i % 500 == 0)
            QTest::qWait(20);
    }
    QTRY_COMPARE(f.Text1()->toPlainText(), f.Shown());
    const QString text = f.form.messageLog->Text();
    QVERIFY(text.size() <= MessageLog::MaxTextLength);
    // Lines go as a whole, and the longest here has 24 characters with its line end. A log that
    // drops no more than it must therefore stays well within 100 characters of its limit.
    QVERIFY(text.size() > MessageLog::MaxTextLength - 100);
    QVERIFY(!text.contains("a.c:1:1"));
    QVERIFY(text.startsWith("line ") || text.startsWith("b.c:"));
    // The text ends in a line end, so the last block is empty; like a plain line it must have no
    // colour. A colour that stayed at its old block number while lines went from the top would
    // show up here on a wrong line.
    for (QTextBlock block = f.Text1()->document()->firstBlock(); block.isValid(); block = block.next()) {
        const bool warning = block.text().startsWith("b.c:");
        QCOMPARE(colourOf(block), warning ? QColor(0xB3, 0x59, 0x00) : QColor());
    }
}

void tst_MessageWindow::followsLikeATerminal()
{
    Fixture f;
    QScrollBar *bar = f.Text1()->verticalScrollBar();
    // A failed comparison in here leaves the lambda and not the test, which goes on but is still
    // counted as failed.
    auto print = [&](int lines, const QString &what) {
        for (int i = 0; i < lines; ++i)
            f.form.messageLog->PutMessage(QStringLiteral("%1 %2\r\n").arg(what).arg(i));
        QTRY_COMPARE(f.Text1()->toPlainText(), f.Shown());
    };
    print(100, "first");
    QTRY_COMPARE(bar->value(), bar->maximum());

    // A user who scrolled up is not pulled down, also when a line too long for
    // the box brings the horizontal scroll bar and the text is built anew.
    bar->setValue(10);
    f.form.messageLog->PutMessage(QString(3000, u'w') + "\r\n");
    // The text now comes to 990 + 3002 + 20890 = 24882 characters, less than the 30000 that
    // textBoxShowsOnlyWhatTheRuleKeeps sees held. No line goes from the top, so the scroll value
    // must stay at exactly 10.
    print(2000, "more");
    QCOMPARE(bar->value(), 10);
    f.form.RunEnded();
    QCOMPARE(bar->value(), 10);

    // A new run shows its newest line, and keeps doing so while output floods
    // in, past a long line, to its end line.
    f.form.RunStarted();
    // There is no waiting here: RunStarted must have scrolled down by the time it returns.
    QCOMPARE(bar->value(), bar->maximum());
    f.form.messageLog->PutMessage(QString(3000, u'v') + "\r\n");
    print(2000, "flood");
    // Lines go from the top while the view follows, in updates of every kind.
    for (int i = 0; i < 6000; ++i) {
        f.form.messageLog->PutMessage(QStringLiteral("src/m%1.c:%1:5: warning: w\r\n").arg(i));
        if (i % 300 == 0)
            QTest::qWait(20);
    }
    f.form.messageLog->PutMessage("ビルドコマンド完了\r\n");
    f.form.RunEnded();
    // RunEnded has to bring the box up to date before it returns, since the box is compared at
    // once, without a turn of the event loop in which a pending update could run.
    QCOMPARE(f.Text1()->toPlainText(), f.Shown());
    QCOMPARE(bar->value(), bar->maximum());
    // The line end after the last message opens one more, empty block, so the end line is the
    // block before the last.
    const QTextBlock endLine = f.Text1()->document()->lastBlock().previous();
    QCOMPARE(endLine.text(), QStringLiteral("ビルドコマンド完了"));
    QVERIFY(f.Text1()->viewport()->rect().contains(f.Text1()->cursorRect(QTextCursor(endLine))));
}

void tst_MessageWindow::statusLineNeverCoversTheCaretsLine()
{
    Fixture f;
    for (int i = 0; i < 100; ++i)
        f.form.messageLog->PutMessage(QStringLiteral("line %1\r\n").arg(i));
    QTRY_COMPARE(f.Text1()->toPlainText(), f.Shown());
    // The caret's line at the bottom of the view, as F4 leaves a line it selected.
    QScrollBar *bar = f.Text1()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // Takes the line found 4 pixels above the lower edge of the view, the place that a status line
    // at the bottom would cover.
    QTextCursor cursor = f.Text1()->cursorForPosition(f.Text1()->viewport()->rect().bottomLeft() - QPoint(0, 4));
    cursor.select(QTextCursor::LineUnderCursor);
    f.Text1()->setTextCursor(cursor);
    const QRect caret = f.Text1()->cursorRect();
    QVERIFY(f.Text1()->viewport()->rect().contains(caret));

    f.form.ShowStatus("ファイルが見つかりません: /p/gone.c");
    QVERIFY(f.form.statusLine->isVisible());
    QVERIFY(f.Text1()->viewport()->rect().contains(f.Text1()->cursorRect()));
    // cursorRect() counts from the viewport and the status line has its own origin, so both
    // rectangles are brought into the coordinates of Text1 before they are compared. mapTo() needs
    // an ancestor, so the status line has to lie inside Text1.
    const QRect status(f.form.statusLine->mapTo(f.Text1(), QPoint(0, 0)), f.form.statusLine->size());
    const QRect line(f.Text1()->viewport()->mapTo(f.Text1(), f.Text1()->cursorRect().topLeft()), f.Text1()->cursorRect().size());
    QVERIFY(!status.intersects(line));
}

void tst_MessageWindow::toolStylesAreShownOnTheirLines()
{
    Fixture f;
    // The same object must take both pieces: the first ends in "01;3" and the second begins with
    // "1m", which give bold red just when put together.
    TerminalText terminal;
    f.form.messageLog->PutMessage("ビルドコマンド開始\r\n");
    // Recorded from gcc -fdiagnostics-color=always, cut inside a sequence.
    for (const char *raw : {"\x1b[01m\x1b[Kmain.c:2:25:\x1b[m\x1b[K \x1b[01;3",
                            "1m\x1b[Kerror: \x1b[m\x1b[K‘y’ undeclared\n\x1b[32mok\x1b[0m plain\n"})
        f.form.messageLog->PutToolOutput(terminal.Feed(QString::fromUtf8(raw)));
    const QString plain = QStringLiteral("ビルドコマンド開始\r\nmain.c:2:25: error: ‘y’ undeclared\nok plain\n");
    QCOMPARE(f.form.messageLog->Text(), plain);
    QCOMPARE(QDBusReply<QString>(Topic().call("Request", "Text1")).value(), plain);
    QCOMPARE(f.form.messageLog->Locations().At(1)->place.kind, LocationKind::Error);
    QTRY_COMPARE(f.Text1()->toPlainText(), f.Shown());

    // Gives the format of the first range that covers the position, or an empty format if none
    // does. Block numbers and positions count from 0.
    auto formatAt = [&](int blockNumber, int position) {
        for (const QTextLayout::FormatRange &range : f.Text1()->document()->findBlockByNumber(blockNumber).layout()->formats())
            if (position >= range.start && position < range.start + range.length)
                return range.format;
        return QTextCharFormat();
    };
    // The error line is red, the file name bold in it, the word in the tool's red.
    QCOMPARE(formatAt(1, 0).foreground().color(), QColor(0xD0, 0x00, 0x00));
    QCOMPARE(formatAt(1, 0).fontWeight(), int(QFont::Bold));
    // "main.c:2:25:" fills positions 0 to 11 and a blank is at 12, so 13 is the e of "error".
    // Position 22 is the closing quote, after the tool has reset its style, where the line's own
    // red holds again.
    QCOMPARE(formatAt(1, 13).foreground().color(), QColor(0xCD, 0x00, 0x00));
    QCOMPARE(formatAt(1, 22).foreground().color(), QColor(0xD0, 0x00, 0x00));
    QCOMPARE(formatAt(2, 0).foreground().color(), QColor(0x00, 0xA0, 0x00));
    QVERIFY(!formatAt(2, 3).hasProperty(QTextFormat::ForegroundBrush));
}

void tst_MessageWindow::redrawnLineShowsItsLastState()
{
    Fixture f;
    TerminalText terminal;
    auto put = [&](const char *raw) { f.form.messageLog->PutToolOutput(terminal.Feed(QString::fromUtf8(raw))); };
    put("start\n10%");
    QTRY_COMPARE(f.Text1()->toPlainText(), QStringLiteral("start\n10%"));
    // The CR goes back to the start of the unfinished line, so 50% overwrites 10% and no new line
    // begins.
    put("\r\x1b[31m50%\x1b[0m");
    QTRY_COMPARE(f.Text1()->toPlainText(), QStringLiteral("start\n50%"));
    // Each new state here is at least as long as the one it overwrites, so no rest of an old state
    // is left over. The LF after 100% ends the redrawn line, and "[1/3]" opens the next one to be
    // redrawn.
    put("\r100%\na.c:1:1: error: e\n[1/3]");
    put("\r[2/3]");
    QTRY_COMPARE(f.Text1()->toPlainText(), QStringLiteral("start\n100%\na.c:1:1: error: e\n[2/3]"));
    QCOMPARE(f.form.messageLog->Text(), QStringLiteral("start\n100%\na.c:1:1: error: e\n[2/3]"));
    QVERIFY(f.form.messageLog->StylesOf(1).isEmpty()); // the 50% state's red went with it
    // The redraw of the line below the error must neither lose the error's location nor count it
    // again.
    QCOMPARE(f.form.messageLog->Locations().Errors(), 1);
}

void tst_MessageWindow::itemChangedIsCoalesced()
{
    Fixture f;
    SignalCatcher catcher;
    QVERIFY(QDBusConnection::sessionBus().connect("quandelory.system", "/system",
                                                  "quandelory.Topic", "ItemChanged", &catcher,
                                                  SLOT(ItemChanged(QString, QString))));
    catcher.clock.start();
    QDBusInterface topic = Topic();
    for (int i = 0; i < 60; ++i) {
        topic.call(QDBus::NoBlock, "Execute", QString("message %1\r\n").arg(i));
        QTest::qWait(5);
    }
    // The calls do not wait for their answers: the last may still be on its way
    // when a signal shows all that had come so far.
    QTRY_VERIFY(f.form.messageLog->Text().endsWith("message 59\r\n"));
    // Each signal carries the whole text of the log, so a listener that gets fewer signals than
    // there were messages still ends up with everything.
    QTRY_VERIFY(!catcher.values.isEmpty() && catcher.values.last() == f.form.messageLog->Text());
    // At most one signal per 100 ms window, plus the first one at once.
    const qint64 allowed = catcher.times.last() / 100 + 2;
    QVERIFY2(catcher.values.size() <= allowed,
             qPrintable(QString("%1 signals in %2 ms").arg(catcher.values.size()).arg(catcher.times.last())));
}

void tst_MessageWindow::secondInstanceQueuesForTheName()
{
    // A second connection has its own unique name on the bus, so it acts as another running
    // instance inside this process.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
    // Must come before the Fixture is built, so that the form finds the name taken. It succeeds
    // only if the forms of earlier tests have given the name back.
    QVERIFY(other.registerService("quandelory.system"));
    {
        Fixture f;
        QCOMPARE(QDBusConnection::sessionBus().interface()->serviceOwner("quandelory.system").value(),
                 other.baseService());
        // The call goes to the other connection, which owns the name but has no object at /system,
        // so an error comes back.
        QVERIFY(!QDBusReply<QString>(Topic().call("Request", "Text1")).isValid());
        // Giving up the name lets the bus pass it to the next in the queue. The test does nothing
        // to the form for this.
        QVERIFY(other.unregisterService("quandelory.system"));
        QTRY_COMPARE(QDBusConnection::sessionBus().interface()->serviceOwner("quandelory.system").value(),
                     QDBusConnection::sessionBus().baseService());
        f.form.messageLog->PutMessage("now mine\r\n");
        QCOMPARE(QDBusReply<QString>(Topic().call("Request", "Text1")).value(), QStringLiteral("now mine\r\n"));
    }
    QDBusConnection::disconnectFromBus("other");
}

QTEST_MAIN(tst_MessageWindow)
#include "tst_MessageWindow.moc"
