/*
 * Builds small broken projects with real toolchains and follows the error from the tool's output
 * to the editor. The data rows name a language file, the sources and the one place where the error
 * lies. For each row a Fixture creates and opens a project, the build button is clicked, and the
 * log's end line must count one error and no warnings. F4 then starts the test editor, whose
 * reported arguments must name that file and line. The windows, log and tool runner meet in the
 * Fixture's AppContext, which is filled before the main window is built.
 */
#include "StartedEditors.h"
#include "SampleProjects.h"
#include "TestFiles.h"
#include "app/AppContext.h"
#include "lang/Form3.h"
#include "lang/MessageLog.h"
#include "lang/ToolRunner.h"
#include "platform/MessageBoxService.h"
#include "project/Form2.h"
#include "project/NewProject.h"
#include "windows/EditorHost.h"
#include "windows/Form1.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

const QString TestEditor = QStringLiteral(QUANDELORY_BUILD_DIR "/test_editor");

// The main window with its file list and message window, the shipped language
// files in its program folder, and the test editor as the editor.
struct Fixture
{
    Fixture()
    {
        ctx.SetServices(&boxes);
        ctx.ExeDir = ShippedDataDir;
        ctx.SysIniPath = root + QStringLiteral("/quandelory.ini");
        ctx.WndMode = 1;
        // Both paths are quoted because they may hold blanks. The editor writes its arguments to
        // the report file, which is how the test learns what F4 asked for.
        ctx.EditorPath = QStringLiteral("\"%1\" --report \"%2\"").arg(TestEditor, editors.Report());
        form1 = std::make_unique<Form1>(ctx);
        EditorHost::Install(*form1);
        form1->form2 = new Form2(ctx, form1.get());
        form1->form3 = new Form3(ctx, form1.get());
        form1->resize(900, 600);
        form1->show();
        form1->form3->show();
    }
    // The main window was built on ctx and has to be gone before ctx is.
    ~Fixture() { form1.reset(); }

    // A new project of langFile as "新規プロジェクト" makes it, in a folder whose
    // name holds a blank, with the files added as "ファイルの追加" adds them.
    void NewProject(const QString &langFile, const SampleFiles &files)
    {
        ctx.ProjectFile = root + QStringLiteral("/new project/calc.qpj");
        // An empty string means success. On failure QCOMPARE leaves only this function, so the
        // calling test goes on, already marked as failed.
        QCOMPARE(CreateProjectFile(ctx.ini, ShippedDataDir + QStringLiteral("/default.dat"), ctx.ProjectFile,
                                   QStringLiteral("calc"), langFile),
                 QString());
        form1->Open_Project();
        for (const SampleFile &file : files) {
            // ProjectPath reads ctx.ProjectDir, which the Fixture doesn't set itself, so the files
            // can be written only once the project is open. Each file is on disk before it joins
            // the list.
            WriteFile(ProjectPath(file.name), file.text);
            form1->Add_File_List(ProjectPath(file.name), 0);
        }
    }
    QString ProjectPath(const QString &name) const { return ctx.ProjectDir + u'/' + name; }
    QAction *Button(const QString &caption) const
    {
        // The caption must match exactly; with none found the result is null, which the caller has
        // to check.
        for (QAction *button : form1->Toolbar1->actions())
            if (button->text() == caption)
                return button;
        return nullptr;
    }

    // The order matters: root is computed from dir, and editors from root. The canonical path has
    // symbolic links resolved, so that it can be compared with paths reported by other programs.
    QTemporaryDir dir;
    QString root = QDir(dir.path()).canonicalPath();
    StartedEditors editors{root + QStringLiteral("/report.txt")};
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    std::unique_ptr<Form1> form1;
};

} // namespace

// Each shipped language as a new user meets it: a new project whose one source
// file has one error, a click on "ビルド", the error counted on the end line,
// and F4 opening the editor at that file and line.
class tst_LanguageBuildErrors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void buildErrorOpensInTheEditor_data();
    void buildErrorOpensInTheEditor();
};

void tst_LanguageBuildErrors::initTestCase()
{
    PutDebianToolchainsFirst();
}

