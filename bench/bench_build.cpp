// A generated C project of a few hundred files, three warnings in each, built
// with make -j1 two ways side by side: through a toolbar run (captured,
// recognised, shown in the message window and logged, as the shell runs it)
// and as a terminal's shell starts it (fork and exec, output to a file). Once
// with the warnings printed, once with almost no output. Prints the median of
// the wall-time ratios of the pairs, and the builds' own CPU time both ways.
//
// ./bench_build [--benchmark_...] ; QUANDELORY_BENCH_FILES sets the number of
// files (300), QUANDELORY_BENCH_PAIRS the pairs per case (5). A real code base
// is timed the same way when QUANDELORY_BENCH_TREE names its configured folder
// and QUANDELORY_BENCH_TREE_COMMAND the command that builds it from clean
// (e.g. sh -c "make clean >/dev/null; make -j1").
#include "app/AppContext.h"
#include "lang/Form3.h"
#include "lang/ToolRunner.h"
#include "platform/ChildReaper.h"
#include "platform/MessageBoxService.h"
#include "util/CommandLine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Case
{
    const char *name;
    const char *command; // the toolbar button's command line
    double goal; // through the shell / terminal, at most
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    std::vector<double> shellCpu; // seconds of the shell's own process per build
};

Case noisyBuild{"warnings", "make -j1 -B \"CFLAGS=-O1 -Wall -Wextra\"", 1.05, {}, {}, {}};
Case quietBuild{"quiet", "make -j1 -B -s \"CFLAGS=-O1 -w\"", 1.02, {}, {}, {}};
const QByteArray treeCommand = qgetenv("QUANDELORY_BENCH_TREE_COMMAND");
Case treeBuild{"tree", treeCommand.constData(), 1.05, {}, {}, {}};

int EnvironmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Each file: an unused parameter, an unused variable and a signed/unsigned
// comparison, in code that gives the compiler something to do.
QByteArray SourceFile(int n)
{
    return QStringLiteral(
               "#include <stdio.h>\n#include <string.h>\n#include <stdlib.h>\n\n"
               "static int scale%1(int value, int unused)\n{\n    int spare;\n    return value * %1;\n}\n\n"
               "int sum%1(const char *text)\n{\n    int total = 0;\n"
               "    for (int i = 0; i < strlen(text); ++i)\n        total += text[i] * (i + %1);\n"
               "    char *copy = malloc(strlen(text) + 1);\n    strcpy(copy, text);\n"
               "    for (char *c = copy; *c; ++c)\n        *c = (char)(*c ^ %1);\n"
               "    printf(\"%s %d\\n\", copy, total);\n    free(copy);\n"
               "    return scale%1(total, 0);\n}\n")
        .arg(n)
        .toUtf8();
}

void Write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

void GenerateProject(const QString &dir, int files)
{
    QByteArray objects;
    QByteArray main = "int main(void)\n{\n    int total = 0;\n";
    for (int n = 0; n < files; ++n) {
        Write(QStringLiteral("%1/unit%2.c").arg(dir).arg(n), SourceFile(n));
        objects += " unit" + QByteArray::number(n) + ".o";
        main = "int sum" + QByteArray::number(n) + "(const char *);\n" + main;
        main += "    total += sum" + QByteArray::number(n) + "(\"make\");\n";
    }
    Write(dir + "/main.c", main + "    return total & 1;\n}\n");
    Write(dir + "/Makefile", "OBJECTS = main.o" + objects + "\n"
                             "program: $(OBJECTS)\n\t$(CC) -o $@ $(OBJECTS)\n"
                             "%.o: %.c\n\t$(CC) $(CFLAGS) -c $<\n");
}

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing
{
    double wall = 0;
    double cpu = 0; // of the build's processes
    double shellCpu = 0; // of this process meanwhile
};

