/*
 * Checks how the file lists of a project are read, sorted into source and other files, and written
 * back. Setup writes a language file and a project file and points an AppContext at them; Load
 * passes the paths from ReadListedFiles to a ProjectFileAdder, which fills ctx.SourceFiles and
 * ctx.OtherFiles; Save turns those two lists into INI sections again. The tests that call Setup
 * share the same two paths under root, so each Setup replaces the project file of the one before,
 * and a second AppContext stands for reopening the project.
 */
#include "TestFiles.h"
#include "app/AppContext.h"
#include "platform/MessageBoxService.h"
#include "project/ProjectFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened gives the same empty result as a file without content.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Names(const uC_FileHead &files)
{
    QStringList names;
    for (const auto &slot : files)
        names.append(slot.entry->FileName);
    return names;
}

} // namespace

class tst_ProjectFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString root;

    // A context for the project root/space/prj/prj.qpj in the language "c,h".
    void Setup(AppContext &ctx, const QByteArray &project, const QByteArray &sourceList = "c,h")
    {
        // The language file is written anew each time, because its SOURCE list decides which
        // extensions count as source.
        WriteFile(root + "/exe/c.qln", "[MAIN]\nLANG=C\nSOURCE=" + sourceList + "\n");
        ctx.ExeDir = root + "/exe";
        ctx.LangFile = root + "/exe/c.qln";
        // Relative entries are resolved against this folder: ./sub/util.c becomes
        // root/space/prj/sub/util.c.
        ctx.ProjectDir = root + "/space/prj";
        ctx.ProjectFile = root + "/space/prj/prj.qpj";
        WriteFile(ctx.ProjectFile, project);
    }

    // What opening the project does with the lists: read SOURCE, then OTHER.
    QStringList Load(AppContext &ctx)
    {
        // Collects two kinds of message: what is wrong with a list itself, such as a bad N, and
        // why the adder refused a path. An empty result means that the project loaded without any
        // complaint.
        QStringList notes;
        ProjectFileAdder adder(ctx);
        for (const ListedFiles &listed : ReadListedFiles(ctx, {QStringLiteral("SOURCE"), QStringLiteral("OTHER")})) {
            notes += listed.notes;
            // Add is given the path but not the section it came from, so the name alone decides
            // which list the file joins.
            for (const QString &path : listed.paths)
                if (const auto added = adder.Add(path); !added.entry)
                    notes.append(added.refusal);
        }
        return notes;
    }

    void Save(AppContext &ctx)
    {
        // Both sections go into one call, so a save that fails gives one warning, which
        // failedSaveWarns counts.
        ctx.ini.ReplaceIniSections({ListSection(QStringLiteral("SOURCE"), ctx.SourceFiles, ctx.ProjectDir),
                                    ListSection(QStringLiteral("OTHER"), ctx.OtherFiles, ctx.ProjectDir)},
                                   ctx.ProjectFile);
    }

