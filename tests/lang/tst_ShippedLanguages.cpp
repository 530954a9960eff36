/*
 * Checks the shipped language files, partly by reading them and partly by running their buttons
 * with the real tools on small projects. For a run, NewProject creates the project file in a
 * temporary folder, OpenProject loads the language's commands into the context, and Run executes
 * one of them through ToolRunner and returns what it added to the log. Success is judged by that
 * text and by the files found in the project folder afterwards. init() and cleanup() give each
 * test, and each data row, a fresh context, log, runner and folder. The compilers and interpreters
 * must be installed, except for the rows about missing tools.
 */
#include "SampleProjects.h"
#include "TestFiles.h"
#include "app/AppContext.h"
#include "lang/LanguageFile.h"
#include "lang/MessageLog.h"
#include "lang/ToolRunner.h"
#include "project/NewProject.h"
#include "project/ProjectFiles.h"
#include "util/CommandLine.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Gives bare file names without their folder, so callers put ShippedDataDir in front.
QStringList ShippedLanguageFiles()
{
    return QDir(ShippedDataDir, QStringLiteral("*.qln")).entryList();
}

} // namespace

// The language files we ship, used on new projects as a user makes them: the
// project created from the template, files added, the toolbar's commands run.
class tst_ShippedLanguages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void initTestCase();
    void shellScriptsHoldNoFileNames_data();
    void shellScriptsHoldNoFileNames();
    void languageFilesNameWhatTheyUse_data();
    void languageFilesNameWhatTheyUse();
    void newCProjectBuildsAndRuns();
    void makefileIsHonoured();
    void demoBuildsAndRuns();
    void newPythonProjectRuns();
    void newProjectBuildsRunsAndCleans_data();
    void newProjectBuildsRunsAndCleans();
    void typeScriptRunsInAFolderReachedThroughALink();
    void missingToolIsNamedWithItsPackage_data();
    void missingToolIsNamedWithItsPackage();

private:
    // A new project of langFile, made from the template as the new project dialog
    // makes it, in a folder whose name holds a blank.
    void NewProject(const QString &langFile, const QStringList &files);
    // The same, with the files written into the project folder first.
    void NewProject(const QString &langFile, const SampleFiles &files);
    void OpenProject(const QString &projectFile);
    // Runs the button of key as a click does; returns what it printed.
    QString Run(const QString &key);
    QString ProjectPath(const QString &name) const { return ctx->ProjectDir + u'/' + name; }

    // log and runner are built from *ctx, so ctx is made before them and outlives them; cleanup()
    // takes the objects down in the reverse order.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MessageLog> log;
    std::unique_ptr<ToolRunner> runner;
    QString startFolder;
};

void tst_ShippedLanguages::initTestCase()
{
    PutDebianToolchainsFirst();
}

void tst_ShippedLanguages::init()
{
    // The current folder belongs to the whole process. It is noted here and put back by cleanup(),
    // or the next test could start in a temporary folder that has been deleted.
    startFolder = QDir::currentPath();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    ctx = std::make_unique<AppContext>();
    // The shipped data takes the place of the program folder, so pictures, scripts and language
    // files are found there without an installation.
    ctx->ExeDir = ShippedDataDir;
    log = std::make_unique<MessageLog>(*ctx);
    // The context gets a plain pointer, and the log stays owned by this class. The pointer is set
    // before the runner is built on the context.
    ctx->messageLog = log.get();
    runner = std::make_unique<ToolRunner>(*ctx);
}

void tst_ShippedLanguages::cleanup()
{
    runner.reset();
    log.reset();
    ctx.reset();
    dir.reset();
    QDir::setCurrent(startFolder);
}

