/*
 * Feeds recorded and made-up tool output to RecogniseLocation() and ErrorLocations and checks
 * which lines name a place, of what kind, in which folder, and where the step to the next or
 * previous error leads. It works on text alone, without windows or processes. Table tests come in
 * pairs: the slot ending in _data fills columns, and its partner fetches them by name. Line
 * numbers start at 0 and carry on over BeginRun(), so the expected numbers count every fed line,
 * also those that name no place.
 */
#include "lang/ErrorLocations.h"

#include <QRegularExpression>
#include <QTest>

// Test columns hold their values through Qt's meta-type system, which has to know this type; the
// macro must stand outside any namespace.
Q_DECLARE_METATYPE(LocationKind)

namespace {

// Located() prints a kind as its number, and the expected strings are written with 3 for an error,
// 2 for a warning, 1 for a note and 0 for a plain place. Reordering the enum would change them
// all.
constexpr auto E = LocationKind::Error;
constexpr auto W = LocationKind::Warning;
constexpr auto N = LocationKind::Note;
constexpr auto P = LocationKind::Plain;

// What a test reads back: "number directory|file:line:column kind" for each located line.
QStringList Located(const ErrorLocations &locations)
{
    QStringList out;
    // CurrentLine() is the number of the line still being filled, so the loop covers just the
    // lines that have ended.
    for (qint64 n = 0; n < locations.CurrentLine(); ++n)
        if (const ErrorLocations::Line *l = locations.At(n))
            out << QStringLiteral("%1 %2:%3:%4 %5")
                       .arg(n)
                       .arg(l->directory.isEmpty() ? l->place.file.toString()
                                                   : l->directory.toString() + u'|' + l->place.file.toString())
                       .arg(l->place.line)
                       .arg(l->place.column)
                       .arg(int(l->place.kind));
    return out;
}

} // namespace

class tst_ErrorLocations : public QObject
{
    Q_OBJECT
private slots:
    void recognisesOneLine_data();
    void recognisesOneLine();
    void makeDirectories_data();
    void makeDirectories();
    void pathsResolveAgainstTheFolderInForce();
    void linesArriveInPieces_data();
    void linesArriveInPieces();
    void countsAndNavigationFollowTheRun();
    void placesOfTheRunOutliveTheirText();
    void keptPlacesAreBounded();
    void recordedToolOutput_data();
    void recordedToolOutput();
    void plainPlacesCountAsTheToolSays();
    void makeSummariesComeLast();
};

