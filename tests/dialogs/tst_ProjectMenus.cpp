/*
 * Runs the project entries of the main window's menus from the click to the result: creating and
 * opening a project, adding files, making new ones and releasing them. For each test, init writes
 * a small language file and a template, builds Form1 with its child forms and connects the menus;
 * a test then triggers an action and checks the context, the tree nodes, the project file and the
 * disk together. File picks, message answers and editor windows are scripted or recorded, and must
 * be set before the trigger because the dialogs block inside it. One test starts a separate editor
 * program instead.
 */
#include "DialogTestSupport.h"
#include "dialogs/DialogMenus.h"
#include "lang/Form3.h"
#include "lang/Form6.h"
#include "lang/MessageLog.h"
#include "project/Form2.h"
#include "project/Form5.h"
#include "project/Form8.h"
#include "windows/EditorHost.h"
#include "windows/EditorWindows.h"
#include "windows/Form1.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Compared as a whole, CR LF included.
const QString Question = QStringLiteral("選択されたファイルをプロジェクトから解放します\r\nよろしいですか？");

} // namespace

class TestProjectMenus : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuEntriesOpenTheirDialogs_data();
    void menuEntriesOpenTheirDialogs();
    void newProjectCreatesAndOpens();
    void newProjectCancelledInLanguageSelection();
    void newProjectCancelledInProjectDialog();
    void openProject();
    void openProjectCancelled();
    void addExistingFile();
    void addSourceFileOpensEditor();
    void addFileCancelled();
    void newFile();
    void newFileRefusesBadNames_data();
    void newFileRefusesBadNames();
    void newFileOverExistingFileAsksFirst_data();
    void newFileOverExistingFileAsksFirst();
    void releaseFile_data();
    void releaseFile();
    void releaseAskedNo();
    void releaseNeedsFileNode_data();
    void releaseNeedsFileNode();

private:
    // Reads from the project the context currently names, so it is of use only once one has been
    // opened or created.
    QString Ini(const QString &section, const QString &key) const
    {
        return f->ctx->ini.GetIniString(section, key, QStringLiteral("<none>"), f->ctx->ProjectFile);
    }
    // A project of the folder work/prj, opened as the File menu would.
    void OpenTestProject(const QByteArray &lists = {})
    {
        // Without lists the project has no files, so the counts start at zero.
        WriteFile(projectFile, "[MAIN]\r\nPROJECT-NAME=p\r\nLANGFILE=c.qln\r\n" + lists);
        // This replaces the scripted answers and leaves one recorded picker call. Tests therefore
        // set their own answers after opening, and clear the calls if they count them.
        f->picker.answers = {projectFile};
        form1->mnuFileOpenproject->trigger();
    }
    // Keys are "_c" for source files or "_o" for others, followed by the path within the project,
    // as in "_cmain.c". The bare prefixes are the group nodes. The result is null when there is no
    // such node.
    QTreeWidgetItem *FileNode(const QString &key) const { return form1->form2->Node(key); }

    std::unique_ptr<DialogFixture> f;
    std::unique_ptr<MessageLog> log;
    std::unique_ptr<Form1> form1;
    // Unlike the pointers above, this object lives through all the tests, so init has to empty it.
    RecordingEditorWindows editors;
    QString workDir;
    QString projectFile;
};

void TestProjectMenus::init()
{
    f = std::make_unique<DialogFixture>();
    editors.live.clear();
    editors.calls.clear();
    log = std::make_unique<MessageLog>(*f->ctx);
    // The context gets a plain pointer; log keeps the ownership.
    f->ctx->messageLog = log.get();
    // The command "true" ends at once, so adding a source file starts no editor that would stay
    // open.
    f->ctx->EditorPath = QStringLiteral("true");
    // c and h make a file a source file; other extensions go to the other list. The blank before h
    // is deliberate and turns up again in the picker filter that addExistingFile expects.
    WriteFile(f->ExePath(QStringLiteral("c.qln")), "[MAIN]\r\nLANG=C\r\nSOURCE=c, h\r\n");
    WriteFile(f->ExePath(QStringLiteral("default.dat")), "[MAIN]\r\nPROJECT-NAME=template\r\n");
    workDir = f->ExePath(QStringLiteral("work"));
    projectFile = workDir + QStringLiteral("/prj/prj.qpj");
    QDir().mkpath(workDir);
    form1 = std::make_unique<Form1>(*f->ctx);
    // The child forms and the editor recorder are in place before the menus are connected and the
    // window is shown.
    form1->form2 = new Form2(*f->ctx, form1.get());
    form1->form3 = new Form3(*f->ctx, form1.get());
    form1->editorWindows = &editors;
    ConnectDialogMenus(*form1);
    form1->show();
}