// Makes the project file, opens it and enters the names in the project. It does not write the
// named files; callers have put them into the folder before. A failed check ends this helper
// alone, and the calling test goes on.
void tst_ShippedLanguages::NewProject(const QString &langFile, const QStringList &files)
{
    const QString projectFile = dir->filePath(QStringLiteral("new project/calc.qpj"));
    // CreateProjectFile returns an error text, so an empty string means success and a failure
    // shows its reason in the test output.
    QCOMPARE(CreateProjectFile(ctx->ini, ShippedDataDir + QStringLiteral("/default.dat"), projectFile,
                               QStringLiteral("calc"), langFile),
             QString());
    OpenProject(projectFile);
    ProjectFileAdder adder(*ctx);
    for (const QString &name : files)
        QVERIFY2(adder.Add(ProjectPath(name)).entry, qPrintable(name));
}

void tst_ShippedLanguages::NewProject(const QString &langFile, const SampleFiles &files)
{
    QStringList names;
    for (const SampleFile &file : files) {
        // A name may contain a folder, such as "lib/add.cpp", and is used unchanged both for the
        // path on disk and for the entry in the project.
        WriteFile(dir->filePath(QStringLiteral("new project/") + file.name), file.text);
        names << file.name;
    }
    NewProject(langFile, names);
}

// Does for the commands what opening a project in the program would do, but without a toolbar: of
// each button just the key, the command and the mode are taken over.
void tst_ShippedLanguages::OpenProject(const QString &projectFile)
{
    ctx->ProjectFile = projectFile;
    // Needs ProjectFile to be set, and must come before the buttons are read, because
    // ctx->LangFile is used for that in the next step.
    TakeOnProjectLanguage(*ctx);
    const LanguageButtons language = ReadLanguageButtons(ctx->ini, ctx->LangFile);
    QVERIFY(!language.buttons.isEmpty());
    for (const ToolButtonDef &def : language.buttons) {
        const auto command = ctx->ToolBarCmds.Add(def.Key);
        // The keys must differ within a language file for each button to get its own command; an
        // Add that gives nothing stops the test here.
        QVERIFY(command);
        command->Cmd = def.Cmd;
        command->Mode = def.Mode;
    }
}

QString tst_ShippedLanguages::Run(const QString &key)
{
    // The log keeps the text of earlier runs, so its size before the run marks where the new
    // output starts. This holds as long as the log stays below its length limit, since lines
    // dropped from the front would shift the position.
    const qsizetype from = log->Text().size();
    runner->Exec(key, key);
    // The QTRY_ macros contain a bare return, which does not compile in a function that returns a
    // QString, hence the lambda. After a time-out the test is marked as failed, but Run still
    // returns the output so far.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!runner->IsBusy(), 60000); }();
    return log->Text().mid(from);
}

void tst_ShippedLanguages::shellScriptsHoldNoFileNames_data()
{
    QTest::addColumn<QString>("langFile");
    QTest::addColumn<QString>("key");
    for (const QString &file : ShippedLanguageFiles()) {
        const QString langFile = ShippedDataDir + u'/' + file;
        // Makes one row for each button of each file, named like "c.qln build", so a failure
        // points to the button. The test reads the file again and picks the button by its key.
        for (const ToolButtonDef &def : ReadLanguageButtons(ProfileStore(), langFile).buttons)
            QTest::newRow(qPrintable(file + u' ' + def.Key)) << langFile << def.Key;
    }
}

// A file macro inside the script of "sh -c" would be read by that shell: names
// go to the script as its arguments.
void tst_ShippedLanguages::shellScriptsHoldNoFileNames()
{
    QFETCH(QString, langFile);
    QFETCH(QString, key);
    for (const ToolButtonDef &def : ReadLanguageButtons(ProfileStore(), langFile).buttons) {
        if (def.Key != key)
            continue;
        const QStringList words = SplitCommandLine(def.Cmd);
        // Looks at three words at a time: "sh", "-c" and the script. The words after the script
        // are its arguments, where file names are allowed, so they are not examined. A command of
        // fewer than three words never enters the loop.
        for (qsizetype i = 0; i + 2 < words.size(); ++i) {
            if (words.at(i) != u"sh" || words.at(i + 1) != u"-c")
                continue;
            // Matches a macro letter after an odd number of dollar signs. "$f" and "$$$f" match,
            // while "$$f" does not, because pairs are skipped and no single $ is left before the
            // letter.
            static const QRegularExpression fileMacro(QStringLiteral("(^|[^$])(\\$\\$)*\\$[cCoOf]"));
            QVERIFY2(!words.at(i + 2).contains(fileMacro), qPrintable(words.at(i + 2)));
        }
    }
}

