/*
 * Checks the rules for launching an external editor and for picking its window out of those that
 * appear. The capture tests fill an AppContext, feed window ids one at a time to EnumEditorWindow,
 * then read back the entry and the CaptureDone flag. The other tests compare plain return values
 * for command lines, captions and positions. A RecordingEditorWindows object stands in for the
 * window system, so no real editor or window is needed.
 */
#include "app/AppContext.h"
#include "windows/EditorCapture.h"
#include "windows/EditorWindows.h"

#include <QSet>
#include <QtTest>


class tst_EditorRule : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without
    // the suffix runs once per row. Renaming one of a pair breaks the link, and QFETCH then finds
    // no data.
    void capturedWindow_data();
    void capturedWindow();
    void sourceTakesTheWindowItHoldsWithoutAsking();
    void editorCommandKeepsThePathWhole_data();
    void editorCommandKeepsThePathWhole();
    void lineArgumentsComeBeforeThePath_data();
    void lineArgumentsComeBeforeThePath();
    void captionNamesTheFile_data();
    void captionNamesTheFile();
    void sdiEditorAvoidsTheMainWindow_data();
    void sdiEditorAvoidsTheMainWindow();
};

void tst_EditorRule::capturedWindow_data()
{
    // Each value streamed into a row must have exactly the type of its column, hence the quintptr
    // casts on plain numbers.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<quintptr>("recorded");
    QTest::addColumn<bool>("recordedLive");
    QTest::addColumn<quintptr>("expected");
    QTest::addColumn<bool>("captureDone");

    // The editor lists windows 11, 12, 13 in this order.
    QTest::newRow("source takes the first") << "c" << quintptr(0) << false << quintptr(11) << true;
    QTest::newRow("source replaces a dead window") << "c" << quintptr(5) << false << quintptr(11) << true;
    // Window 5 is alive but not among the listed ones. None of 11, 12 and 13 replaces it, so
    // CaptureDone stays false.
    QTest::newRow("source keeps a live window") << "c" << quintptr(5) << true << quintptr(5) << false;
    // Each call overwrites the entry for this kind, going 11, 12, 13. The capture is never marked
    // done, because a later window may still follow.
    QTest::newRow("other takes the last") << "o" << quintptr(0) << false << quintptr(13) << false;
    QTest::newRow("other replaces even a live window") << "o" << quintptr(5) << true << quintptr(13) << false;
}

void tst_EditorRule::capturedWindow()
{
    QFETCH(QString, kind);
    QFETCH(quintptr, recorded);
    QFETCH(bool, recordedLive);
    QFETCH(quintptr, expected);
    QFETCH(bool, captureDone);

    AppContext ctx;
    const QString key = QStringLiteral("_") + kind + QStringLiteral("a.c");
    // The same kind selects both the list here and OpenKind below. The key, such as "_ca.c", must
    // equal OpenKey for the entry to be found.
    auto entry = (kind == QLatin1String("c") ? ctx.SourceFiles : ctx.OtherFiles).Add(key);
    entry->hWnd = recorded;
    // An entry of the same name in the other list must stay untouched.
    auto bystander = (kind == QLatin1String("c") ? ctx.OtherFiles : ctx.SourceFiles).Add(key);
    ctx.OpenKind = kind;
    ctx.OpenKey = key;
    RecordingEditorWindows windows;
    windows.live = {11, 12, 13};
    // Only a row that calls its recorded window live adds it to the set. Otherwise id 5 counts as
    // dead and the first listed window takes its place.
    if (recordedLive)
        windows.live.insert(recorded);

    // All three ids are passed even after a capture is done, so the source rows also prove that 12
    // and 13 do not displace 11.
    for (const quintptr hwnd : {quintptr(11), quintptr(12), quintptr(13)})
        EnumEditorWindow(ctx, windows, hwnd);

    QCOMPARE(entry->hWnd, expected);
    QCOMPARE(ctx.CaptureDone, captureDone);
    QCOMPARE(bystander->hWnd, quintptr(0));
}

// A new editor window may get the id of the window the entry held before.
// Asking the server whether that id is alive costs a round trip, which an X
// server busy with the window's map answers late.
void tst_EditorRule::sourceTakesTheWindowItHoldsWithoutAsking()
{
    AppContext ctx;
    const QString key = QStringLiteral("_ca.c");
    auto entry = ctx.SourceFiles.Add(key);
    entry->hWnd = 11;
    ctx.OpenKind = QStringLiteral("c");
    ctx.OpenKey = key;
    RecordingEditorWindows windows;
    // Window 11 is live on purpose. Treated as just another live window it would be kept with
    // CaptureDone false, as in the table above, so the match with the held id has to be recognised
    // first.
    windows.live = {11, 12};

    for (const quintptr hwnd : {quintptr(11), quintptr(12)})
        EnumEditorWindow(ctx, windows, hwnd);

    QCOMPARE(entry->hWnd, quintptr(11));
    QVERIFY(ctx.CaptureDone);
    QVERIFY2(windows.asked.isEmpty(), "the server was asked about a window just found");
}

