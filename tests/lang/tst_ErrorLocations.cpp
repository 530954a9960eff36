#include "lang/ErrorLocations.h"

#include <QRegularExpression>
#include <QTest>

Q_DECLARE_METATYPE(LocationKind)

namespace {

constexpr auto E = LocationKind::Error;
constexpr auto W = LocationKind::Warning;
constexpr auto N = LocationKind::Note;
constexpr auto P = LocationKind::Plain;

// The lines of output as the recogniser numbers them.
QStringList OutputLines(const QString &output)
{
    return output.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

// A located line's location, read again from its text as the message window does.
ErrorLocation LocationOf(const ErrorLocations &locations, const QStringList &lines, qint64 n)
{
    const std::optional<ErrorLocation> location = RecogniseLocation(lines.value(n));
    if (!location || location->kind != locations.At(n)->kind)
        return {};
    return *location;
}

// What a test reads back: "file line column kind" for each located line.
QStringList Located(const ErrorLocations &locations, const QString &output)
{
    const QStringList lines = OutputLines(output);
    QStringList out;
    for (qint64 n = 0; n < locations.CurrentLine(); ++n)
        if (locations.At(n)) {
            const ErrorLocation l = LocationOf(locations, lines, n);
            const QString directory = locations.DirectoryAt(n);
            out << QStringLiteral("%1 %2:%3:%4 %5")
                       .arg(n)
                       .arg(directory.isEmpty() ? l.file : directory + u'|' + l.file)
                       .arg(l.line)
                       .arg(l.column)
                       .arg(int(l.kind));
        }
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
    void forgottenLinesLeaveNoRecord();
    void folderOutlivesItsEnteringLine();
};

void tst_ErrorLocations::recognisesOneLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<int>("column");
    QTest::addColumn<LocationKind>("kind");

    auto yes = [](const char *tag, const char *line, const char *file, int l, int c, LocationKind k) {
        QTest::newRow(tag) << QString::fromUtf8(line) << true << QString::fromUtf8(file) << l << c << k;
    };
    auto no = [](const char *tag, const char *line) {
        QTest::newRow(tag) << QString::fromUtf8(line) << false << QString() << 0 << 0 << P;
    };

    yes("gcc error", "hello.c:5:3: error: expected ';' before '}' token", "hello.c", 5, 3, E);
    yes("gcc warning", "src/a.c:12:10: warning: unused variable 'x' [-Wunused-variable]", "src/a.c", 12, 10, W);
    yes("gcc note", "hello.c:2:5: note: declared here", "hello.c", 2, 5, N);
    yes("gcc fatal error", "main.c:1:10: fatal error: nope.h: No such file or directory", "main.c", 1, 10, E);
    yes("clang, absolute path", "/home/u/p/x.cpp:40:1: error: unknown type name 'foo'", "/home/u/p/x.cpp", 40, 1, E);
    yes("file:line: without column", "Makefile:5: *** missing separator.  Stop.", "Makefile", 5, 0, E);
    yes("file:line: plain", "hello.c:7: something happened", "hello.c", 7, 0, P);
    yes("blank in a name that reports an error", "my file.c:3:1: error: oops", "my file.c", 3, 1, E);
    yes("japanese error", "hello.c:4:9: エラー: ‘x’ が宣言されていません", "hello.c", 4, 9, E);
    yes("japanese warning", "hello.c:6:7: 警告: 未使用の変数 ‘y’", "hello.c", 6, 7, W);
    yes("flake8 E", "x.py:7:1: E302 expected 2 blank lines, found 1", "x.py", 7, 1, E);
    yes("flake8 F", "pkg/y.py:3:1: F401 'os' imported but unused", "pkg/y.py", 3, 1, E);
    yes("flake8 W", "x.py:9:80: W605 invalid escape sequence '\\d'", "x.py", 9, 80, W);
    yes("pylint C", "x.py:1:0: C0114: Missing module docstring (missing-module-docstring)", "x.py", 1, 0, W);
    yes("python traceback", "  File \"/home/u/p/x.py\", line 7, in main", "/home/u/p/x.py", 7, 0, E);
    yes("python traceback, module level", "  File \"x.py\", line 12, in <module>", "x.py", 12, 0, E);
    yes("make with a location", "make: *** [Makefile:12: all] Error 2", "Makefile", 12, 0, E);
    yes("sub-make", "make[1]: *** [sub/Makefile:3: x.o] Error 1", "sub/Makefile", 3, 0, E);
    yes("msvc", "C:\\x.c(12): error C2065: 'y': undeclared identifier", "C:\\x.c", 12, 0, E);
    yes("msvc with column and blank", "C:\\My Src\\x.c(12,5) : warning C4996: 'strcpy'", "C:\\My Src\\x.c", 12, 5, W);
    yes("msvc fatal error", "x.c(1): fatal error C1083: Cannot open include file", "x.c", 1, 0, E);
    yes("drive letter, colon form", "C:/src/x.c:3:2: error: oops", "C:/src/x.c", 3, 2, E);
    yes("indented", "    lib.c:8:1: warning: no newline at end of file", "lib.c", 8, 1, W);

    no("url", "see http://x:80/path for details");
    no("url at the start", "http://example.com:8080: connection refused");
    no("time", "12:30:45 build started");
    no("date and time", "2024-01-02 12:30:45 error: disk full");
    no("sentence ending in a time", "Build at 12:30: done");
    no("include trail", "In file included from a.h:3,");
    no("include trail, last", "                 from main.c:2:");
    no("function context", "hello.c: In function 'main':");
    no("make without location", "make: *** [<builtin>: hello] Error 1");
    no("make other", "make: *** No rule to make target 'x'.  Stop.");
    no("stdin", "<stdin>:1:1: error: oops");
    no("traceback of stdin", "  File \"<stdin>\", line 1, in <module>");
    no("host and port", "localhost:8080");
    no("call with a number", "printf(1): ok");
    no("msvc without a kind", "f(12): something");
    no("word after the number", "a:1:b");
    no("ipv6", "::1 is localhost");
    no("empty", "");
    no("end line", "ビルドコマンド完了 (エラー 2, 警告 1)");
    // Only a line's start is looked at, however it arrived: the window reads it again when it is opened.
    const QByteArray longName = QByteArray(4100, 'a') + ".c:1:1: error: e";
    no("name past the first 4096 characters", longName.constData());
}

void tst_ErrorLocations::recognisesOneLine()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    const std::optional<ErrorLocation> location = RecogniseLocation(line);
    QCOMPARE(location.has_value(), found);
    if (!found)
        return;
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
    QTest::newRow("nested, old quotes and typographic quotes")
        << "make[1]: Entering directory `/p/a'\nmake[2]: Entering directory ‘/p/a/b’\nz.c:3:1: warning: w\n"
           "make[2]: Leaving directory ‘/p/a/b’\nw.c:4:1: error: e\n"
        << QStringList{"2 /p/a/b|z.c:3:1 2", "4 /p/a|w.c:4:1 3"};
    QTest::newRow("a stray Leaving does no harm")
        << "make: Leaving directory '/q'\nq.c:1:1: error: e\n" << QStringList{"1 q.c:1:1 3"};
}