void tst_ErrorLocations::recognisesOneLine_data()
{
    // The rows stream their values in the order of these columns, so the two helpers below must
    // keep to it.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<int>("column");
    QTest::addColumn<LocationKind>("kind");

    // The texts are read as UTF-8 because some rows hold Japanese words and typographic quotes. A
    // column of 0 stands for a line that names none.
    auto yes = [](const char *tag, const char *line, const char *file, int l, int c, LocationKind k) {
        QTest::newRow(tag) << QString::fromUtf8(line) << true << QString::fromUtf8(file) << l << c << k;
    };
    // The values after false are fillers: a row has to fill each column, but the checking slot
    // returns before it fetches them.
    auto no = [](const char *tag, const char *line) {
        QTest::newRow(tag) << QString::fromUtf8(line) << false << QString() << 0 << 0 << P;
    };

    // In the colon form the word after the place decides the kind; "fatal error" is as much an
    // error as "error".
    yes("gcc error", "hello.c:5:3: error: expected ';' before '}' token", "hello.c", 5, 3, E);
    yes("gcc warning", "src/a.c:12:10: warning: unused variable 'x' [-Wunused-variable]", "src/a.c", 12, 10, W);
    yes("gcc note", "hello.c:2:5: note: declared here", "hello.c", 2, 5, N);
    yes("gcc fatal error", "main.c:1:10: fatal error: nope.h: No such file or directory", "main.c", 1, 10, E);
    yes("clang, absolute path", "/home/u/p/x.cpp:40:1: error: unknown type name 'foo'", "/home/u/p/x.cpp", 40, 1, E);
    // The three stars that make prints after the place count as an error although the word is
    // missing.
    yes("file:line: without column", "Makefile:5: *** missing separator.  Stop.", "Makefile", 5, 0, E);
    // A place followed by no known word is still a place, of the plain kind.
    yes("file:line: plain", "hello.c:7: something happened", "hello.c", 7, 0, P);
    // The blank belongs to the name here. Compare "Build at 12:30: done" below, where words before
    // a number must not be read as a file name.
    yes("blank in a name that reports an error", "my file.c:3:1: error: oops", "my file.c", 3, 1, E);
    // Translated messages count like the English ones, so a localised compiler is coloured and
    // counted in the same way.
    yes("japanese error", "hello.c:4:9: エラー: ‘x’ が宣言されていません", "hello.c", 4, 9, E);
    yes("japanese warning", "hello.c:6:7: 警告: 未使用の変数 ‘y’", "hello.c", 6, 7, W);
    // Here a code stands in place of a word, and its letter decides: E and F give an error, W a
    // warning, and the C of pylint below a warning too.
    yes("flake8 E", "x.py:7:1: E302 expected 2 blank lines, found 1", "x.py", 7, 1, E);
    yes("flake8 F", "pkg/y.py:3:1: F401 'os' imported but unused", "pkg/y.py", 3, 1, E);
    yes("flake8 W", "x.py:9:80: W605 invalid escape sequence '\\d'", "x.py", 9, 80, W);
    // The 0 is printed in the line itself and reads back the same as a missing column.
    yes("pylint C", "x.py:1:0: C0114: Missing module docstring (missing-module-docstring)", "x.py", 1, 0, W);
    // A frame tells where a call was, not what went wrong, so it is plain; the line with the
    // exception carries the error.
    yes("python traceback frame", "  File \"/home/u/p/x.py\", line 7, in main", "/home/u/p/x.py", 7, 0, P);
    yes("python traceback, module level", "  File \"x.py\", line 12, in <module>", "x.py", 12, 0, P);
    // The place is taken from inside the brackets: of "Makefile:12: all" the target is dropped,
    // and the level in make[1] below plays no part.
    yes("make with a location", "make: *** [Makefile:12: all] Error 2", "Makefile", 12, 0, E);
    yes("sub-make", "make[1]: *** [sub/Makefile:3: x.o] Error 1", "sub/Makefile", 3, 0, E);
    // The colon after the drive letter must not end the name; the line number is the one in
    // parentheses.
    yes("msvc", "C:\\x.c(12): error C2065: 'y': undeclared identifier", "C:\\x.c", 12, 0, E);
    // A blank in the folder name and another before the colon are both accepted.
    yes("msvc with column and blank", "C:\\My Src\\x.c(12,5) : warning C4996: 'strcpy'", "C:\\My Src\\x.c", 12, 5, W);
    yes("msvc fatal error", "x.c(1): fatal error C1083: Cannot open include file", "x.c", 1, 0, E);
    // Three colons come before the column here; the first belongs to the drive, so the line is 3
    // and not part of the name.
    yes("drive letter, colon form", "C:/src/x.c:3:2: error: oops", "C:/src/x.c", 3, 2, E);
    yes("indented", "    lib.c:8:1: warning: no newline at end of file", "lib.c", 8, 1, W);

    // From here on come lines that hold a name, a colon and a number without meaning a place, such
    // as the port in x:80.
    no("url", "see http://x:80/path for details");
    no("url at the start", "http://example.com:8080: connection refused");
    no("time", "12:30:45 build started");
    // The word "error" after a time of day does not turn the date into a file name.
    no("date and time", "2024-01-02 12:30:45 error: disk full");
    no("sentence ending in a time", "Build at 12:30: done");
    // Recorded from the tools: gcc 12, g++, javac 17, tsc 4.8, node 20, go 1.19, rustc 1.63 and
    // later, cmake 3.25, pytest 7.
    yes("include chain", "In file included from outer.h:1,", "outer.h", 1, 0, N);
    // Each step of the chain is a note, since the message it leads to comes on a later line. The
    // line may end in a colon or, if more steps follow, a comma.
    yes("include chain, next", "                 from main.c:1:", "main.c", 1, 0, N);
    yes("include chain, one level", "In file included from /tmp/rec/cm/main.cpp:1:", "/tmp/rec/cm/main.cpp", 1, 0, N);
    // The words before "at" name a function, so the file starts only after them.
    yes("inlined from", "    inlined from ‘h’ at inl.c:4:27:", "inl.c", 4, 27, N);
    yes("inlined from, more follow", "    inlined from ‘dump_sframe_functions’ at sframe-dump.c:197:7,",
        "sframe-dump.c", 197, 7, N);
    yes("javac", "Main.java:3: error: cannot find symbol", "Main.java", 3, 0, E);
    // Java and Node frames are plain like those of Python: they can be opened but are no errors by
    // themselves.
    yes("java stack", "\tat Main.f(Main.java:3)", "Main.java", 3, 0, P);
    // Both forms of tsc must give the same place and kind: one has it in parentheses, the other
    // between colons with a dash before the word.
    yes("tsc, parenthesis form", "a.ts(2,5): error TS2322: Type 'string' is not assignable to type 'number'.",
        "a.ts", 2, 5, E);
    yes("tsc, colon form", "a.ts:2:5 - error TS2322: Type 'string' is not assignable to type 'number'.",
        "a.ts", 2, 5, E);
    yes("node stack", "    at f (/tmp/rec/ts/a.js:2:9)", "/tmp/rec/ts/a.js", 2, 9, P);
    yes("node stack, anonymous", "    at Object.<anonymous> (/tmp/rec/ts/a.js:4:1)", "/tmp/rec/ts/a.js", 4, 1, P);
    yes("node stack, no function", "    at /p/a.js:3:7", "/p/a.js", 3, 7, P);
    // Go prints no kind, so the place is plain by itself; the run can say that such places are
    // errors, as plainPlacesCountAsTheToolSays() checks.
    yes("go, kindless", "./main.go:7:14: undefined: undefinedName", "./main.go", 7, 14, P);
    // The "vet: " in front is not part of the file name.
    yes("go vet", "vet: ./main.go:7:14: undeclared name: undefinedName", "./main.go", 7, 14, P);
    yes("go test failure", "    main_test.go:7: got 2 want 3", "main_test.go", 7, 0, P);
    // The offset after the line number is neither a column nor a reason to refuse the line.
    yes("go panic frame", "\t/tmp/rec/gop/hello/main.go:8 +0x6b", "/tmp/rec/gop/hello/main.go", 8, 0, P);
    // Seen alone, the arrow line is a note. In a whole output it takes the kind of the header
    // above it, which the cargo rows further down check.
    yes("rustc place", " --> src/main.rs:3:20", "src/main.rs", 3, 20, N);
    yes("rustc other place", "  ::: src/lib.rs:10:5", "src/lib.rs", 10, 5, N);
    // The place ends the line here, and the number in parentheses after the thread's name must not
    // be mistaken for it.
    yes("rust panic", "thread 'main' (17206) panicked at src/main.rs:4:21:", "src/main.rs", 4, 21, E);
    // This form quotes the message before the place, so the search must get past a text that has a
    // colon and numbers of its own.
    yes("rust panic, older form",
        "thread 'main' panicked at 'index out of bounds: the len is 0 but the index is 3', src/main.rs:4:20",
        "src/main.rs", 4, 20, E);
    // The line number is followed by the command in parentheses, so this is not the msvc form,
    // where the number itself stands in them.
    yes("cmake error", "CMake Error at CMakeLists.txt:4 (add_executable):", "CMakeLists.txt", 4, 0, E);
    yes("cmake warning", "CMake Warning at CMakeLists.txt:3 (message):", "CMakeLists.txt", 3, 0, W);
    yes("cmake dev warning", "CMake Warning (dev) at CMakeLists.txt:3 (project):", "CMakeLists.txt", 3, 0, W);
    // A deprecation is a warning, though another word stands between "CMake" and "Warning".
    yes("cmake deprecation", "CMake Deprecation Warning at CMakeLists.txt:1 (cmake_minimum_required):",
        "CMakeLists.txt", 1, 0, W);
    // The class name after the place decides: AssertionError gives an error, DeprecationWarning a
    // warning.
    yes("pytest", "tests/test_a.py:3: AssertionError", "tests/test_a.py", 3, 0, E);
    yes("python warning", "x.py:3: DeprecationWarning: old", "x.py", 3, 0, W);
    yes("gmake summary", "gmake[2]: *** [CMakeFiles/hello.dir/build.make:76: CMakeFiles/hello.dir/main.cpp.o] Error 1",
        "CMakeFiles/hello.dir/build.make", 76, 0, E);

    // The header names no file, so nothing can be opened from it.
    no("rustc header", "error[E0425]: cannot find value `y` in this scope");
    no("cargo summary", "error: could not compile `hello` due to previous error");
    no("tsc summary", "Found 1 error in a.ts:2");
    // The text has the shape of file:line:column, but node:internal names a module inside Node and
    // not a file to open.
    no("node internal frame", "    at Module._compile (node:internal/modules/cjs/loader:1521:14)");
    no("java native frame", "\tat java.base/jdk.internal.reflect.NativeMethodAccessorImpl.invoke0(Native Method)");
    // The same words are accepted above when they are indented as a step of an include chain; at
    // the start of a line they are not.
    no("from without its chain", "from main.c:2:");
    no("function context of inlining", "In function ‘put’,");
    no("ninja progress", "[1/2] Building CXX object CMakeFiles/hello.dir/main.cpp.o");
    no("function context", "hello.c: In function 'main':");
    // A name in angle brackets is no file, here as with <stdin> below.
    no("make without location", "make: *** [<builtin>: hello] Error 1");
    no("make other", "make: *** No rule to make target 'x'.  Stop.");
    no("stdin", "<stdin>:1:1: error: oops");
    no("traceback of stdin", "  File \"<stdin>\", line 1, in <module>");
    no("host and port", "localhost:8080");
    // A number in parentheses after a name is also how a call looks, so this form needs a word
    // such as "error" after it.
    no("call with a number", "printf(1): ok");
    no("msvc without a kind", "f(12): something");
    no("word after the number", "a:1:b");
    no("ipv6", "::1 is localhost");
    no("empty", "");
    // The shell's own end line holds the words for error and warning; taken for a place, it would
    // be counted itself.
    no("end line", "ビルドコマンド完了 (エラー 2, 警告 1)");
    // Only a line's start is looked at, however it arrived: the window reads it again when it is opened.
    const QByteArray longName = QByteArray(4100, 'a') + ".c:1:1: error: e";
    // Shorter, this would be an ordinary gcc error. With 4100 letters the first colon comes after
    // the limit, so the line names no place.
    no("name past the first 4096 characters", longName.constData());
}