void tst_ShippedLanguages::languageFilesNameWhatTheyUse_data()
{
    QTest::addColumn<QString>("langFile");
    for (const QString &file : ShippedLanguageFiles())
        QTest::newRow(qPrintable(file)) << ShippedDataDir + u'/' + file;
}

// Every picture and script that a shipped language file names lies in the
// program folder, and every button has its caption and tooltip.
void tst_ShippedLanguages::languageFilesNameWhatTheyUse()
{
    QFETCH(QString, langFile);
    const ProfileStore ini;
    const QString main = QStringLiteral("MAIN");
    QVERIFY(!ini.GetIniString(main, QStringLiteral("LANG"), QString(), langFile).isEmpty());
    QVERIFY(!ini.GetIniString(main, QStringLiteral("SOURCE"), QString(), langFile).isEmpty());
    // An empty ICON in MAIN fails the test too: the path checked at the end is then the folder
    // itself, for which isFile() is false. The buttons differ, as an empty ICON is allowed there.
    QStringList named{ini.GetIniString(main, QStringLiteral("ICON"), QString(), langFile)};
    const LanguageButtons language = ReadLanguageButtons(ini, langFile);
    // Reading a shipped file must leave no notes; if there are some, they are printed as the
    // reason for the failure.
    QVERIFY2(language.notes.isEmpty(), qPrintable(language.notes.join(u'\n')));
    // Takes the path after "$pA/" up to the next white space, so "$pA/tools/x.sh arg" would give
    // "tools/x.sh".
    static const QRegularExpression script(QStringLiteral("\\$pA/(\\S+)"));
    for (const ToolButtonDef &def : language.buttons) {
        QVERIFY2(!def.Caption.isEmpty() && !def.Description.isEmpty(), qPrintable(def.Key));
        if (!def.Icon.isEmpty()) // an empty ICON takes the command's
            named << def.Icon;
        for (const QRegularExpressionMatch &match : script.globalMatch(def.Cmd))
            named << match.captured(1);
    }
    for (const QString &name : std::as_const(named))
        QVERIFY2(QFileInfo(ShippedDataDir + u'/' + name).isFile(), qPrintable(name));
}

void tst_ShippedLanguages::newCProjectBuildsAndRuns()
{
    WriteFile(dir->filePath(QStringLiteral("new project/calc.c")),
              "#include <stdio.h>\n#include \"add.h\"\n"
              "int main(void) { printf(\"2+3=%d\\n\", add(2, 3)); return 0; }\n");
    // The source in a subfolder and the header beside calc.c make the build cope with more than
    // one flat list of sources: without lib/add.c, add() is missing at link time.
    WriteFile(dir->filePath(QStringLiteral("new project/lib/add.c")),
              "#include \"../add.h\"\nint add(int a, int b) { return a + b; }\n");
    WriteFile(dir->filePath(QStringLiteral("new project/add.h")), "int add(int a, int b);\n");
    NewProject(QStringLiteral("c.qln"), {QStringLiteral("calc.c"), QStringLiteral("lib/add.c"),
                                         QStringLiteral("add.h")});

    const QString build = Run(QStringLiteral("build"));
    QVERIFY2(QFileInfo(ProjectPath(QStringLiteral("calc"))).isExecutable(), qPrintable(build));
    // 終了コード means "exit code". The tests take its presence in the output as the sign that a
    // command failed.
    QVERIFY2(!build.contains(QStringLiteral("終了コード")), qPrintable(build));
    const QString run = Run(QStringLiteral("run"));
    QVERIFY2(run.contains(QStringLiteral("2+3=5")), qPrintable(run));
    QVERIFY2(!run.contains(QStringLiteral("終了コード")), qPrintable(run));

    Run(QStringLiteral("clean"));
    // clean must remove what the build made and leave the source alone.
    QVERIFY(!QFileInfo::exists(ProjectPath(QStringLiteral("calc"))));
    QVERIFY(QFileInfo::exists(ProjectPath(QStringLiteral("calc.c"))));
}