void tst_ErrorLocations::makeDirectories()
{
    QFETCH(QString, output);
    QFETCH(QStringList, located);
    ErrorLocations locations;
    locations.Feed(output);
    QCOMPARE(Located(locations, output), located);
}

void tst_ErrorLocations::pathsResolveAgainstTheFolderInForce()
{
    ErrorLocations locations;
    const QString output = QStringLiteral("x.c:1:1: error: e\n/abs/y.c:2:1: error: e\nmake[1]: Entering directory '/p/sub'\n"
                                          "../z.c:3:1: error: e\nmake[1]: Entering directory 'rel'\nw.c:4:1: error: e\n");
    locations.Feed(output);
    const QStringList lines = OutputLines(output);
    auto path = [&](qint64 n) {
        return LocationPath(LocationOf(locations, lines, n), locations.DirectoryAt(n), "/proj");
    };
    QCOMPARE(path(0), QStringLiteral("/proj/x.c"));
    QCOMPARE(path(1), QStringLiteral("/abs/y.c"));
    QCOMPARE(path(3), QStringLiteral("/p/z.c"));
    QCOMPARE(path(5), QStringLiteral("/proj/rel/w.c"));
}

void tst_ErrorLocations::linesArriveInPieces_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<qint64>("lines");
    QTest::addColumn<QStringList>("located");

    QTest::newRow("a line cut in the middle")
        << QStringList{"intro\r\nhel", "lo.c:5:3: err", "or: x\r\n"} << qint64(2) << QStringList{"1 hello.c:5:3:3"};
    QTest::newRow("CR LF cut between CR and LF is one line end")
        << QStringList{"a.c:1:1: error: e\r", "\nb.c:2:1: warning: w\r\n"} << qint64(2)
        << QStringList{"0 a.c:1:1:3", "1 b.c:2:1:2"};
    QTest::newRow("bare CR and bare LF end lines as the text box does")
        << QStringList{"50%\r60%\ra.c:1:1: error: e\nx"} << qint64(3) << QStringList{"2 a.c:1:1:3"};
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
    QCOMPARE(locations.CurrentLine(), lines);
    const QStringList text = OutputLines(pieces.join(QString()));
    QStringList got;
    for (qint64 n = 0; n <= lines; ++n)
        if (locations.At(n)) {
            const ErrorLocation l = LocationOf(locations, text, n);
            got << QStringLiteral("%1 %2:%3:%4:%5").arg(n).arg(l.file).arg(l.line).arg(l.column).arg(int(l.kind));
        }
    QCOMPARE(got, located);
}