void tst_ErrorLocations::recognisesOneLine()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    // An empty optional means that the line names no place.
    const std::optional<ErrorLocation> location = RecogniseLocation(line);
    QCOMPARE(location.has_value(), found);
    if (!found)
        return;
    // Fetched only now, because the rows without a place hold nothing but fillers here.
    QFETCH(QString, file);
    QFETCH(int, lineNumber);
    QFETCH(int, column);
    QFETCH(LocationKind, kind);
    QCOMPARE(location->file, file);
    QCOMPARE(location->line, lineNumber);
    QCOMPARE(location->column, column);
    QCOMPARE(location->kind, kind);
}

void tst_ErrorLocations::makeDirectories_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("located");

    QTest::newRow("names after Entering are relative to it")
        << "make: Entering directory '/p/sub'\nx.c:1:1: error: a\nmake: Leaving directory '/p/sub'\ny.c:2:1: error: b\n"
        << QStringList{"1 /p/sub|x.c:1:1 3", "3 y.c:2:1 3"};
    // Leaving the inner folder brings back the outer one: z.c belongs to /p/a/b and w.c to /p/a
    // again. Each of the two quoting styles has to be read for that to work.
    QTest::newRow("nested, old quotes and typographic quotes")
        << "make[1]: Entering directory `/p/a'\nmake[2]: Entering directory ‘/p/a/b’\nz.c:3:1: warning: w\n"
           "make[2]: Leaving directory ‘/p/a/b’\nw.c:4:1: error: e\n"
        << QStringList{"2 /p/a/b|z.c:3:1 2", "4 /p/a|w.c:4:1 3"};
    // With no folder entered before, there is nothing to go back to, and q.c is simply without a
    // folder.
    QTest::newRow("a stray Leaving does no harm")
        << "make: Leaving directory '/q'\nq.c:1:1: error: e\n" << QStringList{"1 q.c:1:1 3"};
}

