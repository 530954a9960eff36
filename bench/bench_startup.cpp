// Start-up to a visible window: the shell opening the demo project against a
// bare Qt main window with a Japanese menu (startup_reference), started in
// turns, each timed from its start until the X server maps its first
// top-level window. Prints the median of the ratios of the pairs.
//
// Needs an X server: tests/with-display ./bench_startup
// The shell runs from a program folder of its own (the executable, data/ and
// settings that name an editor) on a copy of examples/hello.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Limit for one start. Reaching it ends the whole benchmark through qFatal.
constexpr int MapTimeoutMs = 30000;
// Filled by the benchmark, one ratio for each pair, and sorted and printed by main after the runs.
std::vector<double> ratios;

// Starts argv[0] without a search of PATH, so it has to be a path. The caller must wait for the
// returned process.
pid_t Start(const QStringList &argv)
{
    // words owns the bytes that pointers refers to, so it must live until execv. The list is
    // complete before the first pointer is taken, and execv needs the closing null.
    QByteArrayList words;
    for (const QString &word : argv)
        words << QFile::encodeName(word);
    std::vector<char *> pointers;
    for (QByteArray &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    const pid_t pid = fork();
    // Reached in the child only. _exit skips the exit handlers and the buffered output inherited
    // from the parent, which exit would run and write a second time.
    if (pid == 0) {
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    return pid;
}

// Gives 0 for a window without a usable process id, which matches no started program.
long WindowPid(Display *display, Window window)
{
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    long pid = 0;
    // Xlib hands 32-bit properties over as an array of long, even where long has 64 bits, hence
    // the cast. A property of another type comes back with count 0.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success && data && count == 1)
        pid = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return pid;
}

// Seconds from the start of argv until a top-level window of it is mapped.
double TimeToWindow(Display *display, const QStringList &argv)
{
    // Throws away events left from the previous start, so that an old window cannot be taken for
    // the new one.
    XSync(display, True);
    QElapsedTimer clock;
    // Started before fork, so creating the process and loading the program count too.
    clock.start();
    const pid_t pid = Start(argv);
    double seconds = -1;
    while (seconds < 0 && clock.elapsed() < MapTimeoutMs) {
        // XNextEvent would block on an empty queue and defeat the time limit. Polling once a
        // millisecond adds about that much to the result.
        if (!XPending(display)) {
            usleep(1000);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // Windows of other programs are mapped on the same server, so the process id decides.
        if (event.type == MapNotify && WindowPid(display, event.xmap.window) == pid)
            seconds = clock.nsecsElapsed() / 1e9;
    }
    // Waits for the program to end, also after a timeout, so that it does not run on beside the
    // next one measured.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (seconds < 0)
        qFatal("%s showed no window", qPrintable(argv.first()));
    return seconds;
}

// Copies the contents of from into to, creating to when missing. QFile::copy does not overwrite,
// so an existing target file ends the run.
void Copy(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir())
            Copy(entry.filePath(), target);
        else if (!QFile::copy(entry.filePath(), target))
            qFatal("cannot copy %s", qPrintable(entry.filePath()));
    }
}

void BM_StartupAgainstBareWindow(benchmark::State &state)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no X server (run under tests/with-display)");
        return;
    }
    // Makes the server report the mapping of the root window's children. Without it TimeToWindow
    // would receive no MapNotify and run into its limit.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    // The contents of data land directly beside the executable, not in a subfolder.
    Copy(QStringLiteral(QUANDELORY_SOURCE_DIR "/data"), program);
    if (!QFile::copy(QStringLiteral(QUANDELORY_BUILD_DIR "/quandelory"), program + "/quandelory"))
        qFatal("no quandelory in the build folder");
    QFile::setPermissions(program + "/quandelory", QFile::ReadOwner | QFile::ExeOwner);
    // With an editor named, Startup::EnsureEditor returns before its welcome box, which would
    // otherwise come ahead of the main window.
    QFile settings(program + "/quandelory.ini");
    if (!settings.open(QIODevice::WriteOnly) || settings.write("[SYSTEM]\r\nEDITOR=/bin/true\r\n") < 0)
        qFatal("cannot write the settings");
    settings.close();
    const QString project = dir.filePath(QStringLiteral("hello"));
    Copy(QStringLiteral(QUANDELORY_SOURCE_DIR "/examples/hello"), project);

    const QStringList shell{program + "/quandelory", project + "/hello.qpj"};
    const QStringList bare{QStringLiteral(QUANDELORY_BUILD_DIR "/startup_reference")};
    // The order changes with each pair, starting with the bare window, so that neither program
    // gains from always running second.
    bool shellFirst = false;
    for (auto _ : state) {
        double shellSeconds, bareSeconds;
        if (shellFirst) {
            shellSeconds = TimeToWindow(display, shell);
            bareSeconds = TimeToWindow(display, bare);
        } else {
            bareSeconds = TimeToWindow(display, bare);
            shellSeconds = TimeToWindow(display, shell);
        }
        shellFirst = !shellFirst;
        // The reported time is the shell's alone. The comparison goes into ratios: 0.33 s against
        // 0.30 s gives 1.10.
        state.SetIterationTime(shellSeconds);
        ratios.push_back(shellSeconds / bareSeconds);
    }
    XCloseDisplay(display);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // An odd count gives a true median: of 31 sorted ratios, index 15 has 15 on either side.
    benchmark::RegisterBenchmark("StartupAgainstBareWindow", BM_StartupAgainstBareWindow)
        ->Iterations(31)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("start-up to a visible window, shell on the demo project / bare Qt window with a Japanese menu: "
                    "median %.2f, lowest %.2f, highest %.2f over %zu pairs (goal <= 1.10)\n",
                    ratios[ratios.size() / 2], ratios.front(), ratios.back(), ratios.size());
    }
    return 0;
}
