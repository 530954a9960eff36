#include "lang/LanguageFiles.h"

#include "store/ProfileStore.h"
#include "util/PathUtil.h"

#include <QDir>

QStringList LanguageFileNames(const QString &folder)
{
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

QString LanguageVersionEntry(const LanguageFileInfo &info)
{
    return info.Lang + u'(' + info.FileName + QStringLiteral(") Ver") + info.Version
           + QStringLiteral(" by.") + info.Developer;
}