void tst_ErrorLocations::makeDirectories()
{
    QFETCH(QString, output);
    QFETCH(QStringList, located);
    ErrorLocations locations;
    // No run has been begun: places are also kept for text that comes before one.
    locations.Feed(output);
    QCOMPARE(Located(locations), located);
}

void tst_ErrorLocations::pathsResolveAgainstTheFolderInForce()
{
    ErrorLocations locations;
    // The two Entering lines are numbers 2 and 4, which is why the places below are asked for as
    // 0, 1, 3 and 5.
    locations.Feed(u"x.c:1:1: error: e\n/abs/y.c:2:1: error: e\nmake[1]: Entering directory '/p/sub'\n"
                   u"../z.c:3:1: error: e\nmake[1]: Entering directory 'rel'\nw.c:4:1: error: e\n");
    // Only for lines known to name a place, as At() gives null for the others. The last argument
    // is the project folder, which serves where the line has no folder or a relative one.
    auto path = [&](qint64 n) {
        const ErrorLocations::Line *line = locations.At(n);
        return LocationPath(line->place.file, line->directory, "/proj");
    };
    QCOMPARE(path(0), QStringLiteral("/proj/x.c"));
    // An absolute name is left as it is.
    QCOMPARE(path(1), QStringLiteral("/abs/y.c"));
    // The name is joined to /p/sub and tidied: /p/sub/../z.c becomes /p/z.c.
    QCOMPARE(path(3), QStringLiteral("/p/z.c"));
    // The folder "rel" is itself relative and is taken from the project folder, not from /p/sub
    // entered before it.
    QCOMPARE(path(5), QStringLiteral("/proj/rel/w.c"));
}

void tst_ErrorLocations::linesArriveInPieces_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<qint64>("lines");
    QTest::addColumn<QStringList>("located");

    QTest::newRow("a line cut in the middle")
        << QStringList{"intro\r\nhel", "lo.c:5:3: err", "or: x\r\n"} << qint64(2) << QStringList{"1 hello.c:5:3 3"};
    // A CR at the end of a piece may be half of a line end. Counted again, the LF that opens the
    // next piece would add an empty line and make b.c number 2.
    QTest::newRow("CR LF cut between CR and LF is one line end")
        << QStringList{"a.c:1:1: error: e\r", "\nb.c:2:1: warning: w\r\n"} << qint64(2)
        << QStringList{"0 a.c:1:1 3", "1 b.c:2:1 2"};
    // Two CRs and one LF end three lines, so a.c is number 2; the x has no end yet and is not
    // counted.
    QTest::newRow("bare CR and bare LF end lines as the text box does")
        << QStringList{"50%\r60%\ra.c:1:1: error: e\nx"} << qint64(3) << QStringList{"2 a.c:1:1 3"};
    // More text could still follow and change the line, so nothing is located and the current line
    // stays 0.
    QTest::newRow("a line without its end is not yet recognised")
        << QStringList{"a.c:1:1: error: e"} << qint64(0) << QStringList{};
}

void tst_ErrorLocations::linesArriveInPieces()
{
    QFETCH(QStringList, pieces);
    QFETCH(qint64, lines);
    QFETCH(QStringList, located);
    ErrorLocations locations;
    for (const QString &piece : pieces)
        locations.Feed(piece);
    // Equals the number of ended lines, as counting starts at 0.
    QCOMPARE(locations.CurrentLine(), lines);
    QCOMPARE(Located(locations), located);
}

void tst_ErrorLocations::countsAndNavigationFollowTheRun()
{
    ErrorLocations locations;
    locations.Feed(u"old.c:1:1: error: before the run\n");
    locations.BeginRun();
    // The earlier line took number 0, and the run goes on from there.
    QCOMPARE(locations.RunStartLine(), qint64(1));
    locations.Feed(u"a.c:1:1: error: one\na.c:2:1: warning: w\na.c:3:1: note: n\nplain\na.c:4:1: error: two\n");
    // Counted since BeginRun(): the two errors of a.c, without the one of old.c.
    QCOMPARE(locations.Errors(), 2);
    QCOMPARE(locations.Warnings(), 1);

    // The search starts after the given number, so one less than the run's start lets its very
    // first line be found.
    const ErrorLocations::Line *first = locations.NextError(locations.RunStartLine() - 1, true);
    QVERIFY(first);
    QCOMPARE(first->number, qint64(1));
    const ErrorLocations::Line *second = locations.NextError(first->number, true);
    QVERIFY(second);
    QCOMPARE(second->number, qint64(5)); // the warning and the note are passed over
    // Past the last error the answer is null; the search does not wrap round.
    QVERIFY(!locations.NextError(second->number, true));
    QCOMPARE(locations.NextError(second->number, false), first);
    // Going back does not stop at the start of the run.
    QCOMPARE(locations.NextError(first->number, false)->number, qint64(0)); // old.c
}