void tst_EditorRule::editorCommandKeepsThePathWhole_data()
{
    QTest::addColumn<QString>("editorPath");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("blank in the path") << "/usr/bin/ed" << "/home/u/My Files/a.c"
                                       << QStringList{"/usr/bin/ed", "/home/u/My Files/a.c"};
    QTest::newRow("editor with options") << "xterm -e vi" << "/p/a b.c"
                                         << QStringList{"xterm", "-e", "vi", "/p/a b.c"};
    // The quotes group the blank in the editor path and are then dropped. The semicolon and tilde
    // in the file name stay literal characters of one argument.
    QTest::newRow("quoted editor path") << "\"/opt/my ed/ed\" -f" << "/p/x;rm -rf ~.c"
                                        << QStringList{"/opt/my ed/ed", "-f", "/p/x;rm -rf ~.c"};
}

void tst_EditorRule::editorCommandKeepsThePathWhole()
{
    QFETCH(QString, editorPath);
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    QCOMPARE(EditorCommand(editorPath, file), expected);
}

void tst_EditorRule::lineArgumentsComeBeforeThePath_data()
{
    QTest::addColumn<QString>("editorLine");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("default") << AppContext().EditorLine << 3 << QStringList{"xterm", "-e", "vi", "+12", "/p/a b.c"};
    QTest::newRow("line and column in one word") << "+%l:%c" << 3 << QStringList{"xterm", "-e", "vi", "+12:3", "/p/a b.c"};
    // Column 0 comes out as 1, while the line stays at 12.
    QTest::newRow("each word one argument") << "--line %l --column %c" << 0
                                            << QStringList{"xterm", "-e", "vi", "--line", "12", "--column", "1", "/p/a b.c"};
    QTest::newRow("a quoted word stays one") << "\"-c call cursor(%l, %c)\"" << 7
                                             << QStringList{"xterm", "-e", "vi", "-c call cursor(12, 7)", "/p/a b.c"};
    QTest::newRow("empty: no line given") << "" << 3 << QStringList{"xterm", "-e", "vi", "/p/a b.c"};
    // EditorLineArguments is not given the file, so %f is filled in by EditorCommand. The path is
    // then not appended a second time, and its blank does not split the word.
    QTest::newRow("path joined to the line") << "--goto %f:%l:%c" << 3
                                             << QStringList{"xterm", "-e", "vi", "--goto", "/p/a b.c:12:3"};
}

void tst_EditorRule::lineArgumentsComeBeforeThePath()
{
    QFETCH(QString, editorLine);
    QFETCH(int, column);
    QFETCH(QStringList, expected);
    QCOMPARE(EditorCommand("xterm -e vi", "/p/a b.c", EditorLineArguments(editorLine, 12, column)), expected);
}

void tst_EditorRule::captionNamesTheFile_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("caption");
    QTest::newRow("title names the file") << "a.c - /p - Geany" << "a.c" << "a.c - /p - Geany";
    QTest::newRow("title does not") << "vi" << "a.c" << "a.c - vi";
    // A title of blanks counts as empty, so the caption is the bare file name with no separator.
    QTest::newRow("no title") << "  " << "a.c" << "a.c";
    QTest::newRow("no file known") << "vi" << "" << "vi";
}

void tst_EditorRule::captionNamesTheFile()
{
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    QFETCH(QString, caption);
    QCOMPARE(EditorCaption(title, fileName), caption);
}

void tst_EditorRule::sdiEditorAvoidsTheMainWindow_data()
{
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QPoint>("expected");
    // The editor's frame is 400 x 300; the corner is 0,0.
    QTest::newRow("main window elsewhere") << QRect(500, 400, 700, 80) << QPoint(0, 0);
    QTest::newRow("strip across the top") << QRect(0, 0, 1280, 80) << QPoint(0, 80);
    // The strip covers y 250 to 309 and the editor would cover 0 to 299, so they overlap. The
    // editor moves to 250 + 60 = 310, just below the strip.
    QTest::newRow("strip lower down, still covered") << QRect(100, 250, 800, 60) << QPoint(0, 310);
    // The editor covers x 0 to 399 and the main window starts at 400. They share no pixel, so
    // nothing moves.
    QTest::newRow("touching only at the edge") << QRect(400, 0, 300, 60) << QPoint(0, 0);
}

void tst_EditorRule::sdiEditorAvoidsTheMainWindow()
{
    QFETCH(QRect, mainFrame);
    QFETCH(QPoint, expected);
    QCOMPARE(SdiEditorPosition(QPoint(0, 0), QSize(400, 300), mainFrame), expected);
}

// The appless main creates no application object, so the functions tested here must work without
// one. The moc include is needed because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(tst_EditorRule)
#include "tst_EditorRule.moc"