private Q_SLOTS:
    void initTestCase() { root = QDir(dir.path()).canonicalPath(); }

    void classification_data()
    {
        // The kind is "c" for source and "o" for other. What follows the last dot, in lower case,
        // is looked up in the list; a name with nothing there counts as source even when the list
        // is empty.
        QTest::addColumn<QString>("sourceList");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("listed") << "c,h" << "hello.c" << "c";
        QTest::newRow("upper case name") << "c,h" << "HELLO.H" << "c";
        QTest::newRow("upper case list") << "C,H" << "x.c" << "c";
        QTest::newRow("not listed") << "c,h" << "readme.txt" << "o";
        QTest::newRow("no extension") << "c,h" << "Makefile" << "c";
        QTest::newRow("ends in a dot") << "c,h" << "name." << "c";
        QTest::newRow("last dot counts") << "c,h" << "x.c.txt" << "o";
        // The list is split at the comma without trimming, so "c, h" holds "c" and " h". The
        // extension "h" of x.h matches neither, while " h" in the next row does.
        QTest::newRow("blank after comma") << "c, h" << "x.h" << "o";
        QTest::newRow("blank belongs to the entry") << "c, h" << "x. h" << "c";
        QTest::newRow("empty list") << "" << "x.c" << "o";
        QTest::newRow("empty list, no extension") << "" << "Makefile" << "c";
    }

    void classification()
    {
        QFETCH(QString, sourceList);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        // The list is put in lower case here, before Kind sees it; Kind itself has to deal with
        // the case of the name, as in HELLO.H.
        const auto list = PathUtil::SplitToCollection(sourceList.toLower(), QStringLiteral(","));
        QCOMPARE(ProjectFileAdder::Kind(name, list), kind);
    }

    void loadReadsBothListsAndClassifiesAnew()
    {
        AppContext ctx;
        Setup(ctx, "[MAIN]\nLANGFILE=c.qln\n"
                   "[SOURCE]\nN=4\n1=./hello.c\n2=.\\sub\\util.c\n3=../lib/x.c\n4=readme.txt\n"
                   "[OTHER]\nN=2\n1=./doc/a.txt\n2=/abs/where/main.h\n");
        const QByteArray before = ReadFile(ctx.ProjectFile);
        QVERIFY(Load(ctx).isEmpty());
        // readme.txt has left the source list and main.h has joined it from OTHER. It stands last
        // because SOURCE is read first.
        QCOMPARE(Names(ctx.SourceFiles), (QStringList{"hello.c", "util.c", "x.c", "main.h"}));
        QCOMPARE(Names(ctx.OtherFiles), (QStringList{"readme.txt", "a.txt"}));
        QCOMPARE(ctx.SourceCount, qint16(4));
        QCOMPARE(ctx.OtherCount, qint16(2));
        QCOMPARE(ctx.SourceFiles.Item(2)->FullPath, root + "/space/prj/sub/util.c");
        QCOMPARE(ctx.SourceFiles.Item(3)->FullPath, root + "/space/lib/x.c");
        QCOMPARE(ctx.SourceFiles.Item(4)->FullPath, QStringLiteral("/abs/where/main.h"));
        // A key is an underscore, the kind and the file name, so it also tells which list the
        // entry is in.
        QCOMPARE(ctx.SourceFiles.Item(1)->Key, QStringLiteral("_chello.c"));
        QCOMPARE(ctx.OtherFiles.Item(1)->Key, QStringLiteral("_oreadme.txt"));
        QCOMPARE(ReadFile(ctx.ProjectFile), before); // loading writes nothing
    }

    void badCountsAndEntries_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("note"); // empty: no note
        const QByteArray three = "1=a.c\n2=b.c\n3=c.c\n";
        QTest::newRow("N absent, no entries") << QByteArray() << QStringList() << QString();
        // Without a usable N the entries present are still loaded and a note quotes the value
        // found, here an empty one. Only when there are no entries either is nothing said.
        QTest::newRow("N absent") << three << QStringList{"a.c", "b.c", "c.c"} << QStringLiteral("N「」");
        QTest::newRow("N not a number") << "N=abc\n" + three << QStringList{"a.c", "b.c", "c.c"}
                                        << QStringLiteral("N「abc」が正しい個数ではない");
        // The digits in front are taken as the count: 2abc reads as 2, so the third entry is left
        // out and no note is given.
        QTest::newRow("N with a leading number") << "N=2abc\n" + three << QStringList{"a.c", "b.c"} << QString();
        // The quoted value is cut after 16 characters, so a long one cannot fill the note.
        QTest::newRow("N quoted no further than needed")
            << "N=x; touch ../../pwned; #\n" + three << QStringList{"a.c", "b.c", "c.c"}
            << QStringLiteral("N「x; touch ../../p…」が");
        QTest::newRow("N negative") << "N=-2\n" + three << QStringList{"a.c", "b.c", "c.c"}
                                    << QStringLiteral("N「-2」");
        // The counts are kept in a qint16, whose largest value is 32767, so 70000 cannot be taken
        // over.
        QTest::newRow("N beyond 16 bits") << "N=70000\n" + three << QStringList{"a.c", "b.c", "c.c"}
                                          << QStringLiteral("N「70000」が大きすぎる");
        // The count is held at 32767. Three entries exist, so 32764 are empty; the note names the
        // first ten and gives the other 32754 as a number.
        QTest::newRow("N beyond 16 bits, with gaps") << "N=70000\n" + three << QStringList{"a.c", "b.c", "c.c"}
                                                     << QStringLiteral("番 ほか 32754 個が空");
        // Entries numbered above N are ignored without a note.
        QTest::newRow("N smaller than the list") << "N=2\n" + three << QStringList{"a.c", "b.c"} << QString();
        QTest::newRow("missing entry") << QByteArray("N=3\n1=a.c\n3=c.c\n") << QStringList{"a.c", "c.c"}
                                       << QStringLiteral("[SOURCE] の 2 番が空");
        QTest::newRow("empty entry") << QByteArray("N=2\n1=\n2=b.c\n") << QStringList{"b.c"}
                                     << QStringLiteral("[SOURCE] の 1 番が空");
        // Of 30 announced entries 29 are empty; ten are named and 19 counted. Loading goes on past
        // the gaps.
        QTest::newRow("many missing entries") << QByteArray("N=30\n1=a.c\n") << QStringList{"a.c"}
                                              << QStringLiteral("の 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 番 ほか 19 個が空");
        // ./sub/../a.c comes down to the same path as a.c once cleaned, though there is no folder
        // sub.
        QTest::newRow("listed twice") << QByteArray("N=2\n1=a.c\n2=./sub/../a.c\n") << QStringList{"a.c"}
                                      << QStringLiteral("既にプロジェクトに登録されています");
    }

    void badCountsAndEntries()
    {
        QFETCH(QByteArray, source);
        QFETCH(QStringList, names);
        QFETCH(QString, note);
        AppContext ctx;
        Setup(ctx, "[MAIN]\n[SOURCE]\n" + source);
        const QStringList notes = Load(ctx);
        QCOMPARE(Names(ctx.SourceFiles), names);
        QCOMPARE(ctx.SourceCount, qint16(names.size()));
        // An empty note column demands that there are no notes at all; any other text has to
        // appear somewhere in them.
        if (note.isEmpty())
            QCOMPARE(notes, QStringList());
        else
            QVERIFY2(notes.join(u'\n').contains(note), qPrintable(notes.join(u'\n')));
    }

    // A second file of the same name gets "|2" behind the key, whatever the name holds.
    void sameNameKeysTakeNameAsIs()
    {
        AppContext ctx;
        Setup(ctx, "[MAIN]\n");
        ProjectFileAdder adder(ctx);
        QStringList keys;
        // None of these folders exists: Add works on the path and does not need the file to be
        // there.
        for (const char *folder : {"/a/", "/b/", "/c/"})
            keys.append(adder.Add(root + folder + "50%1 off.c").entry->Key);
        // The "%1" in the name would be replaced if the key were put together by filling in
        // QString::arg placeholders one after another.
        QCOMPARE(keys, (QStringList{"_c50%1 off.c", "_c50%1 off.c|2", "_c50%1 off.c|3"}));
    }

    void cp932ProjectFile()
    {
        AppContext ctx;
        // "表示.c" in CP932; the second byte of 表 is 0x5C, a backslash in ASCII.
        Setup(ctx, "[MAIN]\n[SOURCE]\nN=1\n1=./\x95\x5c\x8e\xa6.c\n");
        QVERIFY(Load(ctx).isEmpty());
        // The name comes out whole only if the bytes are decoded before folder separators are
        // looked for; otherwise the 0x5C inside 表 would split it.
        QCOMPARE(Names(ctx.SourceFiles), QStringList{QStringLiteral("表示.c")});
        QCOMPARE(ctx.SourceFiles.Item(1)->FullPath, root + QStringLiteral("/space/prj/表示.c"));
    }

    void sameFileRefusedSameNameKept()
    {
        AppContext ctx;
        Setup(ctx, "[MAIN]\n");
        ProjectFileAdder adder(ctx);
        // Two different files may share a name. The path tells them apart, and the key of the
        // second is changed so that it stays unique.
        const auto first = adder.Add(root + "/space/prj/util.c");
        const auto second = adder.Add(root + "/space/prj/lib/util.c");
        QVERIFY(first.entry && second.entry);
        QCOMPARE(first.entry->Key, QStringLiteral("_cutil.c"));
        QVERIFY(second.entry->Key.startsWith(QStringLiteral("_c")));
        QVERIFY(second.entry->Key != first.entry->Key);
        QCOMPARE(second.entry->FileName, QStringLiteral("util.c"));
        // OpenKey follows the entry added last.
        QCOMPARE(ctx.OpenKey, second.entry->Key);

        // A later adder (a new add from the menu) still knows what is listed.
        ProjectFileAdder later(ctx);
        // lib/./util.c is the same file as lib/util.c once the path is cleaned.
        const auto again = later.Add(root + "/space/prj/lib/./util.c");
        QVERIFY(!again.entry);
        QVERIFY(again.refusal.contains(QStringLiteral("既にプロジェクトに登録されています")));
        QCOMPARE(ctx.SourceCount, qint16(2));
        QCOMPARE(ctx.SourceFiles.Count(), 2);

        // A path that ends in a slash has no file name, and a line break could not be held by a
        // one-line INI entry. Both are refused with a reason and leave the lists as they were.
        for (const char *bad : {"/space/prj/", "/space/prj/a\nb.c"}) {
            const auto refused = later.Add(root + bad);
            QVERIFY(!refused.entry);
            QVERIFY(!refused.refusal.isEmpty());
        }
        QCOMPARE(ctx.SourceFiles.Count(), 2);
    }

    // Every save rewrites SOURCE then OTHER as the last sections and touches
    // nothing else; what was listed comes back from the saved file.
    void saveIsGoldenAndLosesNothing()
    {
        AppContext ctx;
        Setup(ctx, ReadFile(QStringLiteral(QUANDELORY_TEST_DATA "/save_before.qpj")));
        QVERIFY(Load(ctx).isEmpty());
        ProjectFileAdder adder(ctx);
        QVERIFY(adder.Add(root + "/space/prj/lib/util.c").entry); // the second util.c
        QVERIFY(adder.Add(root + "/space/prj/notes.txt").entry);
        Save(ctx);
        // The whole file is compared byte by byte, so a changed comment, blank line or line end
        // outside the two lists would show as well.
        QCOMPARE(ReadFile(ctx.ProjectFile), ReadFile(QStringLiteral(QUANDELORY_TEST_DATA "/save_after.qpj")));

        AppContext reopened;
        // The saved bytes are read before Setup writes them back to the same path, so the second
        // context starts from exactly what was saved.
        Setup(reopened, ReadFile(ctx.ProjectFile));
        QVERIFY(Load(reopened).isEmpty());
        auto samePaths = [](const uC_FileHead &saved, const uC_FileHead &loaded) {
            QStringList a, b;
            for (const auto &slot : saved)
                a.append(slot.entry->FullPath);
            for (const auto &slot : loaded)
                b.append(slot.entry->FullPath);
            return a == b;
        };
        QVERIFY(samePaths(ctx.SourceFiles, reopened.SourceFiles));
        QVERIFY(samePaths(ctx.OtherFiles, reopened.OtherFiles));
    }

    // A file's name and path come back from a save byte for byte: long paths are
    // not cut, blanks and quotes at the edges stay, a backslash is a character.
    void namesSurviveSaveAndReopen_data()
    {
        QTest::addColumn<QString>("relative");
        const QString folder = QStringLiteral("日本語のフォルダー名ですよね"); // 42 bytes
        // The folder names alone take 6 times 42 bytes, and with the slashes the entry passes 255
        // bytes, the length at which GetIniString cuts a value.
        QTest::newRow("262-byte entry") << QStringList(6, folder).join(u'/') + QStringLiteral("/長い.c");
        QTest::newRow("trailing blank") << QStringLiteral("notes.txt ");
        QTest::newRow("leading blank") << QStringLiteral(" lead.c");
        QTest::newRow("backslash") << QStringLiteral("a\\b.c");
        QTest::newRow("backslash in a folder") << QStringLiteral("x\\y/z.txt");
        QTest::newRow("quoted name") << QStringLiteral("\"q\".c");
    }

    void namesSurviveSaveAndReopen()
    {
        QFETCH(QString, relative);
        AppContext ctx;
        Setup(ctx, "[MAIN]\r\n");
        const QString full = root + "/space/prj/" + relative;
        // The adder is a temporary; what it added stays in the lists of ctx.
        const auto added = ProjectFileAdder(ctx).Add(full);
        QVERIFY(added.entry);
        const QString name = added.entry->FileName;
        QCOMPARE(name, relative.section(u'/', -1));
        Save(ctx);
        for (int round = 0; round < 2; ++round) {
            AppContext reopened;
            Setup(reopened, ReadFile(ctx.ProjectFile));
            QVERIFY(Load(reopened).isEmpty());
            // Names with .c land among the source files and the others do not, so the list that
            // got the single file is chosen by the count.
            const uC_FileHead &files = reopened.SourceCount == 1 ? reopened.SourceFiles : reopened.OtherFiles;
            QCOMPARE(files.Count(), 1);
            QCOMPARE(files.Item(1)->FullPath, full);
            QCOMPARE(files.Item(1)->FileName, name);
            Save(reopened); // the second round reads what the reopened project saved
        }
    }

    // In a file written by the Windows program a backslash separates folders;
    // an entry in this program's form decides for the hand-written ones.
    void backslashDecidedByTheFile_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("paths"); // relative to the project folder
        QTest::newRow("Windows file") << QByteArray("N=2\n1=.\\sub\\a.c\n2=sub\\b.c\n")
                                      << QStringList{"sub/a.c", "sub/b.c"};
        // The first entry starts with ./ and keeps its backslash as a character, and c\d.c follows
        // it.
        QTest::newRow("file of this program") << QByteArray("N=2\n1=./a\\b.c\n2=c\\d.c\n")
                                              << QStringList{"a\\b.c", "c\\d.c"};
        // An entry with a start of its own goes by that start, even when another entry in the file
        // has the other form.
        QTest::newRow("each entry by its form") << QByteArray("N=2\n1=./a\\b.c\n2=..\\lib\\x.c\n")
                                                << QStringList{"a\\b.c", "../lib/x.c"};
    }

    void backslashDecidedByTheFile()
    {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, paths);
        AppContext ctx;
        Setup(ctx, "[SOURCE]\n" + list);
        QVERIFY(Load(ctx).isEmpty());
        QStringList loaded;
        for (const auto &slot : ctx.SourceFiles)
            loaded.append(slot.entry->FullPath);
        QStringList expected;
        // Cleaning resolves the "..": root/space/prj/../lib/x.c becomes root/space/lib/x.c, the
        // form in which loaded paths are held.
        for (const QString &path : paths)
            expected.append(QDir::cleanPath(root + "/space/prj/" + path));
        QCOMPARE(loaded, expected);
    }

    void saveOfEmptyListsKeepsOnlyCounts()
    {
        AppContext ctx;
        Setup(ctx, "[MAIN]\r\nPROJECT-NAME=x\r\n");
        ProjectFileAdder adder(ctx);
        QVERIFY(adder.Add(root + "/space/prj/hello.c").entry);
        Save(ctx);
        // An empty list still gets its section, with N=0 and no numbered lines.
        QCOMPARE(ReadFile(ctx.ProjectFile),
                 QByteArray("[MAIN]\r\nPROJECT-NAME=x\r\n[SOURCE]\r\nN=1\r\n1=./hello.c\r\n[OTHER]\r\nN=0\r\n"));
    }

    // The shipped demo: its files exist and load where the C language puts them.
    void demoProjectLoadsCleanly()
    {
        AppContext ctx;
        // Setup is not used, because it would write files; loading only reads the demo where it
        // lies.
        ctx.LangFile = QStringLiteral(QUANDELORY_SOURCE_DIR "/data/c.qln");
        ctx.ProjectDir = QDir(QStringLiteral(QUANDELORY_SOURCE_DIR "/examples/hello")).canonicalPath();
        ctx.ProjectFile = ctx.ProjectDir + QStringLiteral("/hello.qpj");
        QVERIFY(Load(ctx).isEmpty());
        QCOMPARE(Names(ctx.SourceFiles), (QStringList{"hello.c", "greet.h", "Makefile"}));
        QCOMPARE(Names(ctx.OtherFiles), QStringList{"README.txt"});
        for (const uC_FileHead *files : {&ctx.SourceFiles, &ctx.OtherFiles})
            for (const auto &slot : *files)
                QVERIFY2(QFileInfo(slot.entry->FullPath).isFile(), qPrintable(slot.entry->FullPath));
    }

    void failedSaveWarns()
    {
        AppContext ctx;
        ScriptedMessageBoxes boxes;
        ctx.SetServices(&boxes);
        Setup(ctx, "[MAIN]\n");
        // Changed only after Setup has written the real project file, so the save alone meets the
        // folder.
        ctx.ProjectFile = root + "/space/prj"; // a folder is never replaced
        Save(ctx);
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.first().text.contains(QStringLiteral("への書き込みに失敗しました")));
    }
};

// No window is opened here, so an application object without a GUI is enough and no display is
// needed.
QTEST_GUILESS_MAIN(tst_ProjectFiles)
#include "tst_ProjectFiles.moc"
