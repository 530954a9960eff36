/*
 * Finds the language files in the user's and the program's folders and reads their descriptions.
 * LanguageFolders sets the order that both the merged listing and LanguageFilePath follow, and
 * both take the first match, so the file a listing shows is also the one its name leads to.
 */
#include "lang/LanguageFiles.h"

#include "app/AppContext.h"

#include "store/ProfileStore.h"
#include "util/PathUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

QStringList LanguageFileNames(const QString &folder)
{
    // QDir matches the pattern without regard to case, so a file ending in ".QLN" is found too.
    return QDir(folder, QStringLiteral("*.qln"), QDir::Unsorted, QDir::Files).entryList();
}

QVector<LanguageFileInfo> ReadLanguageFiles(const ProfileStore &ini, const QString &folder)
{
    QVector<LanguageFileInfo> languages;
    for (const QString &name : LanguageFileNames(folder)) {
        const QString path = PathUtil::AddBackslash(folder) + name;
        const auto mainKey = [&](const char *key) {
            return ini.GetIniString(QStringLiteral("MAIN"), QString::fromLatin1(key), QString(), path);
        };
        languages.append({name, mainKey("LANG"), mainKey("VERSION"), mainKey("DEVELOPER")});
    }
    return languages;
}

QStringList LanguageFolders(const AppContext &ctx)
{
    if (ctx.UserDir.isEmpty())
        return {ctx.ExeDir};
    return {ctx.UserDir, ctx.ExeDir};
}

QVector<LanguageFileInfo> ReadLanguageFiles(const AppContext &ctx)
{
    QVector<LanguageFileInfo> languages;
    QSet<QString> seen;
    for (const QString &folder : LanguageFolders(ctx)) {
        for (const LanguageFileInfo &language : ReadLanguageFiles(ctx.ini, folder)) {
            // Names are compared exactly: "C.qln" in one folder does not hide "c.qln" in the
            // other.
            if (!seen.contains(language.FileName)) {
                seen.insert(language.FileName);
                languages.append(language);
            }
        }
    }
    return languages;
}

QString LanguageFilePath(const AppContext &ctx, const QString &name)
{
    for (const QString &folder : LanguageFolders(ctx)) {
        const QString path = PathUtil::AddBackslash(folder) + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    // No folder holds the file, so this path names none; ReadLanguageButtons reports it as
    // missing.
    return PathUtil::AddBackslash(ctx.ExeDir) + name;
}

QString LanguageVersionEntry(const LanguageFileInfo &info)
{
    return info.Lang + u'(' + info.FileName + QStringLiteral(") Ver") + info.Version
           + QStringLiteral(" by.") + info.Developer;
}
