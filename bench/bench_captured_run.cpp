// A tool writing 200 MB through a captured run (logging on, the message window
// shown, locations recognised and coloured) against a plain loop that reads the
// same tool's pipe in 4095-byte reads and appends each read to a log file; and
// how late a 10 ms timer of the window fires meanwhile. Twice: printable lines,
// and compiler-like output where most lines name a location.
#include "app/AppContext.h"
#include "lang/Form3.h"
#include "lang/ToolRunner.h"
#include "platform/MessageBoxService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const QByteArray FakeTool = QUANDELORY_BUILD_DIR "/fake_tool";
constexpr int Megabytes = 200;
constexpr qint64 Bytes = qint64(Megabytes) << 20;

// What the tool prints, and what the benchmarks found.
struct Output
{
    const char *mode;
    double goal; // captured / baseline
    double baselineBytesPerSecond = 0;
    double capturedBytesPerSecond = 0;
    std::vector<double> lateness; // ms, of every 10 ms tick during captured runs
};

Output plainOutput{"big", 0.5};
Output compilerOutput{"compilerlike", 0.8};

void AppendToLog(const char *path, const char *data, ssize_t size)
{
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0 || write(fd, data, size) != size)
        std::abort();
    close(fd);
}

void BM_BaselinePipeToLog(benchmark::State &state, Output &output)
{
    QTemporaryDir dir;
    const QByteArray log = dir.filePath("baseline.log").toLocal8Bit();
    const QByteArray size = QByteArray::number(Megabytes);
    char *argv[] = {const_cast<char *>(FakeTool.constData()), const_cast<char *>(output.mode),
                    const_cast<char *>(size.constData()), nullptr};
    for (auto _ : state) {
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
        QFile::remove(QString::fromLocal8Bit(log));
    }
    state.SetBytesProcessed(state.iterations() * Bytes);
}

void BM_CapturedRun(benchmark::State &state, Output &output)
{
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    ctx.SetServices(&boxes);
    ctx.ProjectDir = dir.path();
    ctx.LogEnabled = true;
    ctx.LogFileName = dir.filePath("build.log");
    auto cmd = ctx.ToolBarCmds.Add("big");
    cmd->Cmd = QString::fromLocal8Bit(FakeTool) + ' ' + output.mode + ' ' + QString::number(Megabytes);
    Form3 window(ctx);
    window.resize(700, 200);
    window.show();
    ToolRunner runner(ctx);

    QElapsedTimer clock;
    QTimer tick(&window);
    tick.setInterval(10);
    qint64 last = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        output.lateness.push_back((now - last) / 1e6 - 10.0);
        last = now;
    });

    for (auto _ : state) {
        clock.start();
        last = 0;
        tick.start();
        runner.Exec("big", "big");
        while (runner.IsBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        tick.stop();
        if (!ctx.LogEnabled)
            state.SkipWithError("logging failed");
        QFile::remove(ctx.LogFileName);
    }
    state.SetBytesProcessed(state.iterations() * Bytes);
}

// Times one run per iteration with the wall clock, so that both sides compare alike.
template <void (*Bench)(benchmark::State &, Output &)>
void Register(const char *name, Output &output, double Output::*bytesPerSecond)
{
    const std::string fullName = std::string(name) + '/' + output.mode + "/200MB";
    benchmark::RegisterBenchmark(fullName.c_str(), [&output, bytesPerSecond](benchmark::State &state) {
        QElapsedTimer wall;
        wall.start();
        Bench(state, output);
        if (state.iterations() > 0)
            output.*bytesPerSecond = double(state.iterations() * Bytes) / (wall.nsecsElapsed() / 1e9);
    })->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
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
    for (Output *output : {&plainOutput, &compilerOutput}) {
        Register<BM_BaselinePipeToLog>("BaselinePipeToLog", *output, &Output::baselineBytesPerSecond);
        Register<BM_CapturedRun>("CapturedRun", *output, &Output::capturedBytesPerSecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const Output *output : {&plainOutput, &compilerOutput}) {
        const double ratio = output->baselineBytesPerSecond > 0
                                 ? output->capturedBytesPerSecond / output->baselineBytesPerSecond
                                 : 0;
        std::printf("%s output: captured run %.1f MB/s, baseline %.1f MB/s, ratio %.2f (goal >= %.2f)\n",
                    output->mode, output->capturedBytesPerSecond / 1e6,
                    output->baselineBytesPerSecond / 1e6, ratio, output->goal);
        std::printf("%s output: 10 ms timer lateness during the run: p99 %.1f ms over %zu ticks (goal <= 50 ms)\n",
                    output->mode, Percentile(output->lateness, 0.99), output->lateness.size());
    }
    return 0;
}
