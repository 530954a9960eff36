/*
 * Checks the path, quote, number and list helpers of PathUtil with tables of inputs and expected
 * results. Most helpers are tested on text alone, so their paths need not exist; searchFile is the
 * exception and builds a folder tree in a temporary directory, then changes the current folder and
 * PATH while it runs. Several rows fix where a backslash separates folders and where it is an
 * ordinary character of a Linux file name, a choice that differs from helper to helper.
 */
#include "util/PathUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PathUtil;

class tst_PathUtil : public QObject
{
    Q_OBJECT

private slots:
    void separators_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("removed");

        QTest::newRow("folder") << "/space" << "/space/" << "/space";
        QTest::newRow("with separator") << "/space/" << "/space/" << "/space";
        // Both helpers look at the end of the text only: adding does nothing when a separator is
        // there, and removing takes one, so /space// becomes /space/.
        QTest::newRow("two separators, one removed") << "/space//" << "/space//" << "/space/";
        // Adding to an empty path gives the root, so a caller that means the current folder must
        // test for empty first.
        QTest::newRow("empty") << "" << "/" << "";
    }

    void separators()
    {
        QFETCH(QString, path);
        QFETCH(QString, added);
        QFETCH(QString, removed);
        QCOMPARE(AddBackslash(path), added);
        QCOMPARE(RemoveBackslash(path), removed);
    }

    void stripQuotes_data()
    {
        QTest::addColumn<QString>("text");
        // Mode 0 removes at most one quote from each end; mode 1 removes nothing and adds the
        // missing partner when just one end has a quote.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");

        QTest::newRow("quoted path") << "\"/my work/a.c\"" << 0 << "/my work/a.c";
        QTest::newRow("opening quote only") << "\"/space/a.c" << 0 << "/space/a.c";
        QTest::newRow("closing quote only") << "/space/a.c\"" << 0 << "/space/a.c";
        QTest::newRow("quotes inside stay") << "a\"b\"c" << 0 << "a\"b\"c";
        // The same character is both first and last here and must be taken off once, without
        // reaching past the end of the text.
        QTest::newRow("one quote") << "\"" << 0 << "";
        QTest::newRow("two quotes") << "\"\"" << 0 << "";
        QTest::newRow("only one pair removed") << "\"\"a\"\"" << 0 << "\"a\"";
        QTest::newRow("balance: closing added") << "\"abc" << 1 << "\"abc\"";
        QTest::newRow("balance: opening added") << "abc\"" << 1 << "\"abc\"";
        QTest::newRow("balance: balanced stays") << "\"abc\"" << 1 << "\"abc\"";
        QTest::newRow("balance: bare stays") << "abc" << 1 << "abc";
    }

    void stripQuotes()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QCOMPARE(StripQuotes(text, mode), expected);
    }

    void splitPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");

        QTest::newRow("plain") << "/space/hello.qpj" << "/space" << "hello.qpj";
        QTest::newRow("quoted") << "\"/my work/hello.qpj\"" << "/my work" << "hello.qpj";
        // The root keeps its slash as the folder; cutting it as in the other rows would give an
        // empty folder, which stands for a bare name.
        QTest::newRow("in the root") << "/hello.qpj" << "/" << "hello.qpj";
        QTest::newRow("bare name") << "hello.qpj" << "" << "hello.qpj";
        QTest::newRow("quoted bare name") << "\"hello.qpj\"" << "" << "hello.qpj";
        // A path that ends in a separator has an empty name, so joining the two parts gives back
        // the folder path.
        QTest::newRow("trailing separator") << "/space/" << "/space" << "";
        // On Linux a backslash is a character of a name.
        QTest::newRow("backslash in the name") << "/space/a\\b.c" << "/space" << "a\\b.c";
        // Only the slash splits: src\sub is one folder name, not two.
        QTest::newRow("backslash in the folder") << "src\\sub/a.c" << "src\\sub" << "a.c";
    }

    void splitPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QCOMPARE(SplitPath(path), (QStringList{folder, name}));
    }

    void extensions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("withoutExtension");

        QTest::newRow("letters as they stand") << "hello.TXT" << "TXT" << "hello";
        QTest::newRow("no dot") << "hello" << "" << "hello";
        QTest::newRow("last dot") << "archive.tar.gz" << "gz" << "archive.tar";
        QTest::newRow("ends in a dot") << "name." << "" << "name";
        // The last dot of the whole text counts, even in a folder name, so /tools.d/make yields
        // d/make. Callers that want the extension of a file name have to split the path first.
        QTest::newRow("dot in the folder") << "/tools.d/make" << "d/make" << "/tools";
        QTest::newRow("quoted") << "\"main.c\"" << "c" << "main";
        // Quotes come off only when there is a dot to cut at; without one the text is returned as
        // it came.
        QTest::newRow("quoted without dot keeps quotes") << "\"main\"" << "" << "\"main\"";
    }

    void extensions()
    {
        QFETCH(QString, text);
        QFETCH(QString, extension);
        QFETCH(QString, withoutExtension);
        QCOMPARE(GetExtension(text), extension);
        QCOMPARE(RemoveExtension(text), withoutExtension);
    }

    void canonicalizePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("backslashInName"); // the same when empty

        QTest::newRow("single dot") << "/space/./hello.c" << "/space/hello.c" << QString();
        QTest::newRow("two dots") << "/space/sub/../hello.c" << "/space/hello.c" << QString();
        QTest::newRow("trailing separator stays") << "/space/" << "/space/" << QString();
        QTest::newRow("nothing to do") << "/space/hello.c" << "/space/hello.c" << QString();
        QTest::newRow("above the root") << "/../a.c" << "/a.c" << QString();
        QTest::newRow("root") << "/" << "/" << QString();
        QTest::newRow("relative climbs") << "../lib/./a.c" << "../lib/a.c" << QString();
        // a cancels the first .. and the second has nothing left to cancel, so it stays: a/../../b
        // becomes ../b. In an absolute path such a surplus .. is dropped at the root instead.
        QTest::newRow("relative climbs after its start") << "a/../../b" << "../b" << QString();
        QTest::newRow("doubled separators") << "/space//sub/" << "/space/sub/" << QString();
        QTest::newRow("Windows separators") << "C:\\proj\\.\\sub\\..\\hello.c" << "C:/proj/hello.c"
                                            << "C:\\proj\\.\\sub\\..\\hello.c";
        // With backslashes as separators the leading dot segment goes and src/a.c is left. With
        // Backslash::InName the whole text is one name, so there is no dot segment to remove.
        QTest::newRow("Windows relative") << ".\\src\\a.c" << "src/a.c" << ".\\src\\a.c";
        // Both modes drop the /./ between slashes; they differ only in whether a\b.c is then two
        // segments or one name.
        QTest::newRow("backslash in a name") << "/space/./a\\b.c" << "/space/a/b.c" << "/space/a\\b.c";
        QTest::newRow("trailing backslash") << "/space/a\\" << "/space/a/" << "/space/a\\";
        // Resolving a/.. leaves no segment at all, and the input is returned rather than an empty
        // path, which could be taken for no path.
        QTest::newRow("resolves to nothing: unchanged") << "a/.." << "a/.." << QString();
        QTest::newRow("empty") << "" << "" << QString();
    }

    void canonicalizePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QFETCH(QString, backslashInName);
        QCOMPARE(CanonicalizePath(path), expected);
        // The default mode turns backslashes into slashes; InName must leave them alone while
        // still resolving the segments between slashes.
        QCOMPARE(CanonicalizePath(path, Backslash::InName), backslashInName.isEmpty() ? expected : backslashInName);
    }

    void makeRelativePath_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");

        QTest::newRow("inside") << "/space/hello.c" << "/space" << "./hello.c";
        QTest::newRow("below") << "/space/sub/a.c" << "/space" << "./sub/a.c";
        QTest::newRow("sibling") << "/lib/b.c" << "/space" << "../lib/b.c";
        // The common folder is /a. The two folders x and y below it each cost one .., and the rest
        // of the target, b/c.c, follows: ../../b/c.c.
        QTest::newRow("two levels up") << "/a/b/c.c" << "/a/x/y" << "../../b/c.c";
        QTest::newRow("folder with separator") << "/space/hello.c" << "/space/" << "./hello.c";
        QTest::newRow("from the root") << "/space/a.c" << "/" << "./space/a.c";
        // Both arguments are resolved before they are compared, so /space/sub/../a.c and /space/./
        // meet in /space.
        QTest::newRow("dot segments") << "/space/sub/../a.c" << "/space/./" << "./a.c";
        // Letter case counts on Linux: /Work is not /space.
        QTest::newRow("case differs") << "/Work/a.c" << "/space" << "../Work/a.c";
        // Whole segments are compared, not characters: the names workshop and space share no
        // folder but the root.
        QTest::newRow("common prefix is no common folder") << "/workshop/a.c" << "/space"
                                                           << "../workshop/a.c";
        QTest::newRow("backslash in the name") << "/space/a\\b.c" << "/space" << "./a\\b.c";
        QTest::newRow("backslash in the folder") << "/sp\\ace/a.c" << "/sp\\ace" << "./a.c";
        // a\b.c is one name beside the folder a, so the way leads up out of a and not into it.
        QTest::newRow("backslash is no separator") << "/space/a\\b.c" << "/space/a" << "../a\\b.c";
        // An absolute target and a relative folder have no known common start, and the empty
        // result tells the caller so.
        QTest::newRow("absolute against relative") << "/space/a.c" << "work" << "";
    }

    void makeRelativePath()
    {
        QFETCH(QString, target);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QCOMPARE(MakeRelativePath(target, folder), expected);
    }

    void searchFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // relative to the fixture folder; "" when not found

        // The @ stands for the temporary folder, whose path isn't known yet when the rows are
        // made; searchFile replaces it.
        QTest::newRow("full path") << "@/cwd/here.dat" << "cwd/here.dat";
        QTest::newRow("full path, missing") << "@/cwd/missing.dat" << "";
        QTest::newRow("full path of a folder") << "@/cwd/sub" << "";
        QTest::newRow("relative path from the current folder") << "sub/x.txt" << "cwd/sub/x.txt";
        QTest::newRow("relative Windows path") << "sub\\x.txt" << "cwd/sub/x.txt";
        QTest::newRow("dot segments resolved") << "./sub/../here.dat" << "cwd/here.dat";
        QTest::newRow("bare name in the executable's folder") << "tool.dat" << "exe/tool.dat";
        // both.dat exists in exe and in cwd, so this row fixes the order of the search and not
        // just its reach.
        QTest::newRow("executable's folder comes first") << "both.dat" << "exe/both.dat";
        QTest::newRow("bare name in the current folder") << "here.dat" << "cwd/here.dat";
        QTest::newRow("bare name on PATH") << "onpath.dat" << "path/onpath.dat";
        // exe/dir.dat is a folder and path/dir.dat a file: the search has to pass over the folder
        // and go on to PATH instead of stopping at the first match by name.
        QTest::newRow("folders do not count") << "dir.dat" << "path/dir.dat";
        // exe/tool.dat exists, but tool must not find it.
        QTest::newRow("no extension added") << "tool" << "";
        QTest::newRow("empty") << "" << "";
    }

    void searchFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QDir dir(root.path());
        // mkpath creates the parents too, so cwd/sub also makes cwd.
        for (const char *folder : {"exe", "cwd/sub", "path", "exe/dir.dat"})
            QVERIFY(dir.mkpath(QString::fromLatin1(folder)));
        for (const char *file : {"exe/tool.dat", "exe/both.dat", "cwd/both.dat", "cwd/here.dat",
                                 "cwd/sub/x.txt", "path/onpath.dat", "path/dir.dat"}) {
            QFile touch(dir.filePath(QString::fromLatin1(file)));
            QVERIFY(touch.open(QIODevice::WriteOnly));
        }
        // The current folder and PATH belong to the whole process, so both are saved here and put
        // back below before the result is compared.
        const QString oldCurrent = QDir::currentPath();
        const QByteArray oldPath = qgetenv("PATH");
        QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("cwd"))));
        // The second entry names a folder that doesn't exist, which the search has to get past
        // without failing.
        qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("path"))) + ":/nonexistent");

        name.replace(QStringLiteral("@"), root.path());
        const QString found = SearchFile(name, dir.filePath(QStringLiteral("exe")));

        // This comes before QCOMPARE because a failed comparison returns at once; later rows would
        // then run with the changed PATH and in a folder that root removes when it goes out of
        // scope.
        QDir::setCurrent(oldCurrent);
        qputenv("PATH", oldPath);
        QCOMPARE(found, expected.isEmpty() ? QString() : dir.filePath(expected));
    }

    void toInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");

        QTest::newRow("digit") << "7" << 7;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("letter") << "x" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks around") << " 12 " << 12;
        QTest::newRow("negative") << "-5" << -5;
        // Fractions round to the nearest whole number, and an exact half goes to the even
        // neighbour: 2.5 gives 2, 3.5 gives 4.
        QTest::newRow("fraction rounds") << "2.6" << 3;
        QTest::newRow("half to even, down") << "2.5" << 2;
        QTest::newRow("half to even, up") << "3.5" << 4;
        // Results are held within the signed 16-bit range, -32768 to 32767, and don't wrap round.
        QTest::newRow("beyond the top") << "99999" << 32767;
        QTest::newRow("beyond the bottom") << "-40000" << -32768;
        QTest::newRow("not a number") << "nan" << 0;
        // The whole text must be a number; leading digits alone don't count, so 3a gives 0 and
        // can't be told from a real 0.
        QTest::newRow("digits then letters") << "3a" << 0;
    }

    void toInt()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // QCOMPARE wants the same type on both sides, so the result is widened to the int of the
        // column.
        QCOMPARE(int(ToInt(text)), expected);
    }

    void versionCaption() { QCOMPARE(VersionCaption(), QStringLiteral("quandelory Ver 0.12")); }

    void splitToCollection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("parts");

        QTest::newRow("three parts") << "c,cpp,h" << "," << QStringList{"c", "cpp", "h"};
        QTest::newRow("empty text") << "" << "," << QStringList();
        QTest::newRow("no delimiter in text") << "c" << "," << QStringList{"c"};
        QTest::newRow("empty parts skipped") << ",c,,h," << "," << QStringList{"c", "h"};
        // Keys ignore letter case, so C and the second c are repeats of the first c; its spelling
        // and its place are kept.
        QTest::newRow("repeated part keeps the first") << "c,C,h,c" << ","
                                                       << QStringList{"c", "h"};
        // The delimiter is matched as a whole: the semicolon without a blank in b;c doesn't cut.
        QTest::newRow("delimiter of two characters") << "a; b;c" << "; "
                                                     << QStringList{"a", "b;c"};
        // With nothing to cut at, the whole text becomes a single part.
        QTest::newRow("empty delimiter") << "a,b" << "" << QStringList{"a,b"};
    }

    void splitToCollection()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, parts);
        const TextCollection collection = SplitToCollection(text, delimiter);
        QStringList items;
        QStringList keys;
        // Each part is stored under itself, so walking the slots must give the same list for keys
        // and for items.
        for (const auto &slot : collection) {
            keys.append(slot.key);
            items.append(*slot.entry);
        }
        QCOMPARE(keys, parts);
        QCOMPARE(items, parts);
    }

    void collectionLookup_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // The result is the item as stored, cpp, and not the key as asked for.
        QTest::newRow("letter case ignored") << "CPP" << "cpp";
        QTest::newRow("exact") << "h" << "h";
        // A miss gives an empty text and no error, the same as for the empty key.
        QTest::newRow("absent") << "hpp" << "";
        QTest::newRow("empty key") << "" << "";
    }

    void collectionLookup()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(CollectionLookup(SplitToCollection("c,cpp,h", ","), key), expected);
    }
};

QTEST_GUILESS_MAIN(tst_PathUtil)
#include "tst_PathUtil.moc"
