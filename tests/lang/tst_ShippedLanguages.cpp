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

const QString DataDir = QStringLiteral(QUANDELORY_SOURCE_DIR "/data");

} // namespace

// The language files we ship, used on new projects as a user makes them: the
// project created from the template, files added, the toolbar's commands run.
class tst_ShippedLanguages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shellScriptsHoldNoFileNames_data();
    void shellScriptsHoldNoFileNames();
    void newCProjectBuildsAndRuns();
    void makefileIsHonoured();
    void demoBuildsAndRuns();
    void newPythonProjectRuns();

private:
    // A new project of langFile, made from the template as the new project dialog
    // makes it, in a folder whose name holds a blank.
    void NewProject(const QString &langFile, const QStringList &files);
    void OpenProject(const QString &projectFile);
    // Runs the button of key as a click does; returns what it printed.
    QString Run(const QString &key);
    QString ProjectPath(const QString &name) const { return ctx->ProjectDir + u'/' + name; }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MessageLog> log;
    std::unique_ptr<ToolRunner> runner;
    QString startFolder;
};

void tst_ShippedLanguages::init()
{
    startFolder = QDir::currentPath();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    ctx = std::make_unique<AppContext>();
    ctx->ExeDir = DataDir;
    log = std::make_unique<MessageLog>(*ctx);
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

void tst_ShippedLanguages::NewProject(const QString &langFile, const QStringList &files)
{
    const QString projectFile = dir->filePath(QStringLiteral("new project/calc.qpj"));
    QCOMPARE(CreateProjectFile(ctx->ini, DataDir + QStringLiteral("/default.dat"), projectFile,
                               QStringLiteral("calc"), langFile),
             QString());
    OpenProject(projectFile);
    ProjectFileAdder adder(*ctx);
    for (const QString &name : files)
        QVERIFY2(adder.Add(ProjectPath(name)).entry, qPrintable(name));
}

void tst_ShippedLanguages::OpenProject(const QString &projectFile)
{
    ctx->ProjectFile = projectFile;
    TakeOnProjectLanguage(*ctx);
    const LanguageButtons language = ReadLanguageButtons(ctx->ini, ctx->LangFile);
    QVERIFY(!language.buttons.isEmpty());
    for (const ToolButtonDef &def : language.buttons) {
        const auto command = ctx->ToolBarCmds.Add(def.Key);
        QVERIFY(command);
        command->Cmd = def.Cmd;
        command->Mode = def.Mode;
    }
}

QString tst_ShippedLanguages::Run(const QString &key)
{
    const qsizetype from = log->Text().size();
    runner->Exec(key, key);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!runner->IsBusy(), 60000); }();
    return log->Text().mid(from);
}

void tst_ShippedLanguages::shellScriptsHoldNoFileNames_data()
{
    QTest::addColumn<QString>("langFile");
    QTest::addColumn<QString>("key");
    for (const char *file : {"c.qln", "python.qln"}) {
        const QString langFile = DataDir + u'/' + QLatin1String(file);
        for (const ToolButtonDef &def : ReadLanguageButtons(ProfileStore(), langFile).buttons)
            QTest::newRow(qPrintable(QLatin1String(file) + u' ' + def.Key)) << langFile << def.Key;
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
        for (qsizetype i = 0; i + 2 < words.size(); ++i) {
            if (words.at(i) != u"sh" || words.at(i + 1) != u"-c")
                continue;
            static const QRegularExpression fileMacro(QStringLiteral("(^|[^$])(\\$\\$)*\\$[cCoOf]"));
            QVERIFY2(!words.at(i + 2).contains(fileMacro), qPrintable(words.at(i + 2)));
        }
    }
}

void tst_ShippedLanguages::newCProjectBuildsAndRuns()
{
    WriteFile(dir->filePath(QStringLiteral("new project/calc.c")),
              "#include <stdio.h>\n#include \"add.h\"\n"
              "int main(void) { printf(\"2+3=%d\\n\", add(2, 3)); return 0; }\n");
    WriteFile(dir->filePath(QStringLiteral("new project/lib/add.c")),
              "#include \"../add.h\"\nint add(int a, int b) { return a + b; }\n");
    WriteFile(dir->filePath(QStringLiteral("new project/add.h")), "int add(int a, int b);\n");
    NewProject(QStringLiteral("c.qln"), {QStringLiteral("calc.c"), QStringLiteral("lib/add.c"),
                                         QStringLiteral("add.h")});

    const QString build = Run(QStringLiteral("build"));
    QVERIFY2(QFileInfo(ProjectPath(QStringLiteral("calc"))).isExecutable(), qPrintable(build));
    QVERIFY2(!build.contains(QStringLiteral("終了コード")), qPrintable(build));
    const QString run = Run(QStringLiteral("run"));
    QVERIFY2(run.contains(QStringLiteral("2+3=5")), qPrintable(run));
    QVERIFY2(!run.contains(QStringLiteral("終了コード")), qPrintable(run));

    Run(QStringLiteral("clean"));
    QVERIFY(!QFileInfo::exists(ProjectPath(QStringLiteral("calc"))));
    QVERIFY(QFileInfo::exists(ProjectPath(QStringLiteral("calc.c"))));
}

void tst_ShippedLanguages::makefileIsHonoured()
{
    WriteFile(dir->filePath(QStringLiteral("new project/calc.c")), "int main(void) { return 0; }\n");
    WriteFile(dir->filePath(QStringLiteral("new project/Makefile")),
              "all:\n\t@echo made by the Makefile\nclean:\n\t@echo cleaned by the Makefile\n");
    NewProject(QStringLiteral("c.qln"), {QStringLiteral("calc.c")});
    QVERIFY(Run(QStringLiteral("build")).contains(QStringLiteral("made by the Makefile")));
    QVERIFY(!QFileInfo::exists(ProjectPath(QStringLiteral("calc"))));
    QVERIFY(Run(QStringLiteral("clean")).contains(QStringLiteral("cleaned by the Makefile")));
}

void tst_ShippedLanguages::demoBuildsAndRuns()
{
    const QDir demo(QStringLiteral(QUANDELORY_SOURCE_DIR "/examples/hello"));
    const QString copy = dir->filePath(QStringLiteral("hello"));
    QDir().mkpath(copy);
    for (const QString &name : demo.entryList(QDir::Files))
        QVERIFY(QFile::copy(demo.filePath(name), copy + u'/' + name));
    OpenProject(copy + QStringLiteral("/hello.qpj"));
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
    QVERIFY2(test.contains(QStringLiteral("OK")) && !test.contains(QStringLiteral("終了コード")),
             qPrintable(test));
}

QTEST_GUILESS_MAIN(tst_ShippedLanguages)
#include "tst_ShippedLanguages.moc"
