/*
 * Checks that Form10 shows a project's title and log settings and writes them back only when it is
 * left with OK. The title comes from the project file and the log settings from the context, and
 * both must be in place before the dialog is constructed, because it loads them then. Tests that
 * only look at widgets never show the dialog; the others queue an action with WhenShown and run
 * exec(). Results are read from the context, from the project file through Main and from the
 * scripted message boxes.
 */
#include "DialogTestSupport.h"
#include "project/Form10.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestForm10 : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void loadShowsProjectSettings_data();
    void loadShowsProjectSettings();
    void okStoresSettings_data();
    void okStoresSettings();
    void emptyTitleBlocksLeaving();
    void cancelStoresNothing();
    void browseForLogFile_data();
    void browseForLogFile();
    void failedWritesWarnAndStillApply();

private:
    QString Main(const QString &key) const
    {
        return f->ctx->ini.GetIniString(QStringLiteral("MAIN"), key, QStringLiteral("<none>"), f->ctx->ProjectFile);
    }
    std::unique_ptr<DialogFixture> f;
    std::unique_ptr<QTemporaryDir> work;
};

// Qt Test calls init before each test function and again before each data row, so no row sees what
// another stored. LANGFILE is a key the dialog has no field for; it is there so that a test can
// see it survive a save.
void TestForm10::init()
{
    f = std::make_unique<DialogFixture>();
    work = std::make_unique<QTemporaryDir>();
    f->ctx->ProjectDir = work->filePath(QStringLiteral("prj"));
    f->ctx->ProjectFile = f->ctx->ProjectDir + QStringLiteral("/prj.qpj");
    WriteFile(f->ctx->ProjectFile, "[MAIN]\r\nPROJECT-NAME=題名 1\r\nLANGFILE=c.qln\r\n");
}

void TestForm10::loadShowsProjectSettings_data()
{
    QTest::addColumn<bool>("logOn");
    QTest::newRow("log on") << true;
    QTest::newRow("log off") << false;
}

void TestForm10::loadShowsProjectSettings()
{
    QFETCH(bool, logOn);
    // Set before the dialog exists; a later change to the context would not reach its fields.
    f->ctx->LogEnabled = logOn;
    f->ctx->LogFileName = QStringLiteral("/var/log/build.log");
    Form10 dialog(*f->ctx);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("プロジェクト設定"));
    QCOMPARE(dialog.Text1->text(), QStringLiteral("題名 1"));
    QCOMPARE(dialog.txtLogFileName->text(), QStringLiteral("/var/log/build.log"));
    QCOMPARE(dialog.Check2->isChecked(), logOn);
    QCOMPARE(dialog.txtLogFileName->isEnabled(), logOn);
    QCOMPARE(dialog.cmdLogFileName->isEnabled(), logOn);
    // One click flips the box, so with logOn true the path field and the browse button must now be
    // disabled, and the other way round.
    dialog.Check2->click();
    QCOMPARE(dialog.txtLogFileName->isEnabled(), !logOn);
    QCOMPARE(dialog.cmdLogFileName->isEnabled(), !logOn);
}

// Qt Test calls a _data function before init, so the temporary folders of a row are not known yet
// and "<prj>" and "<work>" stand in for them. The stored path is relative to the project folder:
// "<work>/logs/b.log" becomes "../logs/b.log", as prj lies directly in the work folder.
void TestForm10::okStoresSettings_data()
{
    QTest::addColumn<bool>("logOn");
    QTest::addColumn<QString>("logFile");
    QTest::addColumn<QString>("logFileName");
    QTest::addColumn<QString>("storedLogFile");
    QTest::newRow("in the project folder") << true << QStringLiteral("<prj>/build.log")
                                           << QStringLiteral("<prj>/build.log") << QStringLiteral("./build.log");
    QTest::newRow("beside the project folder") << true << QStringLiteral("<work>/logs/b.log")
                                               << QStringLiteral("<work>/logs/b.log") << QStringLiteral("../logs/b.log");
    // The box decides only whether logging is on. The path is kept in both places so that it is
    // there when logging is switched on again.
    QTest::newRow("box clear still stores the path") << false << QStringLiteral("<prj>/x.log")
                                                     << QStringLiteral("<prj>/x.log") << QStringLiteral("./x.log");
    // A bare name is taken as lying in the project folder: the context gets the absolute path and
    // the file gets "./" before the name.
    QTest::newRow("name without folder") << true << QStringLiteral("ログ 1.txt")
                                         << QStringLiteral("<prj>/ログ 1.txt") << QStringLiteral("./ログ 1.txt");
    QTest::newRow("no log file") << false << QString() << QString() << QStringLiteral("<none>");
}

