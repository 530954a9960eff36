// Reading every key of a section one by one must cost about one parse of the
// file, also right after the store wrote it, and both reading and writing must
// grow linearly with the file. The writes at exit must not freeze the window
// even with a settings file of 100,000 sections.
// Goals: read-all <= 3x one parse; 10,000 keys <= 12x 1,000 keys; the 33 writes
// at exit with 100,000 sections <= 0.5 s.
#include "store/ProfileStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

namespace {

QTemporaryDir &Folder()
{
    static QTemporaryDir folder;
    return folder;
}

QString KeyName(int i) { return QStringLiteral("Key%1").arg(i, 5, 10, QLatin1Char('0')); }

// A settings file with `entries` keys in section [S] between two other sections,
// its time set in the past as for a file that was written some time ago.
QString ProfileWith(int entries)
{
    const QString path = Folder().filePath(QStringLiteral("read%1.ini").arg(entries));
    if (QFile::exists(path))
        return path;
    QByteArray bytes("[Before]\r\nx=1\r\n[S]\r\n");
    for (int i = 0; i < entries; ++i)
        bytes += KeyName(i).toLatin1() + "=value of key number " + QByteArray::number(i) + "\r\n";
    bytes += "[After]\r\ny=2\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                             QFileDevice::FileModificationTime))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Runs work in one pass of a running event loop, as the program runs every
// procedure that a user's action starts.
template <typename Work>
void InOnePass(Work work)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        work();
        loop.quit();
    });
    loop.exec();
}

QStringList KeyNames(int entries)
{
    QStringList keys;
    for (int i = 0; i < entries; ++i)
        keys.append(KeyName(i));
    return keys;
}

void ReadAll(const ProfileStore &store, const QStringList &keys, const QString &path)
{
    const QString section = QStringLiteral("S");
    const QString none;
    for (const QString &key : keys)
        benchmark::DoNotOptimize(store.GetIniString(section, key, none, path));
}

void BM_ParseOnce(benchmark::State &state)
{
    const QString path = ProfileWith(int(state.range(0)));
    for (auto _ : state) {
        InOnePass([&] {
            ProfileStore store;
            benchmark::DoNotOptimize(store.GetIniString("S", KeyName(0), {}, path));
        });
    }
}

void BM_ReadAllKeys(benchmark::State &state)
{
    const QString path = ProfileWith(int(state.range(0)));
    const QStringList keys = KeyNames(int(state.range(0)));
    for (auto _ : state) {
        InOnePass([&] {
            ProfileStore store;
            ReadAll(store, keys, path);
        });
    }
}

// The file was written by the store a moment ago (as a project is, when it is
// saved and then read again): its time is too recent to be trusted, and its
// bytes must not be compared again at every read.
void BM_ReadAllKeysJustWritten(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const QString path = Folder().filePath(QStringLiteral("written%1.ini").arg(entries));
    QFile::remove(path);
    QFile::copy(ProfileWith(entries), path);
    const QStringList keys = KeyNames(entries);
    ProfileStore store;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.WriteIniString("Before", "x", QString::number(++round), path);
        state.ResumeTiming();
        InOnePass([&] { ReadAll(store, keys, path); });
    }
}

