/*
 * Checks how the $ macros of a tool's command become file names and folders, in three forms: one
 * text, a list of separate words, and a text where only the folder and project macros count. The
 * table tests share a context filled once before them, and the word tests build their own from
 * awkward file names. Text and words must tell the same story, since one is shown and the other is
 * run.
 */
#include "app/AppContext.h"
#include "lang/Macros.h"

#include <QTest>

namespace {

// Appends one entry. The order of the calls matters, because a macro's digit picks a file by its
// position in the list.
void AddFile(uC_FileHead &files, const QString &key, const QString &name, const QString &path)
{
    auto entry = files.Add(key);
    entry->Key = key;
    entry->FileName = name;
    entry->FullPath = path;
}

} // namespace

class tst_Macros : public QObject
{
    Q_OBJECT
    AppContext ctx;

private Q_SLOTS:
    // Qt Test runs this once before the other functions; the expected texts in the tables follow
    // from these paths.
    void initTestCase()
    {
        ctx.ExeDir = QStringLiteral("/tool");
        ctx.ProjectDir = QStringLiteral("/p");
        ctx.ProjectFile = QStringLiteral("/p/p.qpj");
        AddFile(ctx.SourceFiles, QStringLiteral("_ca.c"), QStringLiteral("a.c"), QStringLiteral("/p/a.c"));
        AddFile(ctx.SourceFiles, QStringLiteral("_cb.c"), QStringLiteral("b.c"), QStringLiteral("/p/b.c"));
        AddFile(ctx.OtherFiles, QStringLiteral("_ox.h"), QStringLiteral("x.h"), QStringLiteral("/p/inc/x.h"));
        // Inserted text is never scanned again.
        AddFile(ctx.OtherFiles, QStringLiteral("_o$pP.txt"), QStringLiteral("$pP.txt"),
                QStringLiteral("/p/$pP.txt"));
        // The counts are fields apart from the lists, so they have to be kept in step with the
        // AddFile calls above.
        ctx.SourceCount = 2;
        ctx.OtherCount = 2;
    }

    // Digits count from 1 and 0 means the whole list. Lower-case c and o give names, capitals give
    // full paths, and f gives source names without their extension. Text written after a list
    // joins only its last name, so $f0.obj becomes a b.obj.
    void expandMacros_data()
    {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QString>("expected");
        // Two characters belong to a macro, even when they make no sense: in $x12 the x and the 1
        // are used up and $2 remains, and in $c -o the blank goes as the digit. An index beyond
        // the list gives nothing, so cc $c9 $o3 $C5 keeps just its three blanks. A doubled $ gives
        // one $, and what follows it is plain text.
        const QList<std::pair<const char *, const char *>> rows = {
            {"cc $c0", "cc a.c b.c"},
            {"cc $c1", "cc a.c"},
            {"cc $C2", "cc /p/b.c"},
            {"cc $c", "cc a.c b.c"},
            {"cc $c -o out", "cc a.c b.c-o out"},
            {"cc $c0 -o out", "cc a.c b.c -o out"},
            {"link $f0.obj", "link a b.obj"},
            {"link $f2.o", "link b.o"},
            {"ed $O1", "ed /p/inc/x.h"},
            {"ls $o0", "ls x.h $pP.txt"},
            {"ls $O0", "ls /p/inc/x.h /p/$pP.txt"},
            {"$pA/bin/cc $c0", "/tool/bin/cc a.c b.c"},
            {"cd $pp", "cd /p"},
            {"cd $p", "cd /p"},
            {"cd $p x", "cd $x"},
            {"make -f $PF", "make -f /p/p.qpj"},
            {"make -f $pf", "make -f /p/p.qpj"},
            {"echo $$c1", "echo $c1"},
            {"echo 5$$", "echo 5$"},
            {"echo $x12", "echo $2"},
            {"echo $pX", "echo $"},
            {"echo $", "echo $"},
            {"echo $F1", "echo $"},
            {"cc $c9 $o3 $C5", "cc   "},
            {"no macros at all", "no macros at all"},
            {"", ""},
        };
        for (const auto &[cmd, expected] : rows)
            QTest::newRow(cmd) << QString::fromUtf8(cmd) << QString::fromUtf8(expected);
    }

    void expandMacros()
    {
        QFETCH(QString, cmd);
        QFETCH(QString, expected);
        QCOMPARE(ExpandMacros(ctx, cmd), expected);
    }

    void emptyListsExpandToNothing()
    {
        AppContext empty;
        // The macros vanish but the blanks around them stay, which leaves three before the dot.
        QCOMPARE(ExpandMacros(empty, QStringLiteral("cc $c0 $f0 $O0.")), QStringLiteral("cc   ."));
    }

