/*
 * Runs a scripted tool through the shell's own tool runner and checks what its printed errors
 * become in the output window: colours, selected lines, status line texts and editors opened at a
 * place. Every test makes a Fixture, which joins the context, both windows and a build command;
 * Build() then runs that command and waits until the runner is idle. The editor is a separate
 * process that writes its arguments into a report file, so what was opened is read back from there
 * with retrying checks. An editor has to be noted after the open that started it, or it is not
 * ended with the test.
 */
#include "StartedEditors.h"
#include "app/AppContext.h"
#include "lang/Form3.h"
#include "lang/MessageLog.h"
#include "lang/ToolRunner.h"
#include "platform/MessageBoxService.h"
#include "windows/EditorHost.h"
#include "windows/Form1.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

namespace {

// Both programs are looked up in the build folder, whose path is compiled in, so they must be
// built before the tests run.
const QString FakeTool = QStringLiteral(QUANDELORY_BUILD_DIR "/fake_tool");
const QString TestEditor = QStringLiteral(QUANDELORY_BUILD_DIR "/test_editor");

// What a compiler prints for a project with a source file in another folder.
QString BuildOutput(const QString &outsideFile)
{
    // Four errors and one warning, the numbers the end line must repeat; the note and the function
    // context count as neither. The fixture writes no gone.c, so its error leads to a missing
    // file.
    return QStringLiteral("hello.c: In function 'main':\r\n"
                          "hello.c:5:3: error: expected ';' before 'return'\r\n"
                          "hello.c:8:9: warning: unused variable 'y' [-Wunused-variable]\r\n"
                          "hello.c:2:5: note: declared here\r\n"
                          "util.c:7:12: error: 'z' undeclared (first use in this function)\r\n"
                          "gone.c:1:1: error: a file that is not there\r\n")
           + outsideFile + QStringLiteral(":2:1: error: a file outside the project\r\n");
}

// The order of the members matters: editors takes its report path from dir, so dir has to be
// declared, and thereby built, before it.
struct Fixture
{
    Fixture()
    {
        // Set before the windows are made. The tests read boxes.shown afterwards to prove that no
        // message box came up.
        ctx.SetServices(&boxes);
        // Expected paths are joined from ProjectDir and compared as plain strings, so a temporary
        // folder reached through a symbolic link is resolved first.
        ctx.ProjectDir = QDir(dir.path()).canonicalPath();
        ctx.ProjectFile = ctx.ProjectDir + "/demo.qpj";
        ctx.SysIniPath = ctx.ProjectDir + "/quandelory.ini";
        ctx.WndMode = 1;
        // The two-argument arg() fills both markers in one pass, so a percent sign in the first
        // path is not taken for a marker.
        ctx.EditorPath = QStringLiteral("\"%1\" --report \"%2\"").arg(TestEditor, editors.Report());
        QDir(ctx.ProjectDir).mkdir("elsewhere");
        outside = ctx.ProjectDir + "/elsewhere/extra.c";
        for (const QString &name : {QStringLiteral("hello.c"), QStringLiteral("util.c")})
            AddSource(name);
        WriteFile(outside);

        // Form3 is given Form1, and Form1 is then told of Form3, so both links stand before either
        // window is shown.
        form1 = std::make_unique<Form1>(ctx);
        EditorHost::Install(*form1);
        form3 = new Form3(ctx, form1.get());
        form1->form3 = form3;
        form1->resize(900, 600);
        form1->show();
        form3->resize(700, 400);
        form3->Text1->resize(700, 400);
        form3->show();

        auto cmd = ctx.ToolBarCmds.Add("build");
        // The output travels as hex digits, so its line ends, quotes and blanks need no quoting on
        // the command line.
        cmd->Cmd = '"' + FakeTool + "\" bytes " + BuildOutput(outside).toUtf8().toHex();
        cmd->Mode = 0;
    }
    // The windows go first, while the context they refer to still exists. The members follow in
    // reverse order, so the editors are ended before dir removes the folder with their report.
    ~Fixture() { form1.reset(); }