void TestProjectMenus::cleanup()
{
    // init replaces the fixture before it builds a new Form1, so the window made from the old
    // context must be gone by then.
    form1.reset();
    // The working directory belongs to the process, not to the fixture, and would otherwise carry
    // over into the next test.
    QDir::setCurrent(QStringLiteral(QUANDELORY_BUILD_DIR));
}

void TestProjectMenus::menuEntriesOpenTheirDialogs_data()
{
    // The column opens holds either the object name of the expected dialog or the filter expected
    // from the file picker.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("opens");
    QTest::newRow("new project") << QStringLiteral("mnuFileNewproject") << QStringLiteral("Form6");
    QTest::newRow("open project") << QStringLiteral("mnuFileOpenproject")
                                  << QStringLiteral("プロジェクトファイル(*.qpj)|*.qpj");
    QTest::newRow("add new file") << QStringLiteral("mnuFileAddNew") << QStringLiteral("Form8");
    QTest::newRow("popup: add new file") << QStringLiteral("mnuPopupFileaddNew") << QStringLiteral("Form8");
    // The extension list is empty because no project, and so no language, is open in this test.
    QTest::newRow("add existing file") << QStringLiteral("mnuFileAddOpen")
                                       << QStringLiteral("ソースファイル()||すべてのファイル(*.*)|*.*");
    QTest::newRow("popup: add existing file") << QStringLiteral("mnuPopupFileaddOpen")
                                              << QStringLiteral("ソースファイル()||すべてのファイル(*.*)|*.*");
    QTest::newRow("environment settings") << QStringLiteral("mnuCustom") << QStringLiteral("Form4");
    QTest::newRow("project settings") << QStringLiteral("mnuCustPrj") << QStringLiteral("Form10");
    QTest::newRow("version") << QStringLiteral("mnuVer") << QStringLiteral("Form11");
}

void TestProjectMenus::menuEntriesOpenTheirDialogs()
{
    QFETCH(QString, action);
    QFETCH(QString, opens);
    auto *entry = form1->findChild<QAction *>(action);
    QVERIFY(entry);
    // Triggering a disabled action does nothing, and this test opens no project that could enable
    // the entries.
    entry->setEnabled(true);
    // The dialog names start with F and the picker filters with Japanese text, so the first letter
    // tells the two kinds apart.
    if (opens.startsWith(u'F')) {
        QString shown;
        // Asking for QDialog accepts any of the forms; the object name then tells which one came
        // up.
        WhenShown<QDialog>([&](QDialog *dialog) { shown = dialog->objectName(); });
        entry->trigger();
        QCOMPARE(shown, opens);
        QVERIFY(f->picker.calls.isEmpty());
        return;
    }
    // No answer is scripted, so the pick counts as cancelled and only the request itself is
    // checked.
    entry->trigger();
    QCOMPARE(f->picker.calls.size(), 1);
    QCOMPARE(f->picker.calls.first().filter, opens);
    QCOMPARE(f->picker.calls.first().iomode, QStringLiteral("OPEN"));
    QVERIFY(f->picker.calls.first().fileName.isEmpty());
    QCOMPARE(f->picker.calls.first().owner, form1.get());
}

