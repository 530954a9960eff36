// Capture latency: from the moment the test editor maps its window to the moment
// the shell has it in the editor pane, over 50 launches.
// Needs an X display; from the build folder:
//   ../tests/with-display ./bench_capture
#include "app/AppContext.h"
#include "platform/MessageBoxService.h"
#include "windows/EditorHost.h"
#include "windows/Form1.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Returns the third space-separated field of the first line that starts with "map ", so "map 7
// 1234" gives 1234. A missing file, no such line or a field that is no number all give 0, which
// callers take as "not mapped yet".
qint64 MappedAtNs(const QString &reportPath)
{
    QFile report(reportPath);
    if (!report.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : report.readAll().split('\n'))
        if (line.startsWith("map "))
            return line.split(' ').value(2).toLongLong();
    return 0;
}

// The editor writes its map line after the map; on a busy machine the shell may
// have taken the window before the line is written.
qint64 WaitForMappedAtNs(const QString &reportPath)
{
    // At most 400 tries, 5 ms apart. The sleep runs no event loop, so a capture signal still due
    // on this thread cannot arrive meanwhile.
    for (int waitedMs = 0; waitedMs < 2000; waitedMs += 5) {
        if (const qint64 ns = MappedAtNs(reportPath))
            return ns;
        QThread::msleep(5);
    }
    return 0;
}

// Polls from a running event loop, so that the events of the closing window are handled during the
// wait. After 5 s it returns even if the window is still there.
void WaitUntilGone(EditorHost &host, quintptr window)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!host.SubWindowOf(window))
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void BM_CaptureLatency(benchmark::State &state)
{
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    AppContext ctx;
    ctx.SetServices(&boxes);
    ctx.SysIniPath = dir.filePath(QStringLiteral("quandelory.ini"));
    ctx.ProjectDir = dir.path();
    ctx.WndMode = 1;
    Form1 form1(ctx);
    EditorHost *host = EditorHost::Install(form1);
    form1.resize(1000, 800);
    form1.Picture4->setGeometry(0, 0, 900, 600);
    form1.show();
    auto entry = ctx.SourceFiles.Add(QStringLiteral("_ca.c"));
    entry->FileName = QStringLiteral("a.c");
    entry->FullPath = dir.filePath(entry->FileName);
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    // The window appears a little after the start, as a real editor's does.
    ctx.EditorPath = QStringLiteral("\"" QUANDELORY_BUILD_DIR "/test_editor\" --delay 150 --report \"%1\"").arg(report);

    qint64 inPaneNs = 0;
    QObject::connect(host, &EditorHost::windowCaptured, [&] {
        inPaneNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
    });

    std::vector<double> latenciesMs;
    for (auto _ : state) {
        // Both leftovers of the previous launch go first: an old map line would be found before
        // the new one, and an old capture time would hide a missed capture.
        QFile::remove(report);
        inPaneNs = 0;
        ctx.OpenKind = QStringLiteral("c");
        ctx.OpenKey = QStringLiteral("_ca.c");
        form1.Open_Editor(entry->FullPath);
        const qint64 mappedNs = WaitForMappedAtNs(report);
        if (!host->SubWindowOf(entry->hWnd) || mappedNs == 0 || inPaneNs == 0) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the editor window was not captured");
            break;
        }
        // Meaningful only if the editor stamps its map line from the same steady clock.
        const double seconds = double(inPaneNs - mappedNs) / 1e9;
        // With manual time only this interval counts, not the editor's start or its 150 ms delay.
        state.SetIterationTime(seconds);
        latenciesMs.push_back(seconds * 1000.0);
        host->RequestClose(entry->hWnd);
        // The next launch must not begin while the old window is still in the pane.
        WaitUntilGone(*host, entry->hWnd);
    }
    // Empty when the first launch already failed.
    if (!latenciesMs.empty()) {
        state.counters["median_ms"] = Percentile(latenciesMs, 0.5);
        state.counters["p99_ms"] = Percentile(latenciesMs, 0.99);
    }
}

} // namespace

BENCHMARK(BM_CaptureLatency)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