    static void WriteFile(const QString &path)
    {
        // The text has three lines, so a place such as util.c:7 lies past its end; the tests look
        // at the arguments the editor got, not at where it landed.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("int main(void)\n{\n}\n");
    }
    // The key is "_c" and the file name, so util.c is found again as "_cutil.c".
    void AddSource(const QString &name)
    {
        const QString key = "_c" + name;
        auto entry = ctx.SourceFiles.Add(key);
        entry->FileName = name;
        entry->FullPath = ctx.ProjectDir + '/' + name;
        entry->Key = key;
        WriteFile(entry->FullPath);
    }
    bool Build()
    {
        // Exec() only starts the tool. The wait keeps the event loop running and gives up after 20
        // seconds with false, which the callers' QVERIFY turns into a failure.
        form1->toolRunner->Exec("build", "ビルド");
        return QTest::qWaitFor([this] { return !form1->toolRunner->IsBusy(); }, 20000);
    }
    QTextBlock Block(const QString &text) const
    {
        // Compares whole lines from the top and gives the first match, or an invalid block if
        // there is none.
        for (QTextBlock b = form3->Text1->document()->begin(); b.isValid(); b = b.next())
            if (b.text() == text)
                return b;
        return {};
    }
    QColor Colour(const QString &text) const
    {
        // Reads the formats laid over the block's layout, not those of the text itself, and looks
        // at the first range alone. A line without one gives an invalid QColor. The text must be
        // in the box, since an invalid block has no layout.
        const QList<QTextLayout::FormatRange> formats = Block(text).layout()->formats();
        return formats.isEmpty() ? QColor() : formats.first().format.foreground().color();
    }
    QString SelectedLine() const { return form3->Text1->textCursor().selectedText(); }
    QString Arguments() const { return editors.Arguments(); }
    void NoteStartedEditor() { editors.Note(ctx.procInfo); }

    QTemporaryDir dir;
    StartedEditors editors{QDir(dir.path()).canonicalPath() + "/report.txt"};
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    QString outside;
    std::unique_ptr<Form1> form1;
    Form3 *form3 = nullptr;
};

} // namespace

class tst_ErrorLines : public QObject
{
    Q_OBJECT
private slots:
    void errorsAndWarningsAreColoured();
    void doubleClickOnTheSecondErrorOpensItsLine();
    void nextAndPreviousErrorWalkTheRun();
    void contextMenuOffersNextAndPrevious();
    void errorWhoseTextWasDroppedIsReached();
};

void tst_ErrorLines::errorsAndWarningsAreColoured()
{
    Fixture f;
    QVERIFY(f.Build());
    QTRY_VERIFY(f.Block("hello.c:5:3: error: expected ';' before 'return'").isValid());
    const QColor red = f.Colour("hello.c:5:3: error: expected ';' before 'return'");
    const QColor orange = f.Colour("hello.c:8:9: warning: unused variable 'y' [-Wunused-variable]");
    QCOMPARE(red, QColor(0xD0, 0x00, 0x00));
    QCOMPARE(orange, QColor(0xB3, 0x59, 0x00));
    QCOMPARE(f.Colour("hello.c:2:5: note: declared here"), QColor());
    QCOMPARE(f.Colour("hello.c: In function 'main':"), QColor());
    QCOMPARE(f.Colour("util.c:7:12: error: 'z' undeclared (first use in this function)"), red);
    // The text itself stays as printed.
    QVERIFY(f.form3->Text1->toPlainText().contains(QString(BuildOutput(f.outside)).replace("\r\n", "\n")));
    // The log keeps CR LF as the tool printed it, whereas the text box gives LF between its
    // blocks; hence the replacement in the check above and none here.
    QVERIFY(f.ctx.messageLog->Text().contains(BuildOutput(f.outside)));
    QVERIFY(f.ctx.messageLog->Text().endsWith("ビルドコマンド完了 (エラー 4, 警告 1)\r\n"));
}