void tst_ShippedLanguages::makefileIsHonoured()
{
    WriteFile(dir->filePath(QStringLiteral("new project/calc.c")), "int main(void) { return 0; }\n");
    // The rules only print, so the output shows whether make ran them. The Makefile just lies in
    // the folder and is not entered in the project.
    WriteFile(dir->filePath(QStringLiteral("new project/Makefile")),
              "all:\n\t@echo made by the Makefile\nclean:\n\t@echo cleaned by the Makefile\n");
    NewProject(QStringLiteral("c.qln"), {QStringLiteral("calc.c")});
    QVERIFY(Run(QStringLiteral("build")).contains(QStringLiteral("made by the Makefile")));
    // The Makefile builds nothing, so an executable here would mean that the sources had been
    // compiled directly as well.
    QVERIFY(!QFileInfo::exists(ProjectPath(QStringLiteral("calc"))));
    QVERIFY(Run(QStringLiteral("clean")).contains(QStringLiteral("cleaned by the Makefile")));
}

void tst_ShippedLanguages::demoBuildsAndRuns()
{
    // The demo is copied before use, so that the build writes into the temporary folder and not
    // into the source tree. Just the plain files at its top level are copied.
    const QDir demo(QStringLiteral(QUANDELORY_SOURCE_DIR "/examples/hello"));
    const QString copy = dir->filePath(QStringLiteral("hello"));
    QDir().mkpath(copy);
    for (const QString &name : demo.entryList(QDir::Files))
        QVERIFY(QFile::copy(demo.filePath(name), copy + u'/' + name));
    OpenProject(copy + QStringLiteral("/hello.qpj"));
    // The three files are entered here by the test, after the demo's own project file has been
    // opened.
    ProjectFileAdder adder(*ctx);
    for (const char *name : {"hello.c", "greet.h", "Makefile"})
        QVERIFY(adder.Add(ProjectPath(QLatin1String(name))).entry);

    const QString build = Run(QStringLiteral("build"));
    QVERIFY2(QFileInfo(ProjectPath(QStringLiteral("hello"))).isExecutable(), qPrintable(build));
    const QString run = Run(QStringLiteral("run"));
    QVERIFY2(!run.contains(QStringLiteral("終了コード")) && !run.contains(QStringLiteral("エラー")),
             qPrintable(run));
}

void tst_ShippedLanguages::newPythonProjectRuns()
{
    // The program imports a second file of the project, so the run works only if Python looks for
    // modules in the project folder.
    WriteFile(dir->filePath(QStringLiteral("new project/app.py")),
              "from helper import add\nprint('2+3=%d' % add(2, 3))\n");
    WriteFile(dir->filePath(QStringLiteral("new project/helper.py")), "def add(a, b):\n    return a + b\n");
    WriteFile(dir->filePath(QStringLiteral("new project/test_helper.py")),
              "import unittest\nfrom helper import add\n"
              "class T(unittest.TestCase):\n    def test_add(self):\n        self.assertEqual(add(2, 3), 5)\n");
    NewProject(QStringLiteral("python.qln"),
               {QStringLiteral("app.py"), QStringLiteral("helper.py"), QStringLiteral("test_helper.py")});

    const QString check = Run(QStringLiteral("check"));
    QVERIFY2(!check.contains(QStringLiteral("終了コード")) && !check.contains(QStringLiteral("エラー")),
             qPrintable(check));
    const QString run = Run(QStringLiteral("run"));
    QVERIFY2(run.contains(QStringLiteral("2+3=5")), qPrintable(run));
    const QString test = Run(QStringLiteral("test"));
    // unittest ends a good run with OK and prints it to standard error by default, so the log has
    // to take in that stream as well.
    QVERIFY2(test.contains(QStringLiteral("OK")) && !test.contains(QStringLiteral("終了コード")),
             qPrintable(test));
}

