#include "FuzzInput.h"
#include "app/AppContext.h"
#include "lang/Macros.h"
#include "util/CommandLine.h"

// Any command line against any file names: expansion never fails, a command
// without macros runs as written, and a file list standing as a word gives
// each file whole, as one word.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    AppContext ctx;
    ctx.ExeDir = QStringLiteral("/opt/q");
    ctx.ProjectDir = QStringLiteral("/home/user/my project");
    ctx.ProjectFile = ctx.ProjectDir + QStringLiteral("/p.qpj");
    const QString cmd = input.Text();
    QStringList names;
    while (!input.AtEnd() && names.size() < 12) {
        const QString name = input.Text();
        if (name.isEmpty() || name.contains(u'/') || ctx.SourceFiles.Contains(QStringLiteral("_c") + name))
            continue;
        auto entry = ctx.SourceFiles.Add(QStringLiteral("_c") + name);
        entry->Key = QStringLiteral("_c") + name;
        entry->FileName = name;
        entry->FullPath = ctx.ProjectDir + u'/' + name;
        names.append(name.startsWith(u'-') ? QStringLiteral("./") + name : name);
    }
    ctx.SourceCount = qint16(names.size());

    (void)ExpandMacros(ctx, cmd);
    const QStringList words = ExpandCommandWords(ctx, cmd);
    (void)ExpandPathMacros(ctx, cmd);
    if (!cmd.contains(u'$'))
        FUZZ_CHECK(words == SplitCommandLine(cmd));
    FUZZ_CHECK(ExpandCommandWords(ctx, QStringLiteral("cc $c0")) == QStringList{QStringLiteral("cc")} + names);
    return 0;
}