void TestProjectMenus::newProjectCreatesAndOpens()
{
    f->picker.answers = {workDir};
    QString caption;
    // Both dialogs open one after the other within the single trigger below, so both sets of steps
    // are registered first.
    WhenShown<Form6>([](Form6 *d) {
        QCOMPARE(d->List1->currentItem()->text(), QStringLiteral("C"));
        d->Command1->click();
    });
    WhenShown<Form5>([&](Form5 *d) {
        caption = d->windowTitle();
        // Folder before name: the location becomes workDir plus "/hello world", and the project
        // file of the same name goes inside it.
        d->Command1->click();
        d->Text2->setText(QStringLiteral("hello world"));
        d->Text3->setText(QStringLiteral("はじめて"));
        d->Command2->click();
    });
    form1->mnuFileNewproject->trigger();
    // The language chosen in Form6 is added to the title in brackets.
    QCOMPARE(caption, QStringLiteral("新規プロジェクトの作成[C]"));
    const QString created = workDir + QStringLiteral("/hello world/hello world.qpj");
    QCOMPARE(f->ctx->ProjectFile, created);
    QCOMPARE(form1->form3->projectFileName->text(), created);
    QCOMPARE(Ini(QStringLiteral("MAIN"), QStringLiteral("LANGFILE")), QStringLiteral("c.qln"));
    QCOMPARE(Ini(QStringLiteral("MAIN"), QStringLiteral("PROJECT-NAME")), QStringLiteral("はじめて"));
    // Opened: the language is taken on and no second project can be made.
    QCOMPARE(f->ctx->LangName, QStringLiteral("C"));
    QCOMPARE(f->ctx->ProjectDir, workDir + QStringLiteral("/hello world"));
    QCOMPARE(f->ctx->SourceCount, qint16(0));
    QVERIFY(!form1->mnuFileNewproject->isEnabled());
    QVERIFY(!form1->mnuFileOpenproject->isEnabled());
    QVERIFY(form1->mnuCustPrj->isEnabled());
}

void TestProjectMenus::newProjectCancelledInLanguageSelection()
{
    // Marker values that differ from anything the menu would set, so a change or a reset to empty
    // would be seen.
    f->ctx->LangName = QStringLiteral("before");
    f->ctx->ProjectFile = QStringLiteral("/x/before.qpj");
    WhenShown<Form6>([](Form6 *d) { d->Command3->click(); });
    form1->mnuFileNewproject->trigger();
    QCOMPARE(f->ctx->LangName, QStringLiteral("before"));
    QCOMPARE(f->ctx->ProjectFile, QStringLiteral("/x/before.qpj"));
    QVERIFY(form1->mnuFileNewproject->isEnabled());
}

void TestProjectMenus::newProjectCancelledInProjectDialog()
{
    f->ctx->LangName = QStringLiteral("before");
    f->ctx->ProjectFile = QStringLiteral("/x/before.qpj");
    // The language is accepted here and only the second dialog is cancelled, so what the first one
    // changed has to be taken back in part.
    WhenShown<Form6>([](Form6 *d) { d->Command1->click(); });
    WhenShown<Form5>([this](Form5 *d) {
        d->Text1->setText(workDir + QStringLiteral("/p"));
        d->Text2->setText(QStringLiteral("p"));
        d->Command3->click();
    });
    form1->mnuFileNewproject->trigger();
    QCOMPARE(f->ctx->ProjectFile, QStringLiteral("/x/before.qpj"));
    QCOMPARE(form1->form3->projectFileName->text(), QStringLiteral("/x/before.qpj"));
    QCOMPARE(f->ctx->LangName, QStringLiteral("before"));
    // LangFile keeps the choice made in Form6, whereas LangName and ProjectFile are as they were
    // before the menu.
    QCOMPARE(f->ctx->LangFile, QStringLiteral("c.qln"));
    QVERIFY(QDir(workDir).isEmpty());
    QVERIFY(form1->mnuFileNewproject->isEnabled());
}

void TestProjectMenus::openProject()
{
    WriteFile(workDir + QStringLiteral("/prj/main.c"), "");
    // The list uses backslashes and a leading ".\"; the node key below has neither.
    OpenTestProject("[SOURCE]\r\nN=1\r\n1=.\\main.c\r\n");
    QCOMPARE(f->ctx->ProjectFile, projectFile);
    QCOMPARE(form1->form3->projectFileName->text(), projectFile);
    QCOMPARE(f->ctx->SourceCount, qint16(1));
    QVERIFY(FileNode(QStringLiteral("_cmain.c")));
    QVERIFY(!form1->mnuFileNewproject->isEnabled());
    QVERIFY(!form1->mnuFileOpenproject->isEnabled());
}

void TestProjectMenus::openProjectCancelled()
{
    // With no scripted answer the picker reports a cancel.
    form1->mnuFileOpenproject->trigger();
    QCOMPARE(f->picker.calls.size(), 1);
    QVERIFY(f->ctx->ProjectFile.isEmpty());
    QVERIFY(form1->form3->projectFileName->text().isEmpty());
    QVERIFY(form1->mnuFileOpenproject->isEnabled());
}