void tst_ShippedLanguages::newProjectBuildsRunsAndCleans_data()
{
    QTest::addColumn<QString>("langFile");
    QTest::addColumn<SampleFiles>("files");
    QTest::addColumn<QString>("made");     // what the build (or the run) leaves in the folder
    QTest::addColumn<QString>("testSays"); // what the tests print when they pass; "" for no tests

    const QByteArray cppAdd = "int add(int a, int b) { return a + b; }\n";
    const QByteArray cppMain = "#include <iostream>\nint add(int a, int b);\n"
                               "int main() { std::cout << \"2+3=\" << add(2, 3) << std::endl; }\n";
    // There is no project file of a tool here, so the two sources are built straight into "main".
    // With the CMakeLists.txt of the next row the same sources give build/calc instead.
    QTest::newRow("C++") << QStringLiteral("cpp.qln")
                         << SampleFiles{{"main.cpp", cppMain}, {"lib/add.cpp", cppAdd}} << "main" << "";
    QTest::newRow("C++ with CMake")
        << QStringLiteral("cpp.qln")
        << SampleFiles{{"main.cpp", cppMain},
                       {"add.cpp", cppAdd},
                       {"CMakeLists.txt", "cmake_minimum_required(VERSION 3.16)\nproject(calc CXX)\nenable_testing()\n"
                                          "add_executable(calc main.cpp add.cpp)\nadd_test(NAME runs COMMAND calc)\n"}}
        << "build/calc" << "100% tests passed";

    // The test sits beside the function it tests, so plain rustc and Cargo can both find it: each
    // of the two Rust rows expects exactly one passed test.
    const QByteArray rustAdd = "pub fn add(a: i32, b: i32) -> i32 {\n    a + b\n}\n"
                               "#[test]\nfn adds() {\n    assert_eq!(add(2, 3), 5);\n}\n";
    const QByteArray rustMain = "mod add;\nfn main() {\n    println!(\"2+3={}\", add::add(2, 3));\n}\n";
    QTest::newRow("Rust") << QStringLiteral("rust.qln") << SampleFiles{{"main.rs", rustMain}, {"add.rs", rustAdd}}
                          << "main" << "test result: ok. 1 passed";
    QTest::newRow("Rust with Cargo")
        << QStringLiteral("rust.qln")
        << SampleFiles{{"src/main.rs", rustMain},
                       {"src/add.rs", rustAdd},
                       {"Cargo.toml", "[package]\nname = \"calc\"\nversion = \"0.1.0\"\nedition = \"2021\"\n"}}
        << "target/debug/calc" << "test result: ok. 1 passed";

    const SampleFiles goFiles{
        {"main.go", "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tfmt.Printf(\"2+3=%d\\n\", add(2, 3))\n}\n"},
        {"add.go", "package main\n\nfunc add(a, b int) int { return a + b }\n"},
        {"add_test.go", "package main\n\nimport \"testing\"\n\n"
                        "func TestAdd(t *testing.T) {\n\tif add(2, 3) != 5 {\n\t\tt.Fail()\n\t}\n}\n"}};
    // Without a go.mod, Go calls a package given as files "command-line-arguments". With one, the
    // module's name takes its place in the test output and also names the executable, hence "calc"
    // in the next row.
    QTest::newRow("Go") << QStringLiteral("go.qln") << goFiles << "main" << "ok  \tcommand-line-arguments";
    // The inner brackets make the first << add go.mod to a copy of the list. Without them the file
    // would be streamed into the row as a column of its own.
    QTest::newRow("Go with go.mod") << QStringLiteral("go.qln")
                                    << (SampleFiles(goFiles) << SampleFile{"go.mod", "module calc\n\ngo 1.19\n"})
                                    << "calc" << "ok  \tcalc";

    QTest::newRow("Java")
        << QStringLiteral("java.qln")
        << SampleFiles{{"app/Main.java", "package app;\n\npublic class Main {\n    public static void main(String[] args) {\n"
                                         "        System.out.println(\"2+3=\" + Add.add(2, 3));\n    }\n}\n"},
                       {"app/Add.java", "package app;\n\nclass Add {\n    static int add(int a, int b) { return a + b; }\n}\n"}}
        << "classes/app/Main.class" << "";

    QTest::newRow("TypeScript")
        << QStringLiteral("typescript.qln")
        << SampleFiles{{"main.ts", "import { add } from \"./lib/add\";\nconsole.log(`2+3=${add(2, 3)}`);\n"},
                       {"lib/add.ts", "export function add(a: number, b: number): number {\n    return a + b;\n}\n"}}
        << "dist/main.js" << "";
    // Plain JavaScript has nothing to compile, so made is empty and the test ends before clean. "#
    // pass 1" comes from the summary of Node's test runner.
    QTest::newRow("JavaScript")
        << QStringLiteral("typescript.qln")
        << SampleFiles{{"main.js", "const { add } = require(\"./add\");\nconsole.log(`2+3=${add(2, 3)}`);\n"},
                       {"add.js", "exports.add = (a, b) => a + b;\n"},
                       {"add.test.js", "const test = require(\"node:test\");\nconst assert = require(\"node:assert\");\n"
                                       "const { add } = require(\"./add\");\ntest(\"adds\", () => assert.strictEqual(add(2, 3), 5));\n"}}
        << "" << "# pass 1";
}

