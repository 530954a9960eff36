#include "FuzzInput.h"
#include "app/AppContext.h"
#include "platform/MessageBoxService.h"
#include "project/ProjectFiles.h"
#include "util/PathUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Any bytes as a project file: opening it writes nothing, and the files it
// lists survive a save and a second open byte for byte, in their order; a save
// that cannot keep them (a name the file's encoding cannot hold without losing
// its bytes) warns and leaves the file as it was.
namespace {

// On a file system in memory where there is one: every save syncs its file.
const QTemporaryDir &Folder()
{
    static const QTemporaryDir folder(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/fuzz-XXXXXX")
                                                                : QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX"));
    return folder;
}

const QStringList Lists = {QStringLiteral("SOURCE"), QStringLiteral("OTHER")};

void Setup(AppContext &ctx, const QByteArray &project)
{
    const QString root = Folder().path();
    ctx.ExeDir = root;
    ctx.LangFile = root + QStringLiteral("/c.qln");
    ctx.ProjectDir = root + QStringLiteral("/prj");
    ctx.ProjectFile = ctx.ProjectDir + QStringLiteral("/p.qpj");
    QDir().mkpath(ctx.ProjectDir);
    QFile lang(ctx.LangFile);
    if (!lang.exists() && lang.open(QIODevice::WriteOnly))
        lang.write("[MAIN]\r\nSOURCE=c,h\r\n");
    QFile file(ctx.ProjectFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(project);
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens the project as the program does; the listed paths of both lists.
QStringList Open(AppContext &ctx)
{
    ProjectFileAdder adder(ctx);
    for (const ListedFiles &listed : ReadListedFiles(ctx, Lists))
        for (const QString &path : listed.paths)
            adder.Add(path);
    QStringList paths;
    for (const uC_FileHead *files : {&ctx.SourceFiles, &ctx.OtherFiles})
        for (const auto &slot : *files)
            paths.append(slot.entry->FullPath);
    return paths;
}

void Save(AppContext &ctx)
{
    ctx.ini.ReplaceIniSections({ListSection(Lists.at(0), ctx.SourceFiles, ctx.ProjectDir),
                                ListSection(Lists.at(1), ctx.OtherFiles, ctx.ProjectDir)},
                               ctx.ProjectFile);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    AppContext opened;
    ScriptedMessageBoxes boxes;
    opened.SetServices(&boxes);
    Setup(opened, input.Bytes());
    const QByteArray before = Contents(opened.ProjectFile);
    Open(opened);
    FUZZ_CHECK(Contents(opened.ProjectFile) == before);

    // Files added by name, as the file picker gives them.
    ProjectFileAdder adder(opened);
    while (!input.AtEnd()) {
        const QString name = input.Text();
        if (name.contains(QChar(0)))
            continue;
        adder.Add(opened.ProjectDir + u'/' + name);
    }
    QStringList sourcesFirst;
    for (const uC_FileHead *files : {&opened.SourceFiles, &opened.OtherFiles})
        for (const auto &slot : *files)
            sourcesFirst.append(slot.entry->FullPath);

    Save(opened);
    if (!boxes.shown.isEmpty()) {
        FUZZ_CHECK(Contents(opened.ProjectFile) == before);
        return 0;
    }
    AppContext reopened;
    Setup(reopened, Contents(opened.ProjectFile));
    const QStringList reread = Open(reopened);
    FUZZ_CHECK(reread.size() == sourcesFirst.size());
    for (qsizetype i = 0; i < reread.size(); ++i) {
        const QString expected = PathUtil::CanonicalizePath(sourcesFirst.at(i), PathUtil::Backslash::InName);
        if (reread.at(i) != expected)
            std::fprintf(stderr, "saved %s\nread  %s\n", qPrintable(expected), qPrintable(reread.at(i)));
        FUZZ_CHECK(reread.at(i) == expected);
    }
    return 0;
}