void tst_ErrorLines::doubleClickOnTheSecondErrorOpensItsLine()
{
    Fixture f;
    QVERIFY(f.Build());
    const QString second = QStringLiteral("util.c:7:12: error: 'z' undeclared (first use in this function)");
    QTRY_VERIFY(f.Block(second).isValid());
    QPlainTextEdit *text1 = f.form3->Text1;
    // A cursor's rectangle at the start of a block is a thin bar at the left edge; 20 pixels to
    // the right lies on the text of the same line.
    const QPoint spot = text1->cursorRect(QTextCursor(f.Block(second))).center() + QPoint(20, 0);
    QTest::mouseDClick(text1->viewport(), Qt::LeftButton, {}, spot);
    f.NoteStartedEditor();

    // No EditorLine is set, so the place arrives as +7 and the column 12 is not passed on. The
    // check retries because the editor writes its report in its own time.
    QTRY_COMPARE(f.Arguments(), "+7\n" + f.ctx.ProjectDir + "/util.c");
    const auto entry = f.ctx.SourceFiles.Item("_cutil.c");
    // The second double click below relies on the shell knowing the editor's window, so this has
    // to be waited for.
    QTRY_VERIFY(entry->hWnd != 0 && f.form1->IsEditorWindow(*entry));
    QCOMPARE(f.SelectedLine(), second);
    QVERIFY(f.form3->statusLine->isHidden());

    // Open already: raised, and the status line says the line could not be reached.
    QTest::mouseDClick(text1->viewport(), Qt::LeftButton, {}, spot);
    // The report is unchanged: no second editor was started.
    QCOMPARE(f.Arguments(), "+7\n" + f.ctx.ProjectDir + "/util.c");
    QVERIFY(f.form3->statusLine->isVisible());
    QCOMPARE(f.form3->statusLine->text(), QStringLiteral("util.c は既にエディターで開いています。7 行目へは移動できませんでした"));
    QVERIFY(f.boxes.shown.isEmpty());

    // A line that names no place only selects, as in any text box.
    const QTextBlock plain = f.Block("hello.c: In function 'main':");
    QVERIFY(!f.form3->OpenLine(plain.blockNumber()));
}

void tst_ErrorLines::nextAndPreviousErrorWalkTheRun()
{
    Fixture f;
    // For hello.c:5:3 this template gives the arguments --goto and 5:3; the file follows although
    // the template has no marker for it.
    f.ctx.EditorLine = "--goto %l:%c";
    QVERIFY(f.Build());
    // After the run nothing was opened by itself.
    QCOMPARE(f.Arguments(), QString());

    // The keys work wherever the focus is in the shell's windows.
    f.form1->activateWindow();
    // Shortcuts are matched in the active window, so the key press must wait for the activation.
    QVERIFY(QTest::qWaitForWindowActive(f.form1.get()));
    QTest::keyClick(f.form1.get(), Qt::Key_F4);
    f.NoteStartedEditor();
    QTRY_COMPARE(f.SelectedLine(), QStringLiteral("hello.c:5:3: error: expected ';' before 'return'"));
    QTRY_COMPARE(f.Arguments(), "--goto\n5:3\n" + f.ctx.ProjectDir + "/hello.c");

    // The warning and the note are passed over; a missing file is one status line, no box.
    f.form3->mnuNextError->trigger();
    f.NoteStartedEditor();
    QCOMPARE(f.SelectedLine(), QStringLiteral("util.c:7:12: error: 'z' undeclared (first use in this function)"));
    f.form3->mnuNextError->trigger();
    QCOMPARE(f.SelectedLine(), QStringLiteral("gone.c:1:1: error: a file that is not there"));
    QCOMPARE(f.form3->statusLine->text(), "ファイルが見つかりません: " + f.ctx.ProjectDir + "/gone.c");
    QVERIFY(f.boxes.shown.isEmpty());

    // A file outside the project opens in an editor of its own and is not added.
    f.form3->mnuNextError->trigger();
    f.NoteStartedEditor();
    // The report gathers what every editor got, so just its end is compared.
    QTRY_VERIFY(f.Arguments().endsWith("--goto\n2:1\n" + f.outside));
    // Still the two files the fixture added, hello.c and util.c.
    QCOMPARE(f.ctx.SourceFiles.Count(), 2);
    QCOMPARE(f.ctx.OtherFiles.Count(), 0);
    QVERIFY(f.form3->statusLine->isHidden());

    f.form3->mnuNextError->trigger();
    QCOMPARE(f.form3->statusLine->text(), QStringLiteral("次のエラーはありません"));
    f.form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.form1.get()));
    // The failed step forward left the position on the fourth error, so one step back is the
    // third.
    QTest::keyClick(f.form1.get(), Qt::Key_F4, Qt::ShiftModifier);
    QCOMPARE(f.SelectedLine(), QStringLiteral("gone.c:1:1: error: a file that is not there"));

    // A new run starts again at its first error.
    QVERIFY(f.Build());
    f.form3->mnuNextError->trigger();
    QCOMPARE(f.SelectedLine(), QStringLiteral("hello.c:5:3: error: expected ';' before 'return'"));
    // Both runs printed this line and Block() finds the upper one, so a larger number means the
    // lower one is selected.
    QVERIFY(f.form3->Text1->textCursor().block().blockNumber()
            > f.Block("hello.c:5:3: error: expected ';' before 'return'").blockNumber()); // the second run's
}