// A new project as a user makes it, with no project file of the tool's own
// unless the row brings one: ビルド, 実行, テスト and クリーン do their work.
void tst_ShippedLanguages::newProjectBuildsRunsAndCleans()
{
    QFETCH(QString, langFile);
    QFETCH(SampleFiles, files);
    QFETCH(QString, made);
    QFETCH(QString, testSays);
    NewProject(langFile, files);
    // Both words must be missing: 終了コード for a bad exit code and エラー for an error message.
    const auto passed = [](const QString &output) {
        return !output.contains(QStringLiteral("終了コード")) && !output.contains(QStringLiteral("エラー"));
    };

    const QString build = Run(QStringLiteral("build"));
    QVERIFY2(passed(build), qPrintable(build));
    const QString run = Run(QStringLiteral("run"));
    QVERIFY2(passed(run) && run.contains(QStringLiteral("2+3=5")), qPrintable(run));
    // Rows whose language has no tests to run leave testSays empty, and the test button is not
    // pressed for them.
    if (!testSays.isEmpty()) {
        const QString test = Run(QStringLiteral("test"));
        QVERIFY2(passed(test) && test.contains(testSays), qPrintable(test));
    }
    if (made.isEmpty())
        return;
    // Looked for after the run and not right after the build, since for some rows the run may be
    // what makes the file. Both outputs are shown if it is missing.
    QVERIFY2(QFileInfo::exists(ProjectPath(made)), qPrintable(build + run));
    const QString clean = Run(QStringLiteral("clean"));
    QVERIFY2(passed(clean) && !QFileInfo::exists(ProjectPath(made)), qPrintable(clean));
    // Checks each file of the row, so a clean that removed a source, a CMakeLists.txt or a
    // Cargo.toml along with the built files fails here.
    for (const SampleFile &file : std::as_const(files))
        QVERIFY(QFileInfo::exists(ProjectPath(file.name)));
}

// tsc compiles under the project folder's real path; the file it runs is found there.
void tst_ShippedLanguages::typeScriptRunsInAFolderReachedThroughALink()
{
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("real")));
    // The link has to exist before NewProject writes anything: its files then land in "real",
    // while the project is opened under the path "new project".
    QVERIFY(QFile::link(dir->filePath(QStringLiteral("real")), dir->filePath(QStringLiteral("new project"))));
    NewProject(QStringLiteral("typescript.qln"), SampleFiles{{"main.ts", "console.log(`2+3=${2 + 3}`);\n"}});
    const QString run = Run(QStringLiteral("run"));
    QVERIFY2(run.contains(QStringLiteral("2+3=5")) && !run.contains(QStringLiteral("終了コード")), qPrintable(run));
}

