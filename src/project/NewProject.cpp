/*
 * Builds a project file from a template. A draft in the target folder takes the template's text,
 * then the MAIN keys through the ProfileStore, and a rename puts it in place. An earlier failure
 * returns a message and the draft is deleted with its object.
 */
#include "project/NewProject.h"

#include "store/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString CannotCreate(const QString &projectFile)
{
    return QStringLiteral("プロジェクトファイルを作成できませんでした") + CrLf + projectFile;
}

// rename(2) replaces an existing file in one step; QFile::rename refuses to.
bool ReplaceFile(const QString &from, const QString &to)
{
    // Both paths must lie on one file system, or rename fails.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QString CreateProjectFile(ProfileStore &ini, const QString &templatePath,
                          const QString &projectFile, const QString &title,
                          const QString &langFile)
{
    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::ReadOnly))
        return QStringLiteral("プロジェクトのテンプレートを読み込めませんでした") + CrLf + templatePath;
    const QByteArray templateText = templateFile.readAll();

    const QFileInfo target(projectFile);
    if (!QDir().mkpath(target.absolutePath()))
        return QStringLiteral("保存先フォルダを作成できませんでした") + CrLf + target.absolutePath();
    if (target.isDir())
        return CannotCreate(projectFile);

    // The project is put together beside its final place and moved there whole.
    QTemporaryFile draft(target.absolutePath() + QStringLiteral("/.XXXXXX.qpj-new"));
    // Writes are buffered, so the flush brings out errors such as a full disk.
    if (!draft.open() || draft.write(templateText) != templateText.size() || !draft.flush())
        return CannotCreate(projectFile);
    draft.close();
    // QTemporaryFile gives access to the owner alone, and the rename would keep that mode.
    draft.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                         | QFile::ReadGroup | QFile::ReadOther);

    ini.WriteIniString(QStringLiteral("MAIN"), QStringLiteral("PROJECT-NAME"), title, draft.fileName());
    ini.WriteIniString(QStringLiteral("MAIN"), QStringLiteral("LANGFILE"), langFile, draft.fileName());
    // WriteIniString returns nothing, so the key is read back. GetIniString cuts at 255 bytes: a
    // longer langFile compares unequal and ends in failure.
    const bool keysWritten =
        ini.GetIniString(QStringLiteral("MAIN"), QStringLiteral("LANGFILE"), QString(), draft.fileName())
        == langFile;
    if (!keysWritten || !ReplaceFile(draft.fileName(), projectFile))
        return CannotCreate(projectFile);
    // The rename has taken the draft's name away, leaving nothing to remove.
    draft.setAutoRemove(false);
    return {};
}
