/*
 * Tests whether the program folder can be written and leaves the choice to UserFolderFor, which
 * touches no disk. UserFolder then creates the folder chosen, if there is one.
 */
#include "app/ConfigLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ConfigLocation {

QString UserFolder(const QString &exeDir)
{
    const QString folder = UserFolderFor(QFileInfo(exeDir).isWritable(),
                                         QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return folder;
}

QString UserFolderFor(bool exeDirWritable, const QString &configHome)
{
    // Without a configHome the result would be relative to the current folder, so it stays empty.
    if (exeDirWritable || configHome.isEmpty())
        return {};
    return QDir(configHome).filePath(QStringLiteral("quandelory"));
}

} // namespace ConfigLocation