void tst_ErrorLocations::placesOfTheRunOutliveTheirText()
{
    ErrorLocations locations;
    locations.Feed(u"old.c:1:1: error: an earlier run's\n");
    locations.BeginRun();
    locations.Feed(u"make: Entering directory '/p/a'\na.c:1:1: error: e\nb.c:2:1: error: e\n");
    locations.ForgetLinesBefore(3);
    QVERIFY(!locations.At(0)); // an earlier run's place goes with its text
    const ErrorLocations::Line *kept = locations.At(2);
    QVERIFY(kept);
    QCOMPARE(kept->place.Copy(), (ErrorLocation{"a.c", 1, 1, E}));
    // The folder and the text of the line are kept along with the place, though the lines they
    // came from are gone.
    QCOMPARE(kept->directory, u"/p/a");
    QCOMPARE(kept->text, u"a.c:1:1: error: e");
    // A kept place still takes part in the navigation, and the count below does not drop with the
    // text.
    QCOMPARE(locations.NextError(3, false), kept);
    QCOMPARE(locations.Errors(), 2);

    // The next run lets them go once their text is gone.
    locations.BeginRun();
    QVERIFY(!locations.At(2));
    // Its text was not dropped, so the place stays although its run is over.
    QVERIFY(locations.At(3));
}

void tst_ErrorLocations::keptPlacesAreBounded()
{
    // Enough more places than are kept that the oldest blocks of kept texts go.
    constexpr qsizetype Places = ErrorLocations::MaxKeptPlaces + 5000;
    ErrorLocations locations;
    locations.BeginRun();
    // This line takes number 0, so the warning for w.c line N is also line N of the output, and
    // one number serves for both.
    QString many = QStringLiteral("make: Entering directory '/p/sub'\n");
    for (qsizetype line = 1; line <= Places; ++line)
        many += QStringLiteral("w.c:%1:1: warning: w\n").arg(line);
    locations.Feed(many);
    const qsizetype firstKept = Places - ErrorLocations::MaxKeptPlaces + 1;
    QVERIFY(!locations.At(firstKept - 1));
    const ErrorLocations::Line *first = locations.At(firstKept);
    QVERIFY(first);
    // The text, the place and the folder must still be those of this very line after older ones
    // were let go.
    QCOMPARE(first->text, QStringLiteral("w.c:%1:1: warning: w").arg(firstKept));
    QCOMPARE(first->place.Copy(), (ErrorLocation{"w.c", int(firstKept), 1, W}));
    QCOMPARE(first->directory, u"/p/sub");
    QVERIFY(locations.At(Places));
    // The count covers the dropped places too; it tells what the run printed, not what is still
    // held.
    QCOMPARE(locations.Warnings(), int(Places));
}

