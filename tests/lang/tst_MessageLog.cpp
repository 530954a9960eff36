#include "app/AppContext.h"
#include "lang/MessageLog.h"
#include "platform/MessageBoxService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString LogErrorText = QStringLiteral(
    "ログファイルの書き込みでエラーが発生しました\n以降はログファイルへの書き込みを中止します");

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A message box that prints while it is open, as a running tool does.
class PrintingMessageBoxes : public ScriptedMessageBoxes
{
public:
    MessageLog *log = nullptr;
    MsgResult Show(MsgIcon icon, MsgButtons buttons, const QString &title,
                   const QString &text) override
    {
        log->PutMessage(QStringLiteral("while the box is open\r\n"));
        return ScriptedMessageBoxes::Show(icon, buttons, title, text);
    }
};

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
    QTemporaryDir dir;
    PrintingMessageBoxes boxes;
    AppContext ctx;
    MessageLog log{ctx};
};

} // namespace

class tst_MessageLog : public QObject
{
    Q_OBJECT
private slots:
    void logAppendsTextsAsGiven();
    void failedLogWriteStopsLogging_data();
    void failedLogWriteStopsLogging();
    void lengthRule_data();
    void lengthRule();
    void putMessageWithoutWindowDoesNothing();
};

void tst_MessageLog::logAppendsTextsAsGiven()
{
    Fixture f;
    QFile old(f.ctx.LogFileName);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier run\r\n");
    old.close();

    f.log.PutMessage(QStringLiteral("ビルドコマンド開始\r\n"));
    f.log.PutMessage(QStringLiteral("chunk without line end"));
    f.log.PutMessage(QStringLiteral(" and more\n"));
    QCOMPARE(ReadAll(f.ctx.LogFileName),
             QStringLiteral("earlier run\r\nビルドコマンド開始\r\nchunk without line end and more\n").toUtf8());
    QCOMPARE(f.log.Text(), QStringLiteral("ビルドコマンド開始\r\nchunk without line end and more\n"));
    QVERIFY(f.boxes.shown.isEmpty());

    f.ctx.LogEnabled = false;
    f.log.PutMessage(QStringLiteral("not logged"));
    QVERIFY(!ReadAll(f.ctx.LogFileName).contains("not logged"));
    QVERIFY(f.log.Text().endsWith("not logged"));
}

void tst_MessageLog::failedLogWriteStopsLogging_data()
{
    QTest::addColumn<QString>("logPath"); // relative: inside the fixture's folder
    QTest::newRow("missing folder") << "no/such/folder/build.log";
    QTest::newRow("disk full") << "/dev/full";
    QTest::newRow("unwritable file") << "/proc/version";
    QTest::newRow("a folder") << ".";
    QTest::newRow("parent is a file") << "demo.qpj/build.log";
    QTest::newRow("no log file name") << "";
}

void tst_MessageLog::failedLogWriteStopsLogging()
{
    QFETCH(QString, logPath);
    Fixture f;
    f.ctx.LogFileName = logPath.isEmpty() ? logPath : QDir(f.dir.path()).filePath(logPath);

    f.log.PutMessage(QStringLiteral("first\r\n"));
    f.log.PutMessage(QStringLiteral("second\r\n"));

    QCOMPARE(f.boxes.shown.size(), 1);
    QCOMPARE(f.boxes.shown[0].icon, MsgIcon::Error);
    QCOMPARE(f.boxes.shown[0].text, LogErrorText);
    QVERIFY(!f.ctx.LogEnabled);
    QCOMPARE(f.ctx.ini.GetIniString("MAIN", "LOG", "?", f.ctx.ProjectFile), QStringLiteral("False"));
    QCOMPARE(f.ctx.ini.GetIniString("MAIN", "LOGFILE", "?", f.ctx.ProjectFile), QStringLiteral("build.log"));
    QCOMPARE(f.log.Text(), QStringLiteral("first\r\nwhile the box is open\r\nsecond\r\n"));
}

void tst_MessageLog::lengthRule_data()
{
    const qsizetype max = MessageLog::MaxTextLength;
    const QString emoji = QStringLiteral("😀"); // two UTF-16 units
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("emptied");

    QTest::newRow("reaches the limit exactly")
        << QString(max - 3, u'a') << "bcd" << QString(max - 3, u'a') + "bcd" << false;
    QTest::newRow("one past the limit empties first")
        << QString(max - 3, u'a') << "bcde" << "bcde" << true;
    QTest::newRow("a text too long by itself is cut")
        << "old" << QString(max, u'x') + "tail" << QString(max, u'x') << true;
    QTest::newRow("the cut never splits a character")
        << "" << QString(max - 1, u'x') + emoji << QString(max - 1, u'x') << true;
}

void tst_MessageLog::lengthRule()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(bool, emptied);
    Fixture f;
    f.log.PutMessage(before);
    const quint64 generation = f.log.Generation();
    f.log.PutMessage(text);
    QCOMPARE(f.log.Text(), after);
    QCOMPARE(f.log.Generation() != generation, emptied);
    // The log keeps every character.
    QCOMPARE(ReadAll(f.ctx.LogFileName), (before + text).toUtf8());
}

void tst_MessageLog::putMessageWithoutWindowDoesNothing()
{
    AppContext ctx;
    PutMessage(ctx, QStringLiteral("nowhere"));
    Fixture f;
    f.ctx.messageLog = &f.log;
    PutMessage(f.ctx, QStringLiteral("somewhere"));
    QCOMPARE(f.log.Text(), QStringLiteral("somewhere"));
}

QTEST_GUILESS_MAIN(tst_MessageLog)
#include "tst_MessageLog.moc"