void TestProjectMenus::addExistingFile()
{
    OpenTestProject();
    const QString notes = workDir + QStringLiteral("/prj/notes.txt");
    WriteFile(notes, "keep");
    // Drops the call made by opening the project, so that the count below covers the menu entry
    // alone.
    f->picker.calls.clear();
    f->picker.answers = {notes};
    form1->mnuFileAddOpen->trigger();
    QCOMPARE(f->picker.calls.size(), 1);
    // The extensions as the language file writes them, blank included.
    QCOMPARE(f->picker.calls.first().filter,
             QStringLiteral("ソースファイル(*.c;*. h)|*.c;*. h|すべてのファイル(*.*)|*.*"));
    QCOMPARE(f->picker.calls.first().fileName, f->ctx->ProjectDir); // starts in the project folder
    QCOMPARE(f->ctx->OtherCount, qint16(1));
    // txt is not among the language's extensions, so the file goes to the other list.
    QVERIFY(FileNode(QStringLiteral("_onotes.txt")));
    // Entries are written relative to the project folder and with forward slashes.
    QCOMPARE(Ini(QStringLiteral("OTHER"), QStringLiteral("1")), QStringLiteral("./notes.txt"));
    // Adding an existing file must not empty it, unlike making a new one over it.
    QCOMPARE(ReadFileBytes(notes), QByteArray("keep"));
}

// The editor is the test editor, whose X11 window is taken into the editor pane.
void TestProjectMenus::addSourceFileOpensEditor()
{
    EditorHost *host = EditorHost::Install(*form1);
    const QString report = f->ExePath(QStringLiteral("report.txt"));
    // Replaces the harmless command from init. The quotes keep paths with blanks together as one
    // argument, and the arg call with two values fills both places in one pass, so a percent sign
    // in the first path is not taken for a place marker.
    f->ctx->EditorPath = QStringLiteral("\"%1\" --report \"%2\"")
                             .arg(QStringLiteral(QUANDELORY_BUILD_DIR "/test_editor"), report);
    OpenTestProject();
    const QString source = workDir + QStringLiteral("/prj/sub/main.c");
    WriteFile(source, "int main;");
    f->picker.answers = {source};
    form1->mnuPopupFileaddOpen->trigger();

    QCOMPARE(f->ctx->SourceCount, qint16(1));
    // Items are counted from 1, as in the ini lists.
    const auto entry = f->ctx->SourceFiles.Item(1);
    QVERIFY(entry && entry->hWnd != 0);
    QMdiSubWindow *sub = host->SubWindowOf(entry->hWnd);
    QVERIFY(sub);
    QCOMPARE(sub->mdiArea(), form1->Picture4);
    // The window appears only while events are processed, so this waits and tries again instead of
    // checking once.
    QTRY_VERIFY(sub->isVisible());
    QVERIFY(ReadFileBytes(report).contains("arg " + QFile::encodeName(source)));
    QCOMPARE(Ini(QStringLiteral("SOURCE"), QStringLiteral("1")), QStringLiteral("./sub/main.c"));
    form1->close(); // gives the editor back and asks it to close
}

void TestProjectMenus::addFileCancelled()
{
    OpenTestProject();
    // Comparing the bytes also catches a changed list that would leave the counts alone.
    const QByteArray before = ReadFileBytes(projectFile);
    form1->mnuFileAddOpen->trigger();
    QCOMPARE(f->ctx->SourceCount + f->ctx->OtherCount, 0);
    QCOMPARE(ReadFileBytes(projectFile), before);
}

void TestProjectMenus::newFile()
{
    OpenTestProject();
    WhenShown<Form8>([this](Form8 *d) {
        QCOMPARE(d->Text1->text(), f->ctx->ProjectDir + u'/');
        // The cursor stands after the closing slash, so the insert below adds the file name to the
        // folder.
        QCOMPARE(d->Text1->cursorPosition(), d->Text1->text().size());
        d->Text1->insert(QStringLiteral("新しい file.c"));
        d->Command1->click();
    });
    form1->mnuFileAddNew->trigger();
    const QString created = workDir + QStringLiteral("/prj/新しい file.c");
    QVERIFY(QFileInfo(created).isFile());
    QCOMPARE(QFileInfo(created).size(), 0);
    // NewFN must be empty again once the file has been added.
    QVERIFY(f->ctx->NewFN.isEmpty());
    QCOMPARE(f->ctx->SourceCount, qint16(1));
    QCOMPARE(Ini(QStringLiteral("SOURCE"), QStringLiteral("1")), QStringLiteral("./新しい file.c"));
}

