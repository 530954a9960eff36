/*
 * Starts the application on a temporary folder and checks what Startup::Start takes from
 * quandelory.ini and the command line, and what closing the main window writes back. Fixture joins
 * a fresh AppContext, scripted message boxes and a Startup; a test writes the ini, calls Start and
 * then looks at the context, the windows, the boxes or the ini. The ini has to be written before
 * Start, and the closing of form1 is what triggers the saving. ProjectCandidate is static and is
 * tested without a Fixture.
 */
#include "TestFiles.h"
#include "app/AppContext.h"
#include "app/Startup.h"
#include "lang/Form3.h"
#include "platform/MessageBoxService.h"
#include "project/Form2.h"
#include "util/PathUtil.h"
#include "windows/EditorWindows.h"
#include "windows/LayoutRules.h"
#include "windows/Form1.h"

#include <QFile>
#include <QLabel>
#include <QAction>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>


class TestStartup : public QObject
{
    Q_OBJECT

private:
    // startup refers to ctx, and ctx is given a pointer to boxes, so the declaration order makes
    // each one outlive its user.
    struct Fixture
    {
        QTemporaryDir exeDir;
        ScriptedMessageBoxes boxes;
        AppContext ctx;
        Startup startup{ctx};

        Fixture() { ctx.SetServices(&boxes); }
        QString iniPath() const { return exeDir.filePath(QStringLiteral("quandelory.ini")); }
        // Replaces the whole file. Without the Text flag the bytes, line ends included, arrive as
        // given, and the file is closed on return, before Start reads it.
        void writeIni(const QByteArray &text)
        {
            QFile file(iniPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // Reads back through the application's own ini reader. The default "<absent>" tells a
        // missing key from one stored empty.
        QString ini(const QString &section, const QString &key)
        {
            return ctx.ini.GetIniString(section, key, QStringLiteral("<absent>"), iniPath());
        }
    };

private Q_SLOTS:
    void firstRunCancelledEndsWithoutWriting()
    {
        Fixture f;
        bool dialogShown = false;
        f.startup.showEnvironmentDialog = [&] { dialogShown = true; };

        QVERIFY(!f.startup.Start(f.exeDir.path(), QString()));

        QVERIFY(dialogShown);
        // Just the welcome; cancelling brings no second box.
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown[0].title, QStringLiteral("ようこそ！"));
        QCOMPARE(f.boxes.shown[0].icon, MsgIcon::Information);
        QCOMPARE(f.boxes.shown[0].text,
                 QStringLiteral("ご利用頂きありがとうございます\nはじめに使用するエディターを設定して下さい"));
        QVERIFY(f.startup.form1() == nullptr);
        QVERIFY(!QFile::exists(f.iniPath()));
    }

    void firstRunWithEditorChosenStarts()
    {
        Fixture f;
        // Filling EditorPath is all that marks the dialog as accepted; nothing is returned from
        // it.
        f.startup.showEnvironmentDialog = [&] { f.ctx.EditorPath = QStringLiteral("xterm -e vi"); };

        QVERIFY(f.startup.Start(f.exeDir.path(), QString()));

        QVERIFY(f.startup.form1()->isVisible());
        QCOMPARE(f.startup.form1()->windowTitle(), QStringLiteral("quandelory Ver 0.12"));
        QCOMPARE(f.ctx.SysIniPath, f.iniPath());
        QVERIFY(f.ctx.ProjectFile.isEmpty());
    }

    // A wait of 0 means the timer is off. TIME counts only when TIME_OO is on, and 20000 stands in
    // when it is missing or unreadable.
    void editorWait_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("timer on") << QByteArray("TIME_OO=1\r\nTIME=5000\r\n") << 5000;
        QTest::newRow("timer off") << QByteArray("TIME_OO=0\r\nTIME=5000\r\n") << 0;
        // The value is compared as a whole text; read as a number up to the first other character,
        // "1 x" would have switched the timer on.
        QTest::newRow("only exactly 1 turns it on") << QByteArray("TIME_OO=1 x\r\nTIME=5000\r\n") << 0;
        QTest::newRow("TIME absent") << QByteArray("TIME_OO=1\r\n") << 20000;
        QTest::newRow("TIME not a number") << QByteArray("TIME_OO=1\r\nTIME=soon\r\n") << 20000;
        // 99999999999 does not fit in 32 bits and is held at the largest value, 2147483647,
        // instead of wrapping round or falling back to 20000.
        QTest::newRow("TIME beyond 32 bits") << QByteArray("TIME_OO=1\r\nTIME=99999999999\r\n")
                                             << INT32_MAX;
    }