void tst_ErrorLines::contextMenuOffersNextAndPrevious()
{
    Fixture f;
    QPlainTextEdit *text1 = f.form3->Text1;
    QStringList captions;
    bool shown = false;
    // Set before the signal is sent, so that it can fire even if the menu's own event loop holds
    // up the emit; closing the menu then ends that loop.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = true;
        for (const QAction *action : menu->actions())
            captions << action->text();
        menu->close();
    });
    emit text1->customContextMenuRequested(QPoint(10, 10));
    QTRY_VERIFY(shown);
    QVERIFY(captions.contains("次のエラー"));
    QVERIFY(captions.contains("前のエラー"));
    QCOMPARE(f.form3->mnuNextError->shortcut(), QKeySequence(Qt::Key_F4));
    QCOMPARE(f.form3->mnuPreviousError->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F4));
}

void tst_ErrorLines::errorWhoseTextWasDroppedIsReached()
{
    Fixture f;
    const QString error = QStringLiteral("hello.c:5:3: error: expected ';' before 'return'");
    const QByteArray warning = "util.c:%d:1: warning: a long build's warning\r\n"; // 46 characters and more
    // The error goes out ahead of 800 warnings of at least 46 characters, 36,800 in all, which
    // pushes it out of the log.
    f.ctx.ToolBarCmds.Item("build")->Cmd = QStringLiteral("\"%1\" repeat %2 800 %3")
                                               .arg(FakeTool, (error + "\r\n").toUtf8().toHex(), warning.toHex());
    QVERIFY(f.Build());
    // Makes sure of the premise: without the loss of the text, the checks below would prove
    // nothing.
    QVERIFY(!f.ctx.messageLog->Text().contains(error));

    f.form3->mnuNextError->trigger();
    f.NoteStartedEditor();
    // There is no line left to select, so the status line shows the error's text instead, and the
    // selection stays empty.
    QCOMPARE(f.form3->statusLine->text(), error);
    QTRY_COMPARE(f.Arguments(), "+5\n" + f.ctx.ProjectDir + "/hello.c");
    QVERIFY(f.form3->statusLine->isVisible());
    QCOMPARE(f.form3->Text1->textCursor().selectedText(), QString());
    f.form3->mnuNextError->trigger();
    QCOMPARE(f.form3->statusLine->text(), QStringLiteral("次のエラーはありません"));
}

// The Q_OBJECT class is defined in this source file, so the output of moc has to be included after
// it.
QTEST_MAIN(tst_ErrorLines)
#include "tst_ErrorLines.moc"
