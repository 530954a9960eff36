/*
 * Feeds small hand-written files to the language reader and compares the buttons, in order, and
 * the notes it gives back. It also checks that the language files shipped in the source tree read
 * without notes, that a project's language and log settings land in the context, and that a
 * button's picture file is found. The test functions share one temporary folder and one
 * ProfileStore for the whole run. The working directory is shared state as well, because taking on
 * a project changes it.
 */
#include "TestFiles.h"
#include "app/AppContext.h"
#include "lang/LanguageFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One comparison of the returned list checks the number, the order and the identity of the buttons
// together.
QStringList Keys(const LanguageButtons &read)
{
    QStringList keys;
    for (const ToolButtonDef &button : read.buttons)
        keys.append(button.Key);
    return keys;
}

} // namespace

class tst_LanguageFile : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    ProfileStore ini;

    // Returns the path of a new file holding the content, so a test can pass the text straight to
    // ReadLanguageButtons.
    QString Lang(const QByteArray &content)
    {
        // The counter gives lang1.qln, lang2.qln and so on. The folder and ini outlive a single
        // test, so a reused name could mix one case with the text of another.
        static int n = 0;
        const QString path = dir.filePath(QStringLiteral("lang%1.qln").arg(++n));
        WriteFile(path, content);
        return path;
    }