    void editorWait()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, waitMs);
        Fixture f;
        f.writeIni("[SYSTEM]\r\nEDITOR=vi\r\n" + settings);

        QVERIFY(f.startup.Start(f.exeDir.path(), QString()));

        QCOMPARE(f.ctx.EditorPath, QStringLiteral("vi"));
        QCOMPARE(f.ctx.EditorWaitMs, waitMs);
        QVERIFY(f.boxes.shown.isEmpty());
    }

    // Without EDITORLINE the form follows from the editor's name, and an unknown name gets "+%l".
    // A stored value wins over that, even an empty one.
    void editorLineFromSettings_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("editorLine");
        QTest::newRow("absent") << QByteArray("EDITOR=vi\r\n") << QStringLiteral("+%l");
        QTest::newRow("absent, an unknown editor") << QByteArray("EDITOR=myed\r\n") << QStringLiteral("+%l");
        // The editor is recognised behind the terminal command: nano decides the form here, not
        // xterm.
        QTest::newRow("absent, the editor's own form") << QByteArray("EDITOR=xterm -e nano\r\n") << QStringLiteral("+%l,%c");
        QTest::newRow("absent, an editor without one") << QByteArray("EDITOR=xedit\r\n") << QString();
        QTest::newRow("absent, mousepad") << QByteArray("EDITOR=mousepad\r\n") << QStringLiteral("--line=%l");
        QTest::newRow("stored") << QByteArray("EDITOR=vi\r\nEDITORLINE=--line %l\r\n") << QStringLiteral("--line %l");
        QTest::newRow("stored empty") << QByteArray("EDITOR=vi\r\nEDITORLINE=\r\n") << QString();
        QTest::newRow("switched off") << QByteArray("EDITOR=vi\r\nEDITORLINE_OO=0\r\n") << QString();
        // The reverse of TIME_OO: this switch is on unless the value is exactly 0.
        QTest::newRow("only 0 switches it off") << QByteArray("EDITOR=vi\r\nEDITORLINE_OO=no\r\n") << QStringLiteral("+%l");
    }

    void editorLineFromSettings()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, editorLine);
        Fixture f;
        f.writeIni("[SYSTEM]\r\n" + settings);
        QVERIFY(f.startup.Start(f.exeDir.path(), QString()));
        QCOMPARE(f.ctx.EditorLine, editorLine);
    }

    // Only 1 and 2 are modes; anything else falls back to 1.
    void windowModeFromSettings_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("expected");
        QTest::newRow("MDI") << QByteArray("1") << 1;
        QTest::newRow("SDI") << QByteArray("2") << 2;
        QTest::newRow("zero") << QByteArray("0") << 1;
        QTest::newRow("seven") << QByteArray("7") << 1;
        QTest::newRow("garbage") << QByteArray("sdi") << 1;
    }

    void windowModeFromSettings()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, expected);
        Fixture f;
        f.writeIni("[SYSTEM]\r\nEDITOR=vi\r\nMODE=" + mode + "\r\n");

        QVERIFY(f.startup.Start(f.exeDir.path(), QString()));

        QCOMPARE(int(f.ctx.WndMode), expected);
        Form1 *form1 = f.startup.form1();
        QVERIFY(form1->mnuViewWS[expected]->isChecked());
        // 3 - expected is the other mode's index: 2 for 1, and 1 for 2.
        QVERIFY(!form1->mnuViewWS[3 - expected]->isChecked());
    }

    void damagedSettingsStillStart_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("filePane");
        QTest::addColumn<int>("messagePane");
        // Most rows store no pane sizes, so the design sizes must come out unchanged.
        const int tw = LayoutRules::DesignFilePaneWidth;
        const int mh = LayoutRules::DesignMessagePaneHeight;
        QByteArray garbage(4096, '\0');
        // Repeatable noise: 131 is odd, so every run of 256 bytes holds each byte value once, with
        // NUL, line ends and brackets among them. It starts 7, 138, 13.
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 131 + 7) % 256);
        // The line break after the first block puts [SYSTEM] at the start of a line, where a
        // section header is recognised.
        QTest::newRow("binary garbage around the keys")
            << garbage + "\r\n[SYSTEM]\r\nEDITOR=vi\r\nMODE=2\r\n" + garbage << 2 << tw << mh;
        QTest::newRow("UTF-8 with BOM, LF only") << QByteArray("\xEF\xBB\xBF[SYSTEM]\nEDITOR=vi\nMODE=2\n") << 2 << tw << mh;
        // The bytes of A are not valid UTF-8; they must not spoil the keys read before them.
        QTest::newRow("CP932 text") << QByteArray("[SYSTEM]\r\nEDITOR=vi\r\nMODE=2\r\n[X]\r\nA=\x83\x65\x83\x58\x83\x67\r\n")
                                    << 2 << tw << mh;
        // MODE stands behind the long line, so a reader that gave up or cut off there would yield
        // mode 1.
        QTest::newRow("10 MB line") << "[SYSTEM]\r\nEDITOR=vi\r\nJUNK=" + QByteArray(10 << 20, 'x') + "\r\nMODE=2\r\n"
                                    << 2 << tw << mh;
        // 65538 is 65536 + 2: cut to 16 bits it would pass as mode 2, so the expected 1 shows that
        // it is rejected.
        QTest::newRow("MODE beyond 16 bits") << QByteArray("[SYSTEM]\r\nEDITOR=vi\r\nMODE=65538\r\n") << 1 << tw << mh;
        QTest::newRow("numbers that are not numbers")
            << QByteArray("[SYSTEM]\r\nEDITOR=vi\r\nMODE=x\r\nTW=wide\r\nMH=-5\r\nTIME_OO=1\r\nTIME=1e9\r\n") << 1 << 0 << mh;
    }

    void damagedSettingsStillStart()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, mode);
        QFETCH(int, filePane);
        QFETCH(int, messagePane);
        Fixture f;
        f.writeIni(settings);

        QVERIFY(f.startup.Start(f.exeDir.path(), QString()));

        QCOMPARE(f.ctx.EditorPath, QStringLiteral("vi"));
        QCOMPARE(int(f.ctx.WndMode), mode);
        // "TW" without a number reads as 0; a negative "MH" keeps the pane's size.
        QCOMPARE(f.startup.form1()->FilePaneWidth(), filePane);
        QCOMPARE(f.startup.form1()->MessagePaneHeight(), messagePane);
        // Closing saves into the damaged file, and the editor must still be readable afterwards.
        f.startup.form1()->close();
        QCOMPARE(f.ini(QStringLiteral("SYSTEM"), QStringLiteral("EDITOR")), QStringLiteral("vi"));
    }

    // %1 becomes the temporary folder. An accepted line gives a path, a refused one a message, and
    // an empty line neither.
    void projectCandidate_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("names");
        QTest::addColumn<QString>("refusal"); // what the message says, beside the path
        QTest::newRow("plain") << QStringLiteral("%1/p.qpj") << true << QString();
        QTest::newRow("quoted") << QStringLiteral("\"%1/p.qpj\"") << true << QString();
        QTest::newRow("capitals") << QStringLiteral("%1/UP.QPJ") << true << QString();
        QTest::newRow("mixed case") << QStringLiteral("%1/mixed.Qpj") << true << QString();
        QTest::newRow("other kind") << QStringLiteral("%1/notes.txt") << false
                                    << QStringLiteral("はプロジェクトファイル (.qpj) ではありません");
        QTest::newRow("missing") << QStringLiteral("%1/gone.qpj") << false << QStringLiteral("が見つかりません");
        QTest::newRow("empty") << QString() << false << QString();
    }

    void projectCandidate()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, names);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        for (const char *name : {"p.qpj", "UP.QPJ", "mixed.Qpj", "notes.txt"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            // The files stay empty: ProjectCandidate goes by name and existence. What is inside is
            // judged later, in Start.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // QString::arg warns when there is no place marker, so the empty row skips it.
        const QString line = commandLine.contains(u'%') ? commandLine.arg(dir.path()) : commandLine;

        const Startup::CommandLineProject candidate = Startup::ProjectCandidate(line, dir.path());

        QCOMPARE(!candidate.path.isEmpty(), names);
        if (names)
            QVERIFY(QFile::exists(candidate.path) && QFileInfo(candidate.path).isAbsolute());
        QCOMPARE(candidate.refusal.isEmpty(), refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QVERIFY2(candidate.refusal.contains(refusal), qPrintable(candidate.refusal));
            // The message names the path as the user would know it, without the quotes.
            QVERIFY(candidate.refusal.contains(PathUtil::StripQuotes(line, 0)));
        }
    }

    // A file that is no project is refused with a message and left as it was:
    // nothing is opened, so nothing can be saved into it.
    void notAProjectIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QByteArray random(512, '\0');
        // 251 is prime, so 251 bytes in a row take each value from 0 to 250 once; 512 bytes are
        // sure to contain NULs.
        for (int i = 0; i < random.size(); ++i)
            random[i] = char((i * 167 + 13) % 251);
        QTest::newRow("random bytes") << random << QStringLiteral("テキストではありません");
        // The explicit length carries the text past the NUL, where a plain C string would end. 40
        // bytes reach to the end of "c.qln" and leave out the last line break. Both project keys
        // are there, so the NUL alone is the reason for the refusal.
        QTest::newRow("a NUL in a project's text")
            << QByteArray("[MAIN]\r\nPROJECT-NAME=x\0y\r\nLANGFILE=c.qln\r\n", 40) << QStringLiteral("テキストではありません");
        QTest::newRow("text without [MAIN]") << QByteArray("hello\nworld\n") << QStringLiteral("[MAIN]");
        // This is the content of a language file: the section name matches, but the keys are not a
        // project's.
        QTest::newRow("[MAIN] without a project's keys") << QByteArray("[MAIN]\r\nLANG=C\r\nSOURCE=c\r\n")
                                                          << QStringLiteral("[MAIN]");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("[MAIN]");
    }

    void notAProjectIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        Fixture f;
        f.writeIni("[SYSTEM]\r\nEDITOR=vi\r\n");
        // The ending .qpj gets the file past the check of its name, so that its content is what
        // gets refused.
        const QString project = f.exeDir.filePath(QStringLiteral("garbage.qpj"));
        WriteFile(project, bytes);

        // A bad project does not stop the program: Start succeeds, and the user can still open
        // another from the menu.
        QVERIFY(f.startup.Start(f.exeDir.path(), project));

        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown[0].icon, MsgIcon::Error);
        QVERIFY2(f.boxes.shown[0].text.startsWith(project + QStringLiteral("\nはプロジェクトファイルではない")),
                 qPrintable(f.boxes.shown[0].text));
        QVERIFY2(f.boxes.shown[0].text.contains(why), qPrintable(f.boxes.shown[0].text));
        QVERIFY(f.ctx.ProjectFile.isEmpty());
        QVERIFY(f.startup.form1()->mnuFileOpenproject->isEnabled());
        // Closing runs the saving code, the moment at which a wrongly accepted file would be
        // rewritten.
        f.startup.form1()->close();
        QFile kept(project);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
    }

    void commandLineProjectIsKept()
    {
        Fixture f;
        f.writeIni("[SYSTEM]\r\nEDITOR=vi\r\n");
        // The language file lies beside the ini, not in the project's folder, and LANGFILE gives
        // only its name.
        WriteFile(f.exeDir.filePath(QStringLiteral("c.qln")), "[MAIN]\r\nLANG=C\r\nSOURCE=c\r\n");
        const QString project = f.exeDir.filePath(QStringLiteral("my project/hello.qpj"));
        WriteFile(project, "[MAIN]\r\nPROJECT-NAME=hello\r\nLANGFILE=c.qln\r\n"
                           "[SOURCE]\r\nN=1\r\n1=.\\hello.c\r\n");
        WriteFile(f.exeDir.filePath(QStringLiteral("my project/hello.c")), "int main;\n");

        // Quoted and with a space in the folder name; ProjectFile must come out whole and without
        // the quotes.
        QVERIFY(f.startup.Start(f.exeDir.path(), QLatin1Char('"') + project + QLatin1Char('"')));

        Form1 *form1 = f.startup.form1();
        QCOMPARE(f.ctx.ProjectFile, project);
        QCOMPARE(form1->form3->projectFileName->text(), project);
        QVERIFY2(form1->windowTitle().startsWith(QStringLiteral("hello [C] - ")),
                 qPrintable(form1->windowTitle()));
        // The node's key is "_c" and the file name; the stored ".\hello.c" must have lost its
        // folder part and backslash.
        QTreeWidgetItem *node = form1->form2->Node(QStringLiteral("_chello.c"));
        QVERIFY(node);
        QCOMPARE(node->text(0), QStringLiteral("hello.c"));
        QVERIFY(!form1->mnuFileOpenproject->isEnabled());
    }

    void toolWindowsRefuseToCloseUntilShutdown()
    {
        Fixture f;
        f.writeIni("[SYSTEM]\r\nEDITOR=vi\r\nMODE=2\r\n");
        QVERIFY(f.startup.Start(f.exeDir.path(), QString()));
        Form1 *form1 = f.startup.form1();

        // close() returns false when the window refuses. Only the closing of form1 sets AppClosing
        // and takes both tool windows down.
        QVERIFY(!form1->form2->close());
        QVERIFY(!form1->form3->close());

        form1->close();
        QVERIFY(f.ctx.AppClosing);
        QVERIFY(!form1->form2->isVisible());
        QVERIFY(!form1->form3->isVisible());
    }

    void shutdownWritesPaneSizesAndMode()
    {
        Fixture f;
        f.writeIni("[SYSTEM]\r\nEDITOR=vi\r\nMODE=1\r\n");
        QVERIFY(f.startup.Start(f.exeDir.path(), QString()));
        Form1 *form1 = f.startup.form1();
        // Taken before closing, since these on-screen sizes are what the saved TW and MH are
        // compared with.
        const int tw = form1->FilePaneWidth();
        const int mh = form1->MessagePaneHeight();

        form1->close();

        QCOMPARE(f.ini(QStringLiteral("SYSTEM"), QStringLiteral("MODE")), QStringLiteral("1"));
        QCOMPARE(f.ini(QStringLiteral("SYSTEM"), QStringLiteral("TW")), QString::number(tw));
        QCOMPARE(f.ini(QStringLiteral("SYSTEM"), QStringLiteral("MH")), QString::number(mh));
        QCOMPARE(f.ini(QStringLiteral("SYSTEM"), QStringLiteral("EDITOR")), QStringLiteral("vi"));
        for (const char *section : {"WINDOW_MAIN1", "WINDOW_LIST", "WINDOW_MSG"})
            QVERIFY2(f.ini(QString::fromLatin1(section), QStringLiteral("SHOWCMD")) != QStringLiteral("<absent>"),
                     section);
        // The main window's placement is kept per mode, so a run in MODE 1 writes WINDOW_MAIN1 and
        // leaves WINDOW_MAIN2 alone.
        QCOMPARE(f.ini(QStringLiteral("WINDOW_MAIN2"), QStringLiteral("SHOWCMD")), QStringLiteral("<absent>"));
    }

    void shutdownGivesBackThenClosesEveryCapturedWindowOnce()
    {
        Fixture f;
        f.writeIni("[SYSTEM]\r\nEDITOR=vi\r\n");
        QVERIFY(f.startup.Start(f.exeDir.path(), QString()));
        Form1 *form1 = f.startup.form1();
        RecordingEditorWindows windows;
        windows.live = {11, 12, 21};
        // Swapped in after Start, so that closing talks to this recorder, which notes the calls in
        // order, instead of to real windows.
        form1->editorWindows = &windows;
        auto add = [](uC_FileHead &files, const QString &key, quintptr window) {
            auto entry = files.Add(key);
            QVERIFY(entry);
            entry->Key = key;
            entry->hWnd = window;
        };
        add(f.ctx.SourceFiles, QStringLiteral("_ca.c"), 11);
        // A handle of 0 means that no editor window is held for the file, so it must not show up
        // in the calls.
        add(f.ctx.SourceFiles, QStringLiteral("_cnone.c"), 0);
        add(f.ctx.SourceFiles, QStringLiteral("_cb.c"), 12);
        add(f.ctx.OtherFiles, QStringLiteral("_oreadme.txt"), 21);

        form1->close();
        // The second close finds nothing left to do; a repeated "give" or "close" would lengthen
        // the list below.
        form1->close();

        // The other files come first, then the source files in the order they were added. Each
        // window is given back and closed before the next is touched: 21, then 11, then 12.
        QCOMPARE(windows.calls,
                 QStringList({QStringLiteral("give 21"), QStringLiteral("close 21"),
                              QStringLiteral("give 11"), QStringLiteral("close 11"),
                              QStringLiteral("give 12"), QStringLiteral("close 12")}));
    }
};

// TestStartup is declared with Q_OBJECT in this .cpp file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