void tst_LanguageBuildErrors::buildErrorOpensInTheEditor_data()
{
    QTest::addColumn<QString>("langFile");
    QTest::addColumn<SampleFiles>("files");
    // The path is relative to the project folder, and lines count from 1.
    QTest::addColumn<QString>("errorFile");
    QTest::addColumn<int>("errorLine");

    const QByteArray c = "#include <stdio.h>\n\nint main(void) {\n    printf(\"%d\\n\", undefined_name);\n}\n";
    QTest::newRow("C") << "c.qln" << SampleFiles{{"main.c", c}} << "main.c" << 4;

    const QByteArray cpp = "#include <iostream>\n\nint main() {\n    std::cout << undefined_name << std::endl;\n}\n";
    QTest::newRow("C++") << "cpp.qln" << SampleFiles{{"main.cpp", cpp}} << "main.cpp" << 4;
    // The same source goes through a CMake build here, and the expected place stays the same.
    QTest::newRow("C++ with CMake")
        << "cpp.qln"
        << SampleFiles{{"main.cpp", cpp},
                       {"CMakeLists.txt", "cmake_minimum_required(VERSION 3.16)\nproject(calc CXX)\n"
                                          "add_executable(calc main.cpp)\n"}}
        << "main.cpp" << 4;

    // Printing sum as well keeps rustc from warning about an unused variable, which would spoil
    // the count of 0 warnings.
    const QByteArray rust = "fn main() {\n    let sum = 2 + 3;\n    println!(\"{} {}\", sum, undefined_name);\n}\n";
    QTest::newRow("Rust") << "rust.qln" << SampleFiles{{"main.rs", rust}} << "main.rs" << 3;
    // The source lies in a subfolder, so the jump must keep "src/" when it turns the reported name
    // into a full path.
    QTest::newRow("Rust with Cargo")
        << "rust.qln"
        << SampleFiles{{"src/main.rs", rust},
                       {"Cargo.toml", "[package]\nname = \"calc\"\nversion = \"0.1.0\"\nedition = \"2021\"\n"}}
        << "src/main.rs" << 3;

    // fmt is really used, because Go treats an unused import as an error and the count would
    // become 2.
    const QByteArray go = "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tfmt.Println(undefinedName)\n}\n";
    QTest::newRow("Go") << "go.qln" << SampleFiles{{"main.go", go}} << "main.go" << 6;
    QTest::newRow("Go with go.mod") << "go.qln"
                                    << SampleFiles{{"main.go", go}, {"go.mod", "module calc\n\ngo 1.19\n"}}
                                    << "main.go" << 6;

    QTest::newRow("Java") << "java.qln"
                          << SampleFiles{{"Main.java", "public class Main {\n    public static void main(String[] args) {\n"
                                                       "        int sum = \"2+3\";\n    }\n}\n"}}
                          << "Main.java" << 3;

    QTest::newRow("TypeScript") << "typescript.qln"
                                << SampleFiles{{"main.ts", "const sum = 2 + 3;\nconst text: string = sum;\n"
                                                           "console.log(text);\n"}}
                                << "main.ts" << 2;
    // JavaScript shares the TypeScript language file. Plain JavaScript has no declared types to
    // violate, so this row uses a syntax error, the missing operand after "+".
    QTest::newRow("JavaScript") << "typescript.qln"
                                << SampleFiles{{"main.js", "const sum = 2 + 3;\nconsole.log(sum +);\n"}} << "main.js"
                                << 2;
}

void tst_LanguageBuildErrors::buildErrorOpensInTheEditor()
{
    QFETCH(QString, langFile);
    QFETCH(SampleFiles, files);
    QFETCH(QString, errorFile);
    QFETCH(int, errorLine);
    Fixture f;
    f.NewProject(langFile, files);
    QAction *build = f.Button(QStringLiteral("ビルド"));
    QVERIFY(build);

    QTest::mouseClick(f.form1->Toolbar1->widgetForAction(build), Qt::LeftButton);
    // Without this check the wait below would pass at once if the click had started nothing.
    QVERIFY(f.form1->toolRunner->IsBusy());
    // Real compilers may be slow on their first run, so the limit is two minutes.
    QTRY_VERIFY_WITH_TIMEOUT(!f.form1->toolRunner->IsBusy(), 120000);
    const QString output = f.ctx.messageLog->Text();
    // The text leaves out the command's name before "コマンド完了". On failure the whole log is printed,
    // which shows what the toolchain really said.
    QVERIFY2(output.endsWith(QStringLiteral("コマンド完了 (エラー 1, 警告 0)\r\n")), qPrintable(output));

    f.form1->activateWindow();
    // The key press is meant for the active window, so the test waits for activation before
    // sending F4.
    QVERIFY(QTest::qWaitForWindowActive(f.form1.get()));
    QTest::keyClick(f.form1.get(), Qt::Key_F4);
    f.editors.Note(f.ctx.procInfo);
    // The report holds one argument per line. For the C row that is "+4" and then the full path of
    // main.c.
    QTRY_COMPARE(f.editors.Arguments(), QStringLiteral("+%1\n").arg(errorLine) + f.ProjectPath(errorFile));
    QVERIFY(f.form1->form3->statusLine->isHidden());
}

QTEST_MAIN(tst_LanguageBuildErrors)
#include "tst_LanguageBuildErrors.moc"