private Q_SLOTS:
    void buttonsInFileOrder()
    {
        // MAIN yields no button. Build takes its key from KEY, while Vet and Run have none and
        // fall back to the section name, which gives build, Vet, Run.
        const LanguageButtons read = ReadLanguageButtons(
            ini, Lang("[MAIN]\nLANG=C\n[Build]\nKEY=build\nTEXT=make でビルド\nCAPTION=ビルド\nICON=icons/b.png\n"
                      "CMD=make\nMODE=1\n[Vet]\nCMD=go vet ./...\nPLAIN-PLACE=Error\n[Run]\n"));
        QCOMPARE(Keys(read), (QStringList{"build", "Vet", "Run"}));
        QVERIFY(read.notes.isEmpty());
        const ToolButtonDef &build = read.buttons.at(0);
        QCOMPARE(build.Description, QStringLiteral("make でビルド"));
        QCOMPARE(build.Caption, QStringLiteral("ビルド"));
        QCOMPARE(build.Icon, QStringLiteral("icons/b.png"));
        QCOMPARE(build.Cmd, QStringLiteral("make"));
        QCOMPARE(build.Mode, qint16(1));
        QCOMPARE(build.PlainPlace, LocationKind::Plain);
        // The value Error is taken over here; without PLAIN-PLACE the kind stays Plain, as for the
        // first button.
        QCOMPARE(read.buttons.at(1).PlainPlace, LocationKind::Error);
        // A section without keys: its name is the key, everything else empty.
        const ToolButtonDef &run = read.buttons.at(2);
        QVERIFY(run.Description.isEmpty() && run.Caption.isEmpty() && run.Icon.isEmpty() && run.Cmd.isEmpty());
        QCOMPARE(run.Mode, qint16(0));
        QCOMPARE(run.PlainPlace, LocationKind::Plain);
    }

    void shippedLanguagesAreClean_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("keys");
        // The keys stand in file order, so adding, renaming or moving a button in a shipped file
        // means changing its row here.
        QTest::newRow("C") << "c.qln" << QStringList{"build", "compile", "run", "terminal", "clean"};
        QTest::newRow("Python") << "python.qln" << QStringList{"check", "run", "terminal", "test"};
    }

    void shippedLanguagesAreClean()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, keys);
        const LanguageButtons read = ReadLanguageButtons(ini, QStringLiteral(QUANDELORY_SOURCE_DIR "/data/") + file);
        QCOMPARE(Keys(read), keys);
        QCOMPARE(read.notes, QStringList());
        AppContext ctx;
        // Icon names in the shipped files are relative to the program's folder, so the data folder
        // plays that part. Buttons without an icon name are passed over below: their picture would
        // come from the command's program, which the test machine may not have.
        ctx.ExeDir = QStringLiteral(QUANDELORY_SOURCE_DIR "/data");
        for (const ToolButtonDef &button : read.buttons)
            if (!button.Icon.isEmpty())
                QVERIFY2(!FindButtonIconFile(ctx, button).isEmpty(), qPrintable(button.Icon));
    }

    void onlyExactlyMainIsLeftOut()
    {
        // The name is compared with case: Main is an ordinary section and becomes a button, and
        // its LANG entry causes no trouble.
        const LanguageButtons read = ReadLanguageButtons(ini, Lang("[Main]\nLANG=C\n[Run]\n"));
        QCOMPARE(Keys(read), (QStringList{"Main", "Run"}));
    }

    void badFilesAreReported_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty name: no file at all
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("note");
        // This content is a marker, not file text: the test function then passes a path that was
        // never written.
        QTest::newRow("missing") << QByteArray("<none>") << QStringList() << QStringLiteral("見つかりません");
        QTest::newRow("empty") << QByteArray() << QStringList() << QStringLiteral("ボタンの定義がありません");
        QTest::newRow("only MAIN") << QByteArray("[MAIN]\nLANG=C\n") << QStringList()
                                   << QStringLiteral("ボタンの定義がありません");
        // Keys are compared without case, so BUILD collides with build. The earlier button wins,
        // the later section is dropped with a note, and reading goes on to C.
        QTest::newRow("key repeated in another case")
            << QByteArray("[A]\nKEY=build\nCMD=one\n[B]\nKEY=BUILD\nCMD=two\n[C]\n") << QStringList{"build", "C"}
            << QStringLiteral("[B]: KEY「BUILD」が他のボタンと重複");
        // A section name standing in for KEY takes part in the same comparison, so Run collides
        // with run.
        QTest::newRow("section name repeats a key") << QByteArray("[A]\nKEY=run\n[Run]\n") << QStringList{"run"}
                                                    << QStringLiteral("[Run]: KEY「Run」が他のボタンと重複");
        // An empty KEY is noted, but the button is kept under its section name.
        QTest::newRow("empty key") << QByteArray("[Build]\nKEY=\nCMD=make\n") << QStringList{"Build"}
                                   << QStringLiteral("[Build]: KEY が空");
        QTest::newRow("mode not a number") << QByteArray("[Build]\nMODE=fast\n") << QStringList{"Build"}
                                           << QStringLiteral("[Build]: MODE「fast」が 16 ビットの整数ではない");
        // 70000 is a number but lies above 32767, the largest qint16. It is reported and not
        // wrapped round, and the button stays with mode 0.
        QTest::newRow("mode beyond 16 bits") << QByteArray("[Build]\nMODE=70000\n") << QStringList{"Build"}
                                             << QStringLiteral("MODE「70000」");
        QTest::newRow("plain places of an unknown kind") << QByteArray("[Build]\nPLAIN-PLACE=fatal\n")
                                                         << QStringList{"Build"} << QStringLiteral("PLAIN-PLACE「fatal」");
    }

    void badFilesAreReported()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, keys);
        QFETCH(QString, note);
        const QString file = content == "<none>" ? dir.filePath(QStringLiteral("absent.qln")) : Lang(content);
        const LanguageButtons read = ReadLanguageButtons(ini, file);
        QCOMPARE(Keys(read), keys);
        // One fault gives exactly one note. An absent file, for example, is not also reported as
        // having no buttons.
        QCOMPARE(read.notes.size(), 1);
        QVERIFY2(read.notes.first().contains(note), qPrintable(read.notes.first()));
        // No row holds a usable MODE, so whatever button survives must have 0.
        for (const ToolButtonDef &button : read.buttons)
            QCOMPARE(button.Mode, qint16(0));
    }

    void takeOnProjectLanguage_data()
    {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<bool>("logEnabled");
        QTest::addColumn<QString>("logFile"); // relative to the temporary folder
        // LOGFILE is resolved against the project's folder: from space/p1, ../build.log leads to
        // space/build.log.
        QTest::newRow("log true") << QByteArray("LOG=true\nLOGFILE=../build.log\n") << true
                                  << QStringLiteral("space/build.log");
        // Backslashes count as separators on this platform too, and the leading dot is removed
        // from the result.
        QTest::newRow("log 0") << QByteArray("LOG=0\nLOGFILE=.\\logs\\b.log\n") << false
                               << QStringLiteral("space/p1/logs/b.log");
        QTest::newRow("log absent") << QByteArray("LOGFILE=b.log\n") << false << QStringLiteral("space/p1/b.log");
        // A LOG value that is not understood leaves the log off, but the file name is still taken
        // over.
        QTest::newRow("log nonsense") << QByteArray("LOG=maybe\nLOGFILE=b.log\n") << false
                                    << QStringLiteral("space/p1/b.log");
    }

    void takeOnProjectLanguage()
    {
        QFETCH(QByteArray, main);
        QFETCH(bool, logEnabled);
        QFETCH(QString, logFile);
        // The current directory is reported with symbolic links resolved, so the expected paths
        // must start from the resolved folder; otherwise a linked temporary folder would break the
        // comparison.
        const QString root = QDir(dir.path()).canonicalPath();
        WriteFile(root + "/exe/c.qln", "[MAIN]\nLANG=C\n");
        // The row's text is joined to the MAIN section, so it may hold only keys. LANGFILE names a
        // file beside the program, not beside the project, as the LangFile check below shows.
        WriteFile(root + "/space/p1/p1.qpj", "[MAIN]\nLANGFILE=c.qln\n" + main);
        AppContext ctx;
        ctx.ExeDir = root + "/exe";
        ctx.ProjectFile = root + "/space/p1/p1.qpj";
        // This call moves the working directory of the whole process into the project's folder,
        // and nothing here moves it back.
        TakeOnProjectLanguage(ctx);
        QCOMPARE(ctx.ProjectDir, root + "/space/p1");
        QCOMPARE(QDir::currentPath(), root + "/space/p1");
        QCOMPARE(ctx.LangFile, root + "/exe/c.qln");
        QCOMPARE(ctx.LangName, QStringLiteral("C"));
        QCOMPARE(ctx.LogEnabled, logEnabled);
        QCOMPARE(ctx.LogFileName, root + u'/' + logFile);
    }

    void buttonIconFile()
    {
        const QString root = QDir(dir.path()).canonicalPath();
        WriteFile(root + "/exe/icons/build.png", "png");
        WriteFile(root + "/exe/tools/cc", "program");
        AppContext ctx;
        ctx.ExeDir = root + "/exe";
        ToolButtonDef button;
        button.Icon = QStringLiteral("icons/build.png");
        QCOMPARE(FindButtonIconFile(ctx, button), root + "/exe/icons/build.png");
        button.Icon = QStringLiteral("icons\\build.png"); // written on Windows
        QCOMPARE(FindButtonIconFile(ctx, button), root + "/exe/icons/build.png");
        button.Icon.clear();
        // Without an icon name the command's program is looked up instead: the folder macro is
        // expanded and the arguments are left out, so this command leads to exe/tools/cc.
        button.Cmd = QStringLiteral("$pA/tools/cc $c0");
        QCOMPARE(FindButtonIconFile(ctx, button), root + "/exe/tools/cc");
        // A program found nowhere gives an empty string, just like a button with neither icon nor
        // command.
        button.Cmd = QStringLiteral("quandelory-no-such-tool $c0");
        QCOMPARE(FindButtonIconFile(ctx, button), QString());
        button.Cmd.clear();
        QCOMPARE(FindButtonIconFile(ctx, button), QString());
    }
};

QTEST_GUILESS_MAIN(tst_LanguageFile)
#include "tst_LanguageFile.moc"