void tst_ErrorLocations::countsAndNavigationFollowTheRun()
{
    ErrorLocations locations;
    locations.Feed(u"old.c:1:1: error: before the run\n");
    locations.BeginRun();
    QCOMPARE(locations.RunStartLine(), qint64(1));
    locations.Feed(u"a.c:1:1: error: one\na.c:2:1: warning: w\na.c:3:1: note: n\nplain\na.c:4:1: error: two\n");
    QCOMPARE(locations.Errors(), 2);
    QCOMPARE(locations.Warnings(), 1);

    const ErrorLocations::Line *first = locations.NextError(locations.RunStartLine() - 1, true);
    QVERIFY(first);
    QCOMPARE(first->number, qint64(1));
    const ErrorLocations::Line *second = locations.NextError(first->number, true);
    QVERIFY(second);
    QCOMPARE(second->number, qint64(5)); // the warning and the note are passed over
    QVERIFY(!locations.NextError(second->number, true));
    QCOMPARE(locations.NextError(second->number, false), first);
    QCOMPARE(locations.NextError(first->number, false)->number, qint64(0)); // old.c
}

void tst_ErrorLocations::forgottenLinesLeaveNoRecord()
{
    ErrorLocations locations;
    locations.Feed(u"a.c:1:1: error: e\nb.c:2:1: error: e\nc.c:3:1: error: e\n");
    locations.ForgetLinesBefore(2);
    QVERIFY(!locations.At(0));
    QVERIFY(!locations.At(1));
    QVERIFY(locations.At(2));
    QCOMPARE(locations.NextError(3, false)->number, qint64(2));
    QVERIFY(!locations.NextError(2, false));
    QCOMPARE(locations.Errors(), 3); // a run's count keeps what scrolled away
}

void tst_ErrorLocations::folderOutlivesItsEnteringLine()
{
    ErrorLocations locations;
    locations.Feed(u"make: Entering directory '/p/a'\nmake[1]: Entering directory '/p/a/b'\nx.c:1:1: error: e\n"
                   u"make[1]: Leaving directory '/p/a/b'\ny.c:2:1: error: e\nmake: Leaving directory '/p/a'\n"
                   u"z.c:3:1: error: e\n");
    locations.ForgetLinesBefore(2);
    QCOMPARE(locations.DirectoryAt(2), QStringLiteral("/p/a/b"));
    locations.ForgetLinesBefore(4);
    QCOMPARE(locations.DirectoryAt(4), QStringLiteral("/p/a"));
    QCOMPARE(locations.DirectoryAt(6), QString());
}

QTEST_APPLESS_MAIN(tst_ErrorLocations)
#include "tst_ErrorLocations.moc"