// As a command typed in a terminal starts: fork, in a session that is not
// this program's (the terminal's), stdin from /dev/null, stdout and stderr to
// a file; exec with nothing else changed.
Timing BuildDirectly(const Case &build, const QString &dir)
{
    QByteArrayList words;
    for (const QString &word : SplitCommandLine(QString::fromLatin1(build.command)))
        words << word.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    QTemporaryDir logDir;
    const QByteArray output = QFile::encodeName(logDir.filePath(QStringLiteral("direct.log")));
    const QByteArray workDir = QFile::encodeName(dir);

    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || chdir(workDir.constData()) != 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("the direct build failed");
    return {wall.nsecsElapsed() / 1e9, CpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

// A toolbar button's run, timed until its end line is printed.
Timing BuildThroughShell(AppContext &ctx, ToolRunner &runner)
{
    QEventLoop loop;
    const auto connection = QObject::connect(&runner, &ToolRunner::BusyChanged, &loop, [&loop](bool busy) {
        if (!busy)
            loop.quit();
    });
    int exitCode = -1;
    const auto finished = QObject::connect(&runner, &ToolRunner::RunFinished, &loop,
                                           [&exitCode](const QString &, int code) { exitCode = code; });
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    const double shellCpuBefore = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    runner.Exec(QStringLiteral("build"), QStringLiteral("build"));
    if (runner.IsBusy())
        loop.exec();
    const Timing timing{wall.nsecsElapsed() / 1e9, CpuSeconds(RUSAGE_CHILDREN) - cpuBefore,
                        CpuSeconds(RUSAGE_SELF) - shellCpuBefore};
    QObject::disconnect(connection);
    QObject::disconnect(finished);
    QFile::remove(ctx.LogFileName);
    if (exitCode != 0)
        qFatal("the build through the shell failed");
    return timing;
}

// project: the folder to build in; the generated project when empty.
void BM_BuildAgainstTerminal(benchmark::State &state, Case &build, QString project = QString())
{
    QTemporaryDir dir;
    if (project.isEmpty()) {
        project = dir.filePath(QStringLiteral("project"));
        QDir().mkpath(project);
        GenerateProject(project, EnvironmentNumber("QUANDELORY_BENCH_FILES", 300));
    }

    ScriptedMessageBoxes boxes;
    AppContext ctx;
    ctx.SetServices(&boxes);
    ctx.ProjectDir = project;
    ctx.LogEnabled = true;
    ctx.LogFileName = dir.filePath(QStringLiteral("build.log"));
    ctx.ToolBarCmds.Add(QStringLiteral("build"))->Cmd = QString::fromLatin1(build.command);
    Form3 window(ctx);
    window.resize(700, 200);
    window.show();
    ToolRunner runner(ctx);

    // Which way goes first alternates, so that neither always meets a warm cache.
    bool directFirst = true;
    for (auto _ : state) {
        Timing direct, shell;
        if (directFirst) {
            direct = BuildDirectly(build, project);
            shell = BuildThroughShell(ctx, runner);
        } else {
            shell = BuildThroughShell(ctx, runner);
            direct = BuildDirectly(build, project);
        }
        directFirst = !directFirst;
        state.SetIterationTime(shell.wall);
        build.ratios.push_back(shell.wall / direct.wall);
        build.cpuRatios.push_back(shell.cpu / direct.cpu);
        build.shellCpu.push_back(shell.shellCpu);
    }
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ChildReaper::Install();
    benchmark::Initialize(&argc, argv);
    const int pairs = EnvironmentNumber("QUANDELORY_BENCH_PAIRS", 5);
    for (Case *build : {&noisyBuild, &quietBuild}) {
        const std::string name = std::string("BuildAgainstTerminal/") + build->name;
        benchmark::RegisterBenchmark(name.c_str(), [build](benchmark::State &state) {
            BM_BuildAgainstTerminal(state, *build);
        })->Iterations(pairs)->Unit(benchmark::kMillisecond)->UseManualTime();
    }
    const QString tree = qEnvironmentVariable("QUANDELORY_BENCH_TREE");
    if (!tree.isEmpty() && !treeCommand.isEmpty()) {
        benchmark::RegisterBenchmark("BuildAgainstTerminal/tree", [tree](benchmark::State &state) {
            BM_BuildAgainstTerminal(state, treeBuild, tree);
        })->Iterations(pairs)->Unit(benchmark::kMillisecond)->UseManualTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const Case *build : {&noisyBuild, &quietBuild, &treeBuild}) {
        if (build->ratios.empty())
            continue;
        std::printf("%s build: through the shell / in a terminal, wall time: median %.3f, lowest %.3f, highest %.3f "
                    "(goal <= %.2f); the build's CPU time: median %.3f; the shell's own CPU: median %.2f s\n",
                    build->name, Median(build->ratios),
                    *std::min_element(build->ratios.begin(), build->ratios.end()),
                    *std::max_element(build->ratios.begin(), build->ratios.end()), build->goal,
                    Median(build->cpuRatios), Median(build->shellCpu));
    }
    return 0;
}