void BM_WriteKeys(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const QString path = Folder().filePath(QStringLiteral("write.ini"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        ProfileStore store;
        state.ResumeTiming();
        for (int i = 0; i < entries; ++i)
            store.WriteIniString("S", KeyName(i), QStringLiteral("value"), path);
    }
}

// A settings file of `sections` window sections as a long life of the program
// might leave behind, ending in the sections that the exit writes.
QString SettingsWith(int sections)
{
    const QString path = Folder().filePath(QStringLiteral("settings%1.ini").arg(sections));
    QByteArray bytes("[SYSTEM]\r\nEDITOR=/usr/bin/vi\r\nMODE=0\r\nTW=200\r\nMH=150\r\n");
    for (int i = 0; i < sections; ++i)
        bytes += "[WINDOW_OLD" + QByteArray::number(i) + "]\r\nNPL=10\r\nNPT=20\r\nNPR=300\r\nNPB=400\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// What the program writes when it ends: the placement of three windows (ten
// keys each), the two pane sizes and the window mode, in one pass, every value
// changed; at exit in one batch (range 1), or each write on its own (range 0).
void BM_ExitWrites(benchmark::State &state)
{
    const bool batched = state.range(1) != 0;
    const QString path = SettingsWith(int(state.range(0)));
    const char *const fields[] = {"FLAGS", "MAXPX", "MAXPY", "MINPX", "MINPY",
                                  "NPB",   "NPL",   "NPR",   "NPT",   "SHOWCMD"};
    ProfileStore store;
    store.GetIniString("SYSTEM", "EDITOR", {}, path); // read at start-up
    int round = 0;
    for (auto _ : state) {
        ++round;
        InOnePass([&] {
            std::optional<ProfileStore::Batch> batch;
            if (batched)
                batch.emplace(store);
            for (const char *window : {"WINDOW_MAIN0", "WINDOW_FORM2", "WINDOW_FORM3"}) {
                for (const char *field : fields)
                    store.WriteIniString(window, field, QString::number(round), path);
            }
            for (const char *key : {"TW", "MH", "MODE"})
                store.WriteIniString("SYSTEM", key, QString::number(round), path);
        });
    }
}

// One parse of that settings file: the first read at start-up.
void BM_ParseSettings(benchmark::State &state)
{
    const QString path = SettingsWith(int(state.range(0)));
    for (auto _ : state) {
        InOnePass([&] {
            ProfileStore store;
            benchmark::DoNotOptimize(store.GetIniString("SYSTEM", "EDITOR", {}, path));
        });
    }
}

// Medians of several runs: one run alone is at the mercy of other load.
BENCHMARK(BM_ParseOnce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAllKeys)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAllKeysJustWritten)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteKeys)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSettings)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitWrites)->Args({100000, 1})->Args({100000, 0})->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Keeps the CPU time of every run by name, for the ratios printed at the end
// (CPU time, as the machines that run this are often shared).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const auto &name = run.run_name;
            const QString key = QString::fromStdString(name.function_name + '/' + name.args);
            times.insert(key, run.GetAdjustedCPUTime());
            realTimes.insert(key, run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const char *what, const QString &over, const QString &under, double goal) const
    {
        if (!times.contains(over) || !times.contains(under))
            return;
        const double ratio = times.value(over) / times.value(under);
        std::printf("%-44s %6.2fx (goal <= %gx)%s\n", what, ratio, goal,
                    ratio <= goal ? "" : "  MISSED");
    }

    // The wall-clock time of one run against a limit in milliseconds: what the
    // user waits for, disk included.
    // Without a goal (goalMs 0) the time is printed for comparison only.
    void PrintLimit(const char *what, const QString &run, double goalMs) const
    {
        if (!realTimes.contains(run))
            return;
        const double ms = realTimes.value(run);
        if (goalMs == 0) {
            std::printf("%-44s %6.0f ms (CPU %.0f ms)\n", what, ms, times.value(run));
            return;
        }
        std::printf("%-44s %6.0f ms (goal <= %g ms; CPU %.0f ms)%s\n", what, ms, goalMs,
                    times.value(run), ms <= goalMs ? "" : "  MISSED");
    }

    QMap<QString, double> times;
    QMap<QString, double> realTimes; // in the unit of the run (milliseconds here)
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("read 10,000 keys one by one / one parse", "BM_ReadAllKeys/10000",
                        "BM_ParseOnce/10000", 3);
    reporter.PrintRatio("read 1,000 keys one by one / one parse", "BM_ReadAllKeys/1000",
                        "BM_ParseOnce/1000", 3);
    reporter.PrintRatio("read 10,000 keys just written / one parse",
                        "BM_ReadAllKeysJustWritten/10000", "BM_ParseOnce/10000", 3);
    reporter.PrintRatio("one parse, 10,000 / 1,000 keys", "BM_ParseOnce/10000",
                        "BM_ParseOnce/1000", 12);
    reporter.PrintRatio("read all keys, 10,000 / 1,000 keys", "BM_ReadAllKeys/10000",
                        "BM_ReadAllKeys/1000", 12);
    // Every write rewrites the file, so n writes cost O(n^2) bytes in all; per
    // write the cost must stay linear, which is 100x for ten times the writes.
    reporter.PrintRatio("10,000 / 1,000 writes", "BM_WriteKeys/10000",
                        "BM_WriteKeys/1000", 120);
    reporter.PrintLimit("33 writes at exit, 100,000 sections", "BM_ExitWrites/100000/1", 500);
    // Each write syncs the whole file to the disk: why the exit writes in one batch.
    reporter.PrintLimit("the same 33 writes, each on its own", "BM_ExitWrites/100000/0", 0);
    benchmark::Shutdown();
    return 0;
}