void TestForm10::okStoresSettings()
{
    QFETCH(bool, logOn);
    QFETCH(QString, logFile);
    QFETCH(QString, logFileName);
    QFETCH(QString, storedLogFile);
    // Takes its text by value because replace() changes the string in place, and the fetched
    // columns are needed unchanged.
    const auto expand = [this](QString text) {
        return text.replace(QStringLiteral("<prj>"), f->ctx->ProjectDir).replace(QStringLiteral("<work>"), work->path());
    };
    Form10 dialog(*f->ctx);
    WhenShown<Form10>([&](Form10 *d) {
        d->Text1->setText(QStringLiteral("新しい題名"));
        // The path field is enabled only while the box is checked, so the box is checked before
        // the path is entered and gets the row's own state afterwards, in the order a user would
        // have to follow.
        d->Check2->setChecked(true);
        d->txtLogFileName->setText(expand(logFile));
        d->Check2->setChecked(logOn);
        d->Command3->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(f->ctx->LogEnabled, logOn);
    QCOMPARE(f->ctx->LogFileName, expand(logFileName));
    QCOMPARE(Main(QStringLiteral("PROJECT-NAME")), QStringLiteral("新しい題名"));
    QCOMPARE(Main(QStringLiteral("LOGFILE")), storedLogFile);
    QCOMPARE(Main(QStringLiteral("LOG")), logOn ? QStringLiteral("True") : QStringLiteral("False"));
    // Storing changes single keys and must not rewrite the section without those the dialog does
    // not know.
    QCOMPARE(Main(QStringLiteral("LANGFILE")), QStringLiteral("c.qln"));
}

// Without a title neither OK nor Cancel nor Escape may close the dialog. One typed letter is
// enough to let Cancel through, and the file then still has to be the same byte for byte.
void TestForm10::emptyTitleBlocksLeaving()
{
    WriteFile(f->ctx->ProjectFile, "[MAIN]\r\nLANGFILE=c.qln\r\n");
    const QByteArray before = ReadFileBytes(f->ctx->ProjectFile);
    Form10 dialog(*f->ctx);
    bool stayedOpen = false;
    WhenShown<Form10>([&](Form10 *d) {
        QVERIFY(d->Text1->text().isEmpty());
        d->Command3->click();
        d->Command4->click();
        QTest::keyClick(d, Qt::Key_Escape);
        // One look after three attempts is enough, as a dialog closed by the first would not have
        // come back.
        stayedOpen = d->isVisible();
        QTest::keyClicks(d->Text1, QStringLiteral("t"));
        d->Command4->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(stayedOpen);
    QVERIFY(f->messages.shown.isEmpty());
    QCOMPARE(ReadFileBytes(f->ctx->ProjectFile), before);
}

// The title from init is not empty, so Cancel is free to close the dialog. The changed box and
// path must reach neither the context nor the file.
void TestForm10::cancelStoresNothing()
{
    f->ctx->LogFileName = QStringLiteral("/tmp/a.log");
    const QByteArray before = ReadFileBytes(f->ctx->ProjectFile);
    Form10 dialog(*f->ctx);
    WhenShown<Form10>([](Form10 *d) {
        d->Check2->setChecked(true);
        d->txtLogFileName->setText(QStringLiteral("/tmp/b.log"));
        d->Command4->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(f->ctx->LogFileName, QStringLiteral("/tmp/a.log"));
    QVERIFY(!f->ctx->LogEnabled);
    QCOMPARE(ReadFileBytes(f->ctx->ProjectFile), before);
}

// current is the text in the field, proposed the name handed to the picker and answer the picker's
// reply, where an empty one means cancelled. Cancelling leaves the field as it was, so a proposed
// "<dir>/p.log" never slips into it.
void TestForm10::browseForLogFile_data()
{
    QTest::addColumn<QString>("current"); // <dir>: the project folder
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("picked") << "/srv/old.log" << "/srv/old.log" << "/srv/new.log" << "/srv/new.log";
    QTest::newRow("cancelled") << "/srv/old.log" << "/srv/old.log" << QString() << "/srv/old.log";
    // No log file yet: LOGFILE absent makes the project folder the log's path.
    QTest::newRow("project folder") << "<dir>" << "<dir>/p.log" << QString() << "<dir>";
    QTest::newRow("empty") << QString() << "<dir>/p.log" << QString() << QString();
}

void TestForm10::browseForLogFile()
{
    QFETCH(QString, current);
    QFETCH(QString, proposed);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    const QString projectDir = f->ExePath(QStringLiteral("prj"));
    QDir().mkpath(projectDir);
    f->ctx->ProjectDir = projectDir;
    // The proposed name "p.log" is expected to take its base from this "p.qpj".
    f->ctx->ProjectFile = projectDir + QStringLiteral("/p.qpj");
    for (QString *text : {&current, &proposed, &expected})
        text->replace(QStringLiteral("<dir>"), projectDir);
    // The browse button is disabled while logging is off, and click() does nothing on a disabled
    // button.
    f->ctx->LogEnabled = true;
    f->ctx->LogFileName = current;
    f->picker.answers = {answer};
    Form10 dialog(*f->ctx);
    dialog.cmdLogFileName->click();
    QCOMPARE(dialog.txtLogFileName->text(), expected);
    // Checked before first() is called, which must not be used on an empty list.
    QCOMPARE(f->picker.calls.size(), 1);
    const ScriptedFilePicker::Call &call = f->picker.calls.first();
    QCOMPARE(call.filter, QStringLiteral("ログファイル(*.*)|*.*"));
    QCOMPARE(call.iomode, QStringLiteral("write"));
    QCOMPARE(call.fileName, proposed);
    QCOMPARE(call.owner, &dialog);
}

// When the project file cannot be written the dialog still closes with OK and the context takes
// the new values, so they hold for the running program. The user gets at least one warning, and
// each names the file.
void TestForm10::failedWritesWarnAndStillApply()
{
    f->ctx->ProjectDir = UnwritableFolder();
    f->ctx->ProjectFile = UnwritableFolder() + QStringLiteral("/p.qpj");
    Form10 dialog(*f->ctx);
    WhenShown<Form10>([](Form10 *d) {
        // There is no file to load a title from, and an empty title would keep OK from closing the
        // dialog.
        d->Text1->setText(QStringLiteral("t"));
        d->Check2->setChecked(true);
        d->txtLogFileName->setText(QStringLiteral("/tmp/x.log"));
        d->Command3->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(f->ctx->LogEnabled);
    QCOMPARE(f->ctx->LogFileName, QStringLiteral("/tmp/x.log"));
    // Needed besides the loop, which would pass without a single warning.
    QVERIFY(!f->messages.shown.isEmpty());
    for (const ScriptedMessageBoxes::Shown &warning : f->messages.shown)
        QVERIFY(warning.text.contains(f->ctx->ProjectFile));
}

QTEST_MAIN(TestForm10)
#include "tst_Form10.moc"
