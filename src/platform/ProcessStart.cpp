/*
 * Turns a configured command into an argument list and starts a program from such a list, detached
 * from this one. CommandWords and RunProgram both go by ResolveProgram, so the test for one whole
 * executable name and the later start use the same lookup.
 */
#include "platform/ProcessStart.h"

#include "util/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString ResolveProgram(const QString &word, const QString &workDir)
{
    if (word.isEmpty())
        return {};
    if (!word.contains(u'/'))
        return QStandardPaths::findExecutable(word);
    // absoluteFilePath leaves an absolute word as it is and puts workDir before a relative one:
    // with workDir /work, bin/ed becomes /work/bin/ed.
    const QFileInfo file(QDir(workDir).absoluteFilePath(word));
    if (!file.isFile() || !file.isExecutable())
        return {};
    return file.absoluteFilePath();
}

QStringList CommandWords(const QString &command, const QString &workDir)
{
    const QString whole = command.trimmed();
    // The blank test comes first because text without one is a single word either way and needs no
    // lookup.
    if (whole.contains(u' ') && !ResolveProgram(whole, workDir).isEmpty())
        return {whole};
    return SplitCommandLine(command);
}

QProcessEnvironment X11ChildEnvironment(QProcessEnvironment base)
{
    static const std::pair<const char *, const char *> x11Backends[] = {
        {"GDK_BACKEND", "x11"},        {"QT_QPA_PLATFORM", "xcb"},
        {"SDL_VIDEODRIVER", "x11"},    {"CLUTTER_BACKEND", "x11"},
        {"MOZ_ENABLE_WAYLAND", "0"},   {"ELECTRON_OZONE_PLATFORM_HINT", "x11"},
        {"WINIT_UNIX_BACKEND", "x11"},
    };
    // insert replaces a value base already holds, so the X11 choice wins over one set in the
    // session.
    for (const auto &[name, value] : x11Backends)
        base.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return base;
}

ProcInfo RunProgram(const QStringList &argv, const QString &workDir)
{
    ProcInfo info;
    if (argv.isEmpty())
        return info;
    const QString program = ResolveProgram(argv.first(), workDir);
    if (program.isEmpty())
        return info;
    QProcess process;
    process.setProgram(program);
    process.setArguments(argv.mid(1));
    process.setWorkingDirectory(workDir);
    process.setProcessEnvironment(X11ChildEnvironment());
    qint64 pid = 0;
    if (process.startDetached(&pid))
        info.pid = pid;
    return info;
}