// Whole outputs recorded from the tools, as a run prints them: what each line
// names, what the end line counts, and the error F4 goes to first (-1: none).
void tst_ErrorLocations::recordedToolOutput_data()
{
    QTest::addColumn<QString>("output");
    // Handed to BeginRun(): the kind that places without a word of their own get in this run.
    QTest::addColumn<LocationKind>("plainPlaceKind");
    QTest::addColumn<QStringList>("located");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<qint64>("firstError");

    QTest::newRow("gcc include chain") << QString(
        "In file included from outer.h:1,\n"
        "                 from main.c:1:\n"
        "inner.h: In function ‘g’:\n"
        "inner.h:1:22: error: ‘nope’ undeclared (first use in this function)\n"
        "    1 | int g(void) { return nope; }\n"
        "      |                      ^~~~\n"
        "inner.h:1:22: note: each undeclared identifier is reported only once for each function it appears in\n"
        ) << P << QStringList{"0 outer.h:1:0 1", "1 main.c:1:0 1", "3 inner.h:1:22 3", "6 inner.h:1:22 1"}
        << 1 << 0 << qint64(3);
    // There is one warning and no error, so F4 has nowhere to go.
    QTest::newRow("gcc inlining") << QString(
        "In function ‘put’,\n"
        "    inlined from ‘h’ at inl.c:4:27:\n"
        "inl.c:2:50: warning: ‘__builtin_memcpy’ forming offset [4, 15] is out of the bounds [0, 4] of object ‘b’ with type ‘char[4]’ [-Warray-bounds]\n"
        "    2 | static inline void put(char *d, const char *s) { strcpy(d, s); }\n"
        "      |                                                  ^~~~~~~~~~~~\n"
        "inl.c: In function ‘h’:\n"
        "inl.c:4:21: note: ‘b’ declared here\n"
        "    4 | void h(void) { char b[4]; put(b, \"too long for it\"); extern void use(char *); use(b); }\n"
        "      |                     ^\n"
        ) << P << QStringList{"1 inl.c:4:27 1", "2 inl.c:2:50 2", "6 inl.c:4:21 1"}
        << 0 << 1 << qint64(-1);
    // The arrow line takes its kind from the error header above it and becomes the single error.
    // The closing "could not compile" names no place and is not counted.
    QTest::newRow("cargo build error") << QString(
        "   Compiling hello v0.1.0 (/tmp/rec/rs)\n"
        "error[E0425]: cannot find value `y` in this scope\n"
        " --> src/main.rs:3:20\n"
        "  |\n"
        "3 |     println!(\"{}\", y);\n"
        "  |                    ^ help: a local variable with a similar name exists: `x`\n"
        "\n"
        "For more information about this error, try `rustc --explain E0425`.\n"
        "error: could not compile `hello` due to previous error\n"
        ) << P << QStringList{"2 src/main.rs:3:20 3"}
        << 1 << 0 << qint64(2);
    QTest::newRow("cargo run: warning and panic") << QString(
        "warning: unused variable: `unused`\n"
        " --> src/main.rs:2:9\n"
        "  |\n"
        "2 |     let unused = 2;\n"
        "  |         ^^^^^^ help: if this is intentional, prefix it with an underscore: `_unused`\n"
        "  |\n"
        "  = note: `#[warn(unused_variables)]` on by default\n"
        "\n"
        "warning: `hello` (bin \"hello\") generated 1 warning\n"
        "     Running `target/debug/hello`\n"
        "thread 'main' panicked at 'index out of bounds: the len is 0 but the index is 3', src/main.rs:4:20\n"
        "note: run with `RUST_BACKTRACE=1` environment variable to display a backtrace\n"
        ) << P << QStringList{"1 src/main.rs:2:9 2", "10 src/main.rs:4:20 3"}
        << 1 << 1 << qint64(10);
    // The run takes plain places as errors, so both of the compiler's lines count.
    QTest::newRow("go build") << QString(
        "# example.com/hello\n"
        "./main.go:6:2: x declared but not used\n"
        "./main.go:7:14: undefined: undefinedName\n"
        ) << E << QStringList{"1 ./main.go:6:2 3", "2 ./main.go:7:14 3"}
        << 2 << 0 << qint64(1);
    // The FAIL lines name no place; the indented line with the file is what counts.
    QTest::newRow("go test") << QString(
        "--- FAIL: TestAdd (0.00s)\n"
        "    main_test.go:7: got 2 want 3\n"
        "FAIL\n"
        "FAIL\texample.com/hello\t0.002s\n"
        "FAIL\n"
        ) << E << QStringList{"1 main_test.go:7:0 3"}
        << 1 << 0 << qint64(1);
    // Although plain places are errors in this run, the frame of a panic stays plain, so nothing
    // is counted and F4 finds nothing.
    QTest::newRow("go panic") << QString(
        "panic: runtime error: index out of range [3] with length 0\n"
        "\n"
        "goroutine 1 [running]:\n"
        "main.main()\n"
        "\t/tmp/rec/gop/hello/main.go:7 +0x1a\n"
        "exit status 2\n"
        ) << E << QStringList{"4 /tmp/rec/gop/hello/main.go:7:0 0"}
        << 0 << 0 << qint64(-1);
    QTest::newRow("java stack") << QString(
        "Exception in thread \"main\" java.lang.RuntimeException: boom\n"
        "\tat Main.f(Main.java:3)\n"
        "\tat Main.main(Main.java:6)\n"
        ) << P << QStringList{"1 Main.java:3:0 0", "2 Main.java:6:0 0"}
        << 0 << 0 << qint64(-1);
    // The first line ends right after its number and is not located; the two frames are, but as
    // plain places.
    QTest::newRow("node stack") << QString(
        "/tmp/rec/ts/a.js:2\n"
        "  throw new Error(\"boom\");\n"
        "  ^\n"
        "\n"
        "Error: boom\n"
        "    at f (/tmp/rec/ts/a.js:2:9)\n"
        "    at Object.<anonymous> (/tmp/rec/ts/a.js:4:1)\n"
        ) << P << QStringList{"5 /tmp/rec/ts/a.js:2:9 0", "6 /tmp/rec/ts/a.js:4:1 0"}
        << 0 << 0 << qint64(-1);
    QTest::newRow("python traceback: the project frame, not the library") << QString(
        "Traceback (most recent call last):\n"
        "  File \"/tmp/rec/py/x.py\", line 6, in <module>\n"
        "    json.loads(\"{\", object_hook=lambda d: f(0))\n"
        "  File \"/usr/lib/python3.11/json/__init__.py\", line 359, in loads\n"
        "    return cls(**kw).decode(s)\n"
        "           ^^^^^^^^^^^^^^^^^^^\n"
        "  File \"/usr/lib/python3.11/json/decoder.py\", line 337, in decode\n"
        "    obj, end = self.raw_decode(s, idx=_w(s, 0).end())\n"
        "               ^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^\n"
        "  File \"/usr/lib/python3.11/json/decoder.py\", line 353, in raw_decode\n"
        "    obj, end = self.scan_once(s, idx)\n"
        "               ^^^^^^^^^^^^^^^^^^^^^^\n"
        "json.decoder.JSONDecodeError: Expecting property name enclosed in double quotes: line 1 column 2 (char 1)\n"
        ) << P << QStringList{"1 /tmp/rec/py/x.py:6:0 0", "3 /usr/lib/python3.11/json/__init__.py:359:0 0", "6 /usr/lib/python3.11/json/decoder.py:337:0 0", "9 /usr/lib/python3.11/json/decoder.py:353:0 0", "12 /tmp/rec/py/x.py:6:0 3"}
        << 1 << 0 << qint64(12);
    QTest::newRow("python traceback: the innermost project frame") << QString(
        "Traceback (most recent call last):\n"
        "  File \"/tmp/rec/py/y.py\", line 2, in <module>\n"
        "    json.loads(\"[1]\", object_hook=None, parse_int=lambda s: 1/0)\n"
        "  File \"/usr/lib/python3.11/json/__init__.py\", line 359, in loads\n"
        "    return cls(**kw).decode(s)\n"
        "           ^^^^^^^^^^^^^^^^^^^\n"
        "  File \"/usr/lib/python3.11/json/decoder.py\", line 337, in decode\n"
        "    obj, end = self.raw_decode(s, idx=_w(s, 0).end())\n"
        "               ^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^\n"
        "  File \"/usr/lib/python3.11/json/decoder.py\", line 353, in raw_decode\n"
        "    obj, end = self.scan_once(s, idx)\n"
        "               ^^^^^^^^^^^^^^^^^^^^^^\n"
        "  File \"/tmp/rec/py/y.py\", line 2, in <lambda>\n"
        "    json.loads(\"[1]\", object_hook=None, parse_int=lambda s: 1/0)\n"
        "                                                            ~^~\n"
        "ZeroDivisionError: division by zero\n"
        ) << P << QStringList{"1 /tmp/rec/py/y.py:2:0 0", "3 /usr/lib/python3.11/json/__init__.py:359:0 0", "6 /usr/lib/python3.11/json/decoder.py:337:0 0", "9 /usr/lib/python3.11/json/decoder.py:353:0 0", "12 /tmp/rec/py/y.py:2:0 0", "15 /tmp/rec/py/y.py:2:0 3"}
        << 1 << 0 << qint64(15);
    // The place line alone counts; the summary repeats the failure without a line number and must
    // not make it two.
    QTest::newRow("pytest") << QString(
        "F                                                                        [100%]\n"
        "=================================== FAILURES ===================================\n"
        "____________________________________ test_a ____________________________________\n"
        "\n"
        "    def test_a():\n"
        "        x = 1\n"
        ">       assert x == 2\n"
        "E       assert 1 == 2\n"
        "\n"
        "tests/test_a.py:3: AssertionError\n"
        "=========================== short test summary info ============================\n"
        "FAILED tests/test_a.py::test_a - assert 1 == 2\n"
        "1 failed in 0.05s\n"
        ) << P << QStringList{"9 tests/test_a.py:3:0 3"}
        << 1 << 0 << qint64(9);
    // Two errors name the same line of the same file and still count as two.
    QTest::newRow("cmake configure") << QString(
        "CMake Warning at CMakeLists.txt:3 (message):\n"
        "  careful\n"
        "\n"
        "\n"
        "CMake Error at CMakeLists.txt:4 (add_executable):\n"
        "  Cannot find source file:\n"
        "\n"
        "    missing.cpp\n"
        "\n"
        "  Tried extensions .c .C .c++ .cc .cpp .cxx .cu .mpp .m .M .mm .ixx .cppm .h\n"
        "  .hh .h++ .hm .hpp .hxx .in .txx .f .F .for .f77 .f90 .f95 .f03 .hip .ispc\n"
        "\n"
        "\n"
        "CMake Error at CMakeLists.txt:4 (add_executable):\n"
        "  No SOURCES given to target: hello\n"
        "\n"
        "\n"
        "CMake Generate step failed.  Build files cannot be regenerated correctly.\n"
        ) << P << QStringList{"0 CMakeLists.txt:3:0 2", "4 CMakeLists.txt:4:0 3", "13 CMakeLists.txt:4:0 3"}
        << 2 << 1 << qint64(4);
    // The file names in the compile command have no line numbers, so nothing is located before the
    // include line.
    QTest::newRow("ninja build") << QString(
        "[1/2] Building CXX object CMakeFiles/hello.dir/main.cpp.o\n"
        "FAILED: CMakeFiles/hello.dir/main.cpp.o \n"
        "/usr/bin/c++    -MD -MT CMakeFiles/hello.dir/main.cpp.o -MF CMakeFiles/hello.dir/main.cpp.o.d -o CMakeFiles/hello.dir/main.cpp.o -c /tmp/rec/cm/main.cpp\n"
        "In file included from /tmp/rec/cm/main.cpp:1:\n"
        "/tmp/rec/cm/bad.h: In function ‘int f()’:\n"
        "/tmp/rec/cm/bad.h:1:18: error: ‘undefined_thing’ was not declared in this scope\n"
        "    1 | int f() { return undefined_thing; }\n"
        "      |                  ^~~~~~~~~~~~~~~\n"
        "ninja: build stopped: subcommand failed.\n"
        ) << P << QStringList{"3 /tmp/rec/cm/main.cpp:1:0 1", "5 /tmp/rec/cm/bad.h:1:18 3"}
        << 1 << 0 << qint64(5);
    // The three lines of make are located as errors, yet the count stays at 1: they only report
    // the failure that the compiler has already named.
    QTest::newRow("make summaries after a compiler error") << QString(
        "[ 50%] Building CXX object CMakeFiles/hello.dir/main.cpp.o\n"
        "In file included from /tmp/rec/cm/main.cpp:1:\n"
        "/tmp/rec/cm/bad.h: In function ‘int f()’:\n"
        "/tmp/rec/cm/bad.h:1:18: error: ‘undefined_thing’ was not declared in this scope\n"
        "    1 | int f() { return undefined_thing; }\n"
        "      |                  ^~~~~~~~~~~~~~~\n"
        "gmake[2]: *** [CMakeFiles/hello.dir/build.make:76: CMakeFiles/hello.dir/main.cpp.o] Error 1\n"
        "gmake[1]: *** [CMakeFiles/Makefile2:83: CMakeFiles/hello.dir/all] Error 2\n"
        "gmake: *** [Makefile:91: all] Error 2\n"
        ) << P << QStringList{"1 /tmp/rec/cm/main.cpp:1:0 1", "3 /tmp/rec/cm/bad.h:1:18 3", "6 CMakeFiles/hello.dir/build.make:76:0 3", "7 CMakeFiles/Makefile2:83:0 3", "8 Makefile:91:0 3"}
        << 1 << 0 << qint64(3);
    // The linker's lines name no place that can be opened, so the line of make is both counted and
    // the one F4 goes to.
    QTest::newRow("make summary alone") << QString(
        "cc -o hello hello.c\n"
        "/usr/bin/ld: /tmp/ccpyqIGO.o: in function `main':\n"
        "hello.c:(.text+0x5): undefined reference to `foo'\n"
        "collect2: error: ld returned 1 exit status\n"
        "make: *** [Makefile:2: hello] Error 1\n"
        ) << P << QStringList{"4 Makefile:2:0 3"}
        << 1 << 0 << qint64(4);
}

