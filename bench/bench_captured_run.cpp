// A tool writing 200 MB through a captured run (logging on, the message window
// shown, locations recognised and coloured) against a plain loop that reads the
// same tool's pipe in 4095-byte reads and appends each read to a log file; and
// how late a 10 ms timer of the window fires meanwhile. Three times: printable
// lines, compiler-like output where most lines name a location, and the same in
// GCC's colours (read by the terminal parser). Prints the median of the speed
// ratios of runs made side by side, and of the CPU time the window's thread,
// the reading thread and the tool took in a captured run: the thread whose time
// is nearest the run's wall time is the one that holds it back. Also the
// captured run's own speed and the shell's CPU time per byte of output.
#include "app/AppContext.h"
#include "lang/Form3.h"
#include "lang/ToolRunner.h"
#include "platform/MessageBoxService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const QByteArray FakeTool = QUANDELORY_BUILD_DIR "/fake_tool";
constexpr int Megabytes = 200;
constexpr qint64 Bytes = qint64(Megabytes) << 20;

// What the tool prints, and what the benchmark found.
struct Output
{
    const char *mode;
    double goal; // captured / baseline
    std::vector<double> ratios; // of each pair of runs
    std::vector<double> lateness; // ms, of every 10 ms tick during captured runs
    // Seconds of each captured run: its wall time, and the CPU time of each party.
    std::vector<double> wall, windowCpu, readerCpu, toolCpu;
};

Output plainOutput{"big", 0.5, {}, {}, {}, {}, {}, {}};
Output compilerOutput{"compilerlike", 0.8, {}, {}, {}, {}, {}, {}};
Output colouredOutput{"colouredcompiler", 0.8, {}, {}, {}, {}, {}, {}};

QByteArray SizeArgument()
{
    return QByteArray::number(Megabytes);
}

void AppendToLog(const char *path, const char *data, ssize_t size)
{
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0 || write(fd, data, size) != size)
        std::abort();
    close(fd);
}

// The tool's output read from its pipe and appended to a log, nothing else; seconds.
double RunBaseline(const Output &output, const QByteArray &log)
{
    const QByteArray size = SizeArgument();
    char *argv[] = {const_cast<char *>(FakeTool.constData()), const_cast<char *>(output.mode),
                    const_cast<char *>(size.constData()), nullptr};
    QElapsedTimer wall;
    wall.start();
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, 4095)) > 0)
        AppendToLog(log.constData(), buffer, n);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    const double seconds = wall.nsecsElapsed() / 1e9;
    QFile::remove(QString::fromLocal8Bit(log));
    return seconds;
}

double Seconds(const timeval &time)
{
    return double(time.tv_sec) + time.tv_usec / 1e6;
}

// CPU time of the process (its threads, ended ones too) or of its ended children.
double ProcessCpu(int who)
{
    rusage usage;
    getrusage(who, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadCpu()
{
    timespec time;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + time.tv_nsec / 1e9;
}

// A toolbar run of the tool, logging on and the window shown, timed until its
// end line is printed; seconds. The CPU time of the process beside the window's
// thread is the reading thread's.
double RunCaptured(AppContext &ctx, ToolRunner &runner, QTimer &tick, Output &output)
{
    QEventLoop loop;
    QObject::connect(&runner, &ToolRunner::BusyChanged, &loop, [&loop](bool busy) {
        if (!busy)
            loop.quit();
    });
    const double process = ProcessCpu(RUSAGE_SELF);
    const double children = ProcessCpu(RUSAGE_CHILDREN);
    const double window = ThreadCpu();
    QElapsedTimer wall;
    wall.start();
    tick.start();
    runner.Exec("big", "big");
    if (runner.IsBusy())
        loop.exec();
    tick.stop();
    const double seconds = wall.nsecsElapsed() / 1e9;
    output.wall.push_back(seconds);
    output.windowCpu.push_back(ThreadCpu() - window);
    output.readerCpu.push_back(ProcessCpu(RUSAGE_SELF) - process - output.windowCpu.back());
    output.toolCpu.push_back(ProcessCpu(RUSAGE_CHILDREN) - children);
    QFile::remove(ctx.LogFileName);
    return seconds;
}

// Each iteration runs the baseline and then the captured run: the machine's
// speed drifts over seconds, so only runs side by side compare fairly.
void BM_CapturedAgainstBaseline(benchmark::State &state, Output &output)
{
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    ctx.SetServices(&boxes);
    ctx.ProjectDir = dir.path();
    ctx.LogEnabled = true;
    ctx.LogFileName = dir.filePath("build.log");
    auto cmd = ctx.ToolBarCmds.Add("big");
    cmd->Cmd = QString::fromLocal8Bit(FakeTool) + ' ' + output.mode + ' ' + QString::fromLatin1(SizeArgument());
    Form3 window(ctx);
    window.resize(700, 200);
    window.show();
    ToolRunner runner(ctx);

    QElapsedTimer clock;
    clock.start();
    QTimer tick(&window);
    tick.setInterval(10);
    qint64 last = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last != 0)
            output.lateness.push_back((now - last) / 1e6 - 10.0);
        last = now;
    });

    const QByteArray baselineLog = dir.filePath("baseline.log").toLocal8Bit();
    for (auto _ : state) {
        const double baseline = RunBaseline(output, baselineLog);
        last = 0;
        const double captured = RunCaptured(ctx, runner, tick, output);
        if (!ctx.LogEnabled)
            state.SkipWithError("logging failed");
        state.SetIterationTime(captured);
        output.ratios.push_back(baseline / captured);
    }
    state.SetBytesProcessed(state.iterations() * Bytes);
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * values.size()))];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (Output *output : {&plainOutput, &compilerOutput, &colouredOutput}) {
        const std::string name = std::string("CapturedAgainstBaseline/") + output->mode + "/200MB";
        benchmark::RegisterBenchmark(name.c_str(), [output](benchmark::State &state) {
            BM_CapturedAgainstBaseline(state, *output);
        })->Iterations(7)->Unit(benchmark::kMillisecond)->UseManualTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const Output *output : {&plainOutput, &compilerOutput, &colouredOutput}) {
        if (output->ratios.empty())
            continue;
        std::printf("%s output: captured run / baseline, side by side: median %.2f, lowest %.2f, highest %.2f (goal >= %.2f)\n",
                    output->mode, Percentile(output->ratios, 0.5), Percentile(output->ratios, 0),
                    Percentile(output->ratios, 1), output->goal);
        std::printf("%s output: 10 ms timer lateness during the run: p99 %.1f ms over %zu ticks (goal <= 50 ms)\n",
                    output->mode, Percentile(output->lateness, 0.99), output->lateness.size());
        std::printf("%s output: a captured run, medians: wall %.2f s; CPU of the window's thread %.2f s, of the "
                    "reading thread %.2f s, of the tool %.2f s\n",
                    output->mode, Percentile(output->wall, 0.5), Percentile(output->windowCpu, 0.5),
                    Percentile(output->readerCpu, 0.5), Percentile(output->toolCpu, 0.5));
        // The same in terms of the shell alone, which a raw pipe's speed on the machine does not move.
        std::vector<double> shellCpu;
        for (size_t run = 0; run < output->wall.size(); ++run)
            shellCpu.push_back(output->windowCpu[run] + output->readerCpu[run]);
        std::printf("%s output: a captured run, medians: %.0f MB/s; the shell's CPU %.2f ns per byte of output\n",
                    output->mode, Megabytes / Percentile(output->wall, 0.5), Percentile(shellCpu, 0.5) / Bytes * 1e9);
    }
    return 0;
}