    // Names that would be options, extra words or quote marks stay one word each.
    void fileNamesStayWholeWords_data()
    {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QStringList>("words");
        // Left as it is, python3 would take this name for its -c option and run the rest as code.
        // The expansion puts ./ in front, which makes it a path again.
        const QString code = QStringLiteral("-c__import__('os').system('touch'+chr(32)+'X')#");
        QTest::newRow("a name beginning with a hyphen") << "python3 $c1" << QStringList{"python3", "./" + code + ".py"};
        QTest::newRow("every file its own word")
            << "cc $c0" << QStringList{"cc", "./" + code + ".py", "a b.c", "q\"uote.c", "d.c"};
        QTest::newRow("full paths with blanks") << "cc $C2 $C4" << QStringList{"cc", "/my p/a b.c", "/my p/d.c"};
        // A quote mark inside an inserted name is an ordinary character, so it cannot swallow the
        // blank before the next word.
        QTest::newRow("a quote in a name joins nothing") << "cc $c3 $c4" << QStringList{"cc", "q\"uote.c", "d.c"};
        QTest::newRow("written text joined to a list")
            << "link $f0.obj" << QStringList{"link", "./" + code, "a b", "q\"uote", "d.obj"};
        QTest::newRow("a name inside a written word") << "cc -o$f2.o x" << QStringList{"cc", "-oa b.o", "x"};
        // Quote marks written in the command do group, even around several macros, unlike those
        // that come in with a name.
        QTest::newRow("a quoted list is one word") << "echo \"$c2 $c4\"" << QStringList{"echo", "a b.c d.c"};
        QTest::newRow("written quotes still group") << "cc \"x y\" $c2" << QStringList{"cc", "x y", "a b.c"};
        // Inside the written quotes \" stands for a quote mark and $$ for $, so the shell receives
        // "$@" and the file name arrives as an argument of its own.
        QTest::newRow("files behind a shell script")
            << "sh -c \"gcc -o app \\\"$$@\\\" && ./app\" sh $c2"
            << QStringList{"sh", "-c", "gcc -o app \"$@\" && ./app", "sh", "a b.c"};
        QTest::newRow("folders with blanks") << "$pA/cc $pP" << QStringList{"/my tools/cc", "/my p"};
        // The blank after $c is used up as its digit, so -o sticks to the last name, as it does in
        // the text form.
        QTest::newRow("no index eats the blank") << "cc $c -o" << QStringList{"cc", "./" + code + ".py", "a b.c", "q\"uote.c", "d.c-o"};
    }

    void fileNamesStayWholeWords()
    {
        QFETCH(QString, cmd);
        QFETCH(QStringList, words);
        AppContext hostile;
        hostile.ExeDir = QStringLiteral("/my tools");
        hostile.ProjectDir = QStringLiteral("/my p");
        // The order gives the digits used in the rows: 1 is the name with the hyphen, 2 the one
        // with a blank, 3 the one with a quote mark, 4 the plain one.
        for (const QString name : {QStringLiteral("-c__import__('os').system('touch'+chr(32)+'X')#.py"),
                                   QStringLiteral("a b.c"), QStringLiteral("q\"uote.c"), QStringLiteral("d.c")})
            AddFile(hostile.SourceFiles, "_c" + name, name, "/my p/" + name);
        QCOMPARE(ExpandCommandWords(hostile, cmd), words);
        // What is printed is what runs.
        QCOMPARE(ExpandMacros(hostile, cmd).contains(u"./-c__"), words.join(u' ').contains(u"./-c__"));
    }

    void emptyListsGiveNoWords()
    {
        AppContext empty;
        // An empty list leaves no word behind, where an empty argument would reach the program. An
        // empty pair of quotes written in the command does stay as an empty word.
        QCOMPARE(ExpandCommandWords(empty, QStringLiteral("cc $c0 -o out $f0")), (QStringList{"cc", "-o", "out"}));
        QCOMPARE(ExpandCommandWords(empty, QStringLiteral("cc \"\" $c0")), (QStringList{"cc", ""}));
    }

    void expandPathMacros_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Here the file macros are unknown, so $c1 shrinks to a lone $. A doubled $ is no escape
        // either: in $$pA the second $ and the p are used up as the macro's two characters, and $A
        // remains.
        const QList<std::pair<const char *, const char *>> rows = {
            {"$pP/x $c1 y", "/p/x $ y"},
            {"$$pA", "$A"},
            {"$pA/tools/cc $c", "/tool/tools/cc $"},
            {"$Pf", "/p/p.qpj"},
            {"cd $p", "cd /p"},
            {"$pQ", "$"},
            {"$", "$"},
            {"gcc", "gcc"},
        };
        for (const auto &[text, expected] : rows)
            QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(expected);
    }

    void expandPathMacros()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ExpandPathMacros(ctx, text), expected);
    }
};

QTEST_GUILESS_MAIN(tst_Macros)
#include "tst_Macros.moc"