void tst_ErrorLocations::recordedToolOutput()
{
    QFETCH(QString, output);
    QFETCH(LocationKind, plainPlaceKind);
    QFETCH(QStringList, located);
    QFETCH(int, errors);
    QFETCH(int, warnings);
    QFETCH(qint64, firstError);
    ErrorLocations locations;
    // Given before the text, since the end of a Python traceback looks for a frame inside this
    // folder.
    locations.SetProjectFolder(QStringLiteral("/tmp/rec/py"));
    locations.BeginRun(plainPlaceKind);
    locations.Feed(output);
    QCOMPARE(Located(locations), located);
    QCOMPARE(locations.Errors(), errors);
    QCOMPARE(locations.Warnings(), warnings);
    const ErrorLocations::Line *first = locations.NextError(-1, true);
    QCOMPARE(first ? first->number : -1, firstError);
}

void tst_ErrorLocations::plainPlacesCountAsTheToolSays()
{
    const QString output = QStringLiteral("# example.com/hello\n./main.go:6:2: x declared but not used\n");
    // The same output is read under both settings: with P the place stays plain and no error is
    // counted, with E it becomes the one error.
    for (const LocationKind kind : {P, E}) {
        ErrorLocations locations;
        locations.BeginRun(kind);
        locations.Feed(output);
        QCOMPARE(locations.At(1)->place.kind, kind);
        QCOMPARE(locations.Errors(), kind == E ? 1 : 0);
    }
    // A place that says what it is keeps its word.
    ErrorLocations locations;
    // Even where plain places are errors, the words "warning" and "note" win.
    locations.BeginRun(E);
    locations.Feed(u"x.c:1:1: warning: w\nx.c:2:1: note: n\n");
    QCOMPARE(locations.Errors(), 0);
    QCOMPARE(locations.Warnings(), 1);
}