void tst_ShippedLanguages::missingToolIsNamedWithItsPackage_data()
{
    QTest::addColumn<QString>("langFile");
    QTest::addColumn<SampleFiles>("files");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("package");
    // A tool's own project file changes which tool a button needs: with this one the C++ build
    // asks for cmake instead of c++. Cargo.toml and package.json do the same for cargo and npm.
    const SampleFile cmake{"CMakeLists.txt", "project(calc CXX)\n"};
    // The sources are empty because no tool gets as far as reading them; their names and endings
    // are enough to choose the command.
    QTest::newRow("c++") << "cpp.qln" << SampleFiles{{"main.cpp", ""}} << "build" << "c++" << "g++";
    QTest::newRow("cmake") << "cpp.qln" << SampleFiles{{"main.cpp", ""}, cmake} << "build" << "cmake" << "cmake";
    QTest::newRow("rustc") << "rust.qln" << SampleFiles{{"main.rs", ""}} << "build" << "rustc" << "rustc";
    QTest::newRow("cargo") << "rust.qln" << SampleFiles{{"src/main.rs", ""}, {"Cargo.toml", ""}} << "run"
                           << "cargo" << "cargo";
    QTest::newRow("go") << "go.qln" << SampleFiles{{"main.go", ""}} << "test" << "go" << "golang-go";
    // The same project needs two tools: build asks for the compiler and run for the runtime, and
    // each comes from its own package.
    QTest::newRow("javac") << "java.qln" << SampleFiles{{"Main.java", ""}} << "build" << "javac"
                           << "default-jdk-headless";
    QTest::newRow("java") << "java.qln" << SampleFiles{{"Main.java", ""}} << "run" << "java"
                          << "default-jre-headless";
    QTest::newRow("tsc") << "typescript.qln" << SampleFiles{{"main.ts", ""}} << "run" << "tsc" << "node-typescript";
    QTest::newRow("node") << "typescript.qln" << SampleFiles{{"main.js", ""}} << "run" << "node" << "nodejs";
    QTest::newRow("npm") << "typescript.qln" << SampleFiles{{"main.js", ""}, {"package.json", "{}"}} << "test"
                         << "npm" << "npm";
}

// On a machine without the language's tools a button says which tool is
// missing and which Debian package brings it, in one line, and ends.
void tst_ShippedLanguages::missingToolIsNamedWithItsPackage()
{
    QFETCH(QString, langFile);
    QFETCH(SampleFiles, files);
    QFETCH(QString, key);
    QFETCH(QString, tool);
    QFETCH(QString, package);
    NewProject(langFile, files);
    // PATH is cut down to a folder that holds nothing but a link to sh, so a command's script can
    // start but finds no language tool, even where one is installed.
    QTemporaryDir onlyShell;
    QVERIFY(QFile::link(QStringLiteral("/bin/sh"), onlyShell.filePath(QStringLiteral("sh"))));
    // No check stands between the change of PATH and its return, and Run comes back even after a
    // time-out, so the tests that follow get the old value.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(onlyShell.path()));
    const QString output = Run(key);
    qputenv("PATH", path);

    // The form of arg() with two values fills both places of %2 with the package name. For the
    // "go" row the line names go as the tool and golang-go twice.
    const QString line = QStringLiteral("エラー: 「%1」が見つかりません。Debian パッケージ %2 をインストールしてください "
                                        "(sudo apt install %2)\n")
                             .arg(tool, package);
    QVERIFY2(output.contains(line), qPrintable(output));
    // Just one error may be printed: the script has to end after its message and not go on to a
    // second failure, such as the shell's own about the missing command.
    QCOMPARE(output.count(QStringLiteral("エラー")), 1);
}

QTEST_GUILESS_MAIN(tst_ShippedLanguages)
#include "tst_ShippedLanguages.moc"