void TestProjectMenus::newFileRefusesBadNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("ファイル名が無効です");
    QTest::newRow("empty") << QString() << invalid;
    // A path that ends in a slash names no file, even though the folder exists. This is the text
    // the dialog starts with, so confirming it unchanged is refused.
    QTest::newRow("the project folder") << QStringLiteral("<dir>/") << invalid;
    QTest::newRow("missing folder") << QStringLiteral("<dir>/no such/x.c") << QStringLiteral("フォルダー <dir>/no such がありません");
    QTest::newRow("folder that cannot be written")
        << UnwritableFolder() + QStringLiteral("/x.c")
        << QStringLiteral("フォルダー %1 に書き込めないため、ファイルを作成できません").arg(UnwritableFolder());
}

void TestProjectMenus::newFileRefusesBadNames()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    OpenTestProject();
    // The project folder is known only after opening, so it is put into the name and the expected
    // message here.
    name.replace(QStringLiteral("<dir>"), f->ctx->ProjectDir);
    message.replace(QStringLiteral("<dir>"), f->ctx->ProjectDir);
    bool stayedOpen = false;
    WhenShown<Form8>([&](Form8 *d) {
        d->Text1->setText(name);
        d->Command1->click();
        // The text must stay as typed, so that the user can correct it.
        stayedOpen = d->isVisible() && d->Text1->text() == name;
        // Closes the dialog; the trigger does not return before that.
        d->Command2->click();
    });
    form1->mnuPopupFileaddNew->trigger();
    QVERIFY(stayedOpen);
    QCOMPARE(f->messages.shown.size(), 1);
    QCOMPARE(f->messages.shown.first().text, message);
    QCOMPARE(f->messages.shown.first().icon, MsgIcon::Error);
    QCOMPARE(f->ctx->SourceCount + f->ctx->OtherCount, 0);
    QVERIFY(f->ctx->NewFN.isEmpty());
    QVERIFY(!FileNode(QStringLiteral("_cx.c")));
}

void TestProjectMenus::newFileOverExistingFileAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes: emptied and added") << true;
    QTest::newRow("no: kept, dialog open") << false;
}

void TestProjectMenus::newFileOverExistingFileAsksFirst()
{
    QFETCH(bool, yes);
    OpenTestProject();
    const QString existing = f->ctx->ProjectDir + QStringLiteral("/readme.txt");
    WriteFile(existing, "precious");
    // Answers the question asked because the file already exists.
    f->messages.answers = {yes ? MsgResult::Yes : MsgResult::No};
    bool stayedOpen = false;
    WhenShown<Form8>([&](Form8 *d) {
        d->Text1->setText(existing);
        d->Command1->click();
        // After Yes the dialog has already closed, so it needs cancelling only after No.
        stayedOpen = d->isVisible();
        if (stayedOpen)
            d->Command2->click();
    });
    form1->mnuFileAddNew->trigger();
    QCOMPARE(f->messages.shown.size(), 1);
    // No is the default button because Yes destroys the file's content.
    QCOMPARE(f->messages.shown.first().buttons, MsgButtons::YesNoDefaultNo);
    QCOMPARE(stayedOpen, !yes);
    QCOMPARE(ReadFileBytes(existing), yes ? QByteArray() : QByteArray("precious"));
    QCOMPARE(f->ctx->OtherCount, qint16(yes ? 1 : 0));
}

void TestProjectMenus::releaseFile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("windowLive");
    QTest::newRow("source file, editor open") << QStringLiteral("_cmain.c") << true;
    QTest::newRow("source file, editor gone") << QStringLiteral("_cmain.c") << false;
    QTest::newRow("other file") << QStringLiteral("_oreadme.txt") << false;
}

