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
    const QFileInfo file(QDir(workDir).absoluteFilePath(word));
    if (!file.isFile() || !file.isExecutable())
        return {};
    return file.absoluteFilePath();
}

QStringList CommandWords(const QString &command, const QString &workDir)
{
    const QString whole = command.trimmed();
    if (whole.contains(u' ') && !ResolveProgram(whole, workDir).isEmpty())
        return {whole};
    return SplitCommandLine(command);
}

ProcInfo RunProgram(const QStringList &argv, const QString &workDir)
{
    ProcInfo info;
    if (argv.isEmpty())
        return info;
    const QString program = ResolveProgram(argv.first(), workDir);
    if (program.isEmpty())
        return info;
    qint64 pid = 0;
    if (QProcess::startDetached(program, argv.mid(1), workDir, &pid))
        info.pid = pid;
    return info;
}
