// Opening and saving a large project, and expanding a file-list macro over it.
#include "app/AppContext.h"
#include "lang/Macros.h"
#include "project/FileHead.h"
#include "project/Form2.h"
#include "project/ProjectFiles.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Taken in turn by index, c and h fall on i % 6 of 0 and 1. With 1000 files that makes 334 entries
// under SOURCE and 666 under OTHER.
const QStringList Extensions = {"c", "h", "txt", "md", "png", "mk"};

// A language "c,h" and a project listing `files` paths: two thirds source files
// in a few subfolders, the rest other files.
struct LargeProject
{
    // Deletes the folder and the files in it when the project goes, so a LargeProject must outlive
    // the contexts that use its paths.
    QTemporaryDir dir;
    QString langFile;
    QString projectFile;

    explicit LargeProject(int files)
    {
        langFile = dir.filePath("c.qln");
        projectFile = dir.filePath("prj/prj.qpj");
        QDir().mkpath(dir.filePath("prj"));
        Write(langFile, "[MAIN]\r\nLANG=C\r\nSOURCE=c,h\r\n");
        QByteArray source, other;
        int sources = 0, others = 0;
        for (int i = 0; i < files; ++i) {
            const QString ext = Extensions.at(i % Extensions.size());
            const QByteArray path = QStringLiteral("./dir%1/file%2.%3").arg(i % 17).arg(i).arg(ext).toUtf8();
            // The two references pick the text and the counter together. Keys therefore run from 1
            // without gaps in both sections, and the last key equals N.
            QByteArray &section = (ext == "c" || ext == "h") ? source : other;
            int &count = (ext == "c" || ext == "h") ? sources : others;
            section += QByteArray::number(++count) + '=' + path + "\r\n";
        }
        // N stands before the entries but is known only after the loop, which is why the entries
        // are gathered in memory first.
        Write(projectFile, "[MAIN]\r\nPROJECT-NAME=big\r\nLANGFILE=c.qln\r\n[SOURCE]\r\nN=" + QByteArray::number(sources)
                               + "\r\n" + source + "[OTHER]\r\nN=" + QByteArray::number(others) + "\r\n" + other);
        // The store compares a file written within the last two seconds byte by
        // byte at every read; a project being opened was written long before.
        for (const QString &path : {langFile, projectFile})
            SetWrittenAnHourAgo(path);
    }

    static void SetWrittenAnHourAgo(const QString &path)
    {
        // setFileTime needs an open file, and ReadWrite keeps the contents where WriteOnly would
        // empty them.
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }

    static void Write(const QString &path, const QByteArray &bytes)
    {
        // WriteOnly empties an existing file. A file that cannot be opened is passed over without
        // a word to the caller.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    void SetUp(AppContext &ctx) const
    {
        // Sets paths only and reads nothing. ProjectDir is the prj folder, one level below the
        // folder that holds the language file.
        ctx.LangFile = langFile;
        ctx.ProjectFile = projectFile;
        ctx.ProjectDir = QFileInfo(projectFile).path();
    }
};

static const QStringList ListSections = {QStringLiteral("SOURCE"), QStringLiteral("OTHER")};

// What Open_Project2 does with the lists: read, classify, add each file to the tree with its icon.
void OpenLists(AppContext &ctx, Form2 &tree)
{
    // One adder serves both sections. A path for which Add returns no entry gets no node in the
    // tree.
    ProjectFileAdder adder(ctx);
    for (const ListedFiles &listed : ReadListedFiles(ctx, ListSections))
        for (const QString &path : listed.paths)
            if (const auto added = adder.Add(path); added.entry)
                tree.Add_Tree(*added.entry);
}

void BM_OpenProject(benchmark::State &state)
{
    const LargeProject project(int(state.range(0)));
    // Every pass starts from an empty context and tree, so no pass meets the files added by the
    // one before. Building and destroying them happens while the timer is paused.
    for (auto _ : state) {
        state.PauseTiming();
        auto ctx = std::make_unique<AppContext>();
        project.SetUp(*ctx);
        auto tree = std::make_unique<Form2>(*ctx);
        state.ResumeTiming();
        OpenLists(*ctx, *tree);
        benchmark::DoNotOptimize(ctx->SourceFiles.Count());
        state.PauseTiming();
        // The tree was built on the context, so it has to go first.
        tree.reset();
        ctx.reset();
        state.ResumeTiming();
    }
}

// The save rewrites SOURCE and OTHER in one replacement of the file.
void BM_SaveProject(benchmark::State &state)
{
    // The lists are filled once, before the timed loop, so reading and classifying stay out of the
    // figure and every pass saves the same entries.
    const LargeProject project(int(state.range(0)));
    AppContext ctx;
    project.SetUp(ctx);
    ProjectFileAdder adder(ctx);
    for (const ListedFiles &listed : ReadListedFiles(ctx, ListSections))
        for (const QString &path : listed.paths)
            (void)adder.Add(path);
    for (auto _ : state)
        ctx.ini.ReplaceIniSections({ListSection(QStringLiteral("SOURCE"), ctx.SourceFiles, ctx.ProjectDir),
                                    ListSection(QStringLiteral("OTHER"), ctx.OtherFiles, ctx.ProjectDir)},
                                   ctx.ProjectFile);
}

void BM_ExpandAllSources(benchmark::State &state)
{
    // Fills the list directly, without a project or files on disk. File 7 gets the key _cfile7.c
    // and a full path that this benchmark never creates.
    AppContext ctx;
    for (int i = 0; i < state.range(0); ++i) {
        const QString name = QStringLiteral("file%1.c").arg(i);
        auto entry = ctx.SourceFiles.Add(QStringLiteral("_c") + name);
        entry->FileName = name;
        entry->FullPath = QStringLiteral("/home/user/project/src/") + name;
    }
    const QString cmd = QStringLiteral("gcc -Wall -o prog $C0");
    for (auto _ : state)
        benchmark::DoNotOptimize(ExpandMacros(ctx, cmd));
}

// PrintRatio finds the results by name with the endings /1000 and /10000. Other sizes here, or an
// option that adds to the name, would make the ratio line disappear.
BENCHMARK(BM_OpenProject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandAllSources)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Keeps the real time of every run by name, for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // A later run of the same name replaces the earlier time. The base class still has to be
    // called, since it prints the usual table.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times.insert(QString::fromStdString(run.benchmark_name()), run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints nothing when either size did not run, for instance under a benchmark filter. Both
    // times share one unit, so it cancels out: 5 ms and 55 ms give 11.00x, within a goal of 12.
    // Work that grows linearly gives about 10, quadratic work about 100. A missed goal changes the
    // text but not the exit code.
    void PrintRatio(const char *what, const QString &name, double goal) const
    {
        const QString over = name + QStringLiteral("/10000");
        const QString under = name + QStringLiteral("/1000");
        if (!times.contains(over) || !times.contains(under))
            return;
        const double ratio = times.value(over) / times.value(under);
        std::printf("%-40s %6.2fx (goal <= %gx)%s\n", what, ratio, goal, ratio <= goal ? "" : "  MISSED");
    }

    QMap<QString, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin. A platform
    // already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("open project, 10,000 / 1,000 files", QStringLiteral("BM_OpenProject"), 12);
    reporter.PrintRatio("save project, 10,000 / 1,000 files", QStringLiteral("BM_SaveProject"), 12);
    reporter.PrintRatio("ExpandMacros $C0, 10,000 / 1,000 files", QStringLiteral("BM_ExpandAllSources"), 12);
    benchmark::Shutdown();
    return 0;
}