void TestProjectMenus::releaseFile()
{
    QFETCH(QString, key);
    QFETCH(bool, windowLive);
    WriteFile(workDir + QStringLiteral("/prj/main.c"), "int main;");
    WriteFile(workDir + QStringLiteral("/prj/util.c"), "");
    WriteFile(workDir + QStringLiteral("/prj/readme.txt"), "");
    // Two source files and one other file: releasing main.c leaves 1 and 1, releasing readme.txt
    // leaves 2 and 0.
    OpenTestProject("[SOURCE]\r\nN=2\r\n1=.\\main.c\r\n2=.\\util.c\r\n[OTHER]\r\nN=1\r\n1=.\\readme.txt\r\n");
    const bool source = key.startsWith(QStringLiteral("_c"));
    uC_FileHead &files = source ? f->ctx->SourceFiles : f->ctx->OtherFiles;
    // An invented window number, written into the entry by hand. It counts as an open editor only
    // when it is also in editors.live.
    const quintptr window = 0x4a0001;
    files.Item(key)->hWnd = window;
    if (windowLive)
        editors.live.insert(window);
    // The menu entry works on the node selected in the tree.
    FileNode(key)->setSelected(true);
    f->messages.answers = {MsgResult::Yes};

    form1->mnuPopupFiledel->trigger();

    QCOMPARE(f->messages.shown.size(), 1);
    QCOMPARE(f->messages.shown.first().text, Question);
    QCOMPARE(f->messages.shown.first().icon, MsgIcon::Question);
    QCOMPARE(f->messages.shown.first().buttons, MsgButtons::YesNo);
    QVERIFY(!files.Contains(key));
    QCOMPARE(f->ctx->SourceCount, qint16(source ? 1 : 2));
    QCOMPARE(f->ctx->OtherCount, qint16(source ? 1 : 0));
    QVERIFY(!FileNode(key));
    // Only a window that still exists may be asked to close. The number is recorded in decimal, so
    // the expected call is "close 4849665".
    QCOMPARE(editors.calls, windowLive ? QStringList{QStringLiteral("close %1").arg(window)} : QStringList{});
    // Releasing takes the file out of the project but not off the disk. mid(2) cuts the prefix, so
    // "_cmain.c" gives "main.c".
    QVERIFY(QFile::exists(workDir + QStringLiteral("/prj/") + key.mid(2)));
    QCOMPARE(Ini(QStringLiteral("SOURCE"), QStringLiteral("N")), source ? QStringLiteral("1") : QStringLiteral("2"));
    QCOMPARE(Ini(QStringLiteral("OTHER"), QStringLiteral("N")), source ? QStringLiteral("1") : QStringLiteral("0"));
    // The list closes up: util.c moves from entry 2 to entry 1 and is written with a forward
    // slash.
    if (source)
        QCOMPARE(Ini(QStringLiteral("SOURCE"), QStringLiteral("1")), QStringLiteral("./util.c"));

    // A released file can join again.
    f->picker.answers = {workDir + QStringLiteral("/prj/") + key.mid(2)};
    form1->mnuFileAddOpen->trigger();
    QVERIFY(files.Contains(key));
    QVERIFY(FileNode(key));
}

void TestProjectMenus::releaseAskedNo()
{
    WriteFile(workDir + QStringLiteral("/prj/main.c"), "");
    OpenTestProject("[SOURCE]\r\nN=1\r\n1=.\\main.c\r\n");
    const QByteArray before = ReadFileBytes(projectFile);
    f->ctx->SourceFiles.Item(1)->hWnd = 7;
    editors.live.insert(7);
    FileNode(QStringLiteral("_cmain.c"))->setSelected(true);
    // No answer is scripted, so the question is asked but not answered with Yes.
    form1->mnuPopupFiledel->trigger();
    QCOMPARE(f->messages.shown.size(), 1);
    QCOMPARE(f->ctx->SourceCount, qint16(1));
    QVERIFY(FileNode(QStringLiteral("_cmain.c")));
    // The window is live, so a close request would have been recorded here.
    QVERIFY(editors.calls.isEmpty());
    QCOMPARE(ReadFileBytes(projectFile), before);
}

void TestProjectMenus::releaseNeedsFileNode_data()
{
    QTest::addColumn<QString>("selected");
    QTest::newRow("nothing selected") << QString();
    // Group nodes are in the same tree and can be selected like files, but they stand for no file.
    QTest::newRow("source group") << QStringLiteral("_c");
    QTest::newRow("other group") << QStringLiteral("_o");
}

void TestProjectMenus::releaseNeedsFileNode()
{
    QFETCH(QString, selected);
    WriteFile(workDir + QStringLiteral("/prj/main.c"), "");
    OpenTestProject("[SOURCE]\r\nN=1\r\n1=.\\main.c\r\n");
    // Starts from an empty selection, so the first row really has nothing selected.
    form1->form2->TreeView1->clearSelection();
    if (!selected.isEmpty())
        FileNode(selected)->setSelected(true);
    form1->mnuPopupFiledel->trigger();
    // The entry must give up before the question, not merely after it.
    QVERIFY(f->messages.shown.isEmpty());
    QCOMPARE(f->ctx->SourceCount, qint16(1));
}

QTEST_MAIN(TestProjectMenus)
#include "tst_ProjectMenus.moc"
