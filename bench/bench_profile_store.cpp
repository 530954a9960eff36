// Reading every key of a section one by one must cost about one parse of the
// file, and both reading and writing must grow linearly with the file.
// Goals: read-all <= 3x one parse; 10,000 keys <= 12x 1,000 keys.
#include "store/ProfileStore.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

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

void BM_ParseOnce(benchmark::State &state)
{
    const QString path = ProfileWith(int(state.range(0)));
    for (auto _ : state) {
        ProfileStore store;
        benchmark::DoNotOptimize(store.GetIniString("S", KeyName(0), {}, path));
    }
}

void BM_ReadAllKeys(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const QString path = ProfileWith(entries);
    QStringList keys;
    for (int i = 0; i < entries; ++i)
        keys.append(KeyName(i));
    const QString section = QStringLiteral("S");
    const QString none;
    for (auto _ : state) {
        ProfileStore store;
        for (const QString &key : keys)
            benchmark::DoNotOptimize(store.GetIniString(section, key, none, path));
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

// Medians of several runs: one run alone is at the mercy of other load.
BENCHMARK(BM_ParseOnce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAllKeys)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteKeys)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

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
            times.insert(QString::fromStdString(name.function_name + '/' + name.args),
                         run.GetAdjustedCPUTime());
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

    QMap<QString, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("read 10,000 keys one by one / one parse", "BM_ReadAllKeys/10000",
                        "BM_ParseOnce/10000", 3);
    reporter.PrintRatio("read 1,000 keys one by one / one parse", "BM_ReadAllKeys/1000",
                        "BM_ParseOnce/1000", 3);
    reporter.PrintRatio("one parse, 10,000 / 1,000 keys", "BM_ParseOnce/10000",
                        "BM_ParseOnce/1000", 12);
    reporter.PrintRatio("read all keys, 10,000 / 1,000 keys", "BM_ReadAllKeys/10000",
                        "BM_ReadAllKeys/1000", 12);
    // Every write rewrites the file, so n writes cost O(n^2) bytes in all; per
    // write the cost must stay linear, which is 100x for ten times the writes.
    reporter.PrintRatio("10,000 / 1,000 writes", "BM_WriteKeys/10000",
                        "BM_WriteKeys/1000", 120);
    benchmark::Shutdown();
    return 0;
}