void tst_ErrorLocations::makeSummariesComeLast()
{
    ErrorLocations locations;
    locations.BeginRun();
    locations.Feed(u"make[1]: *** [sub/Makefile:3: x.o] Error 1\nx.c:1:1: error: e\nmake: *** [Makefile:5: all] Error 2\n");
    QCOMPARE(locations.Errors(), 1);
    // F4 passes over make's lines when the compiler printed an error.
    QCOMPARE(locations.NextError(-1, true)->number, qint64(1));
    QVERIFY(!locations.NextError(1, true));
    QVERIFY(!locations.NextError(1, false));
    // A run that failed with nothing but make's lines (a link error) goes to them,
    // and not to an earlier run's compiler error still shown.
    locations.BeginRun();
    locations.Feed(u"collect2: error: ld returned 1 exit status\nmake: *** [Makefile:2: hello] Error 1\n");
    QCOMPARE(locations.Errors(), 1);
    QCOMPARE(locations.NextError(locations.RunStartLine() - 1, true)->number, qint64(4));
    QCOMPARE(locations.NextError(4, false)->number, qint64(2));
}

// No application object is created, which is enough here because nothing needs an event loop or a
// window.
QTEST_APPLESS_MAIN(tst_ErrorLocations)
#include "tst_ErrorLocations.moc"
