/*
 * Turns a path into an icon, either by file type or by decoding the file itself as an image. The
 * type route builds a key first, and only a key not yet in the cache goes on to the MIME type, the
 * icon theme and Qt's own file icon. That cache is shared and has no lock, so calls belong on the
 * GUI thread.
 */
#include "platform/FileIcons.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPixmap>

namespace {

// Files of one type share an icon: the type is the extension, or for a name
// without one the name itself (Makefile, README) or "an executable program".
QString TypeKey(const QFileInfo &info)
{
    const QString suffix = info.suffix().toLower();
    if (!suffix.isEmpty())
        return QStringLiteral(".") + suffix;
    // Directories usually carry the execute bit too; isFile keeps them out.
    if (info.isFile() && info.isExecutable())
        return QStringLiteral("*program");
    return info.fileName();
}

QMimeType TypeOf(const QFileInfo &info)
{
    static const QMimeDatabase db;
    if (info.suffix().isEmpty() && info.isFile() && info.isExecutable())
        return db.mimeTypeForName(QStringLiteral("application/x-executable"));
    // Matches by name alone, so the file's content is not read.
    return db.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon IconOfType(const QFileInfo &info)
{
    const QMimeType type = TypeOf(info);
    QIcon icon = QIcon::fromTheme(type.iconName());
    // A theme without text-x-csrc may still have text-x-generic.
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) {
        static const QFileIconProvider provider;
        icon = provider.icon(QFileIconProvider::File);
    }
    return icon;
}

} // namespace

namespace FileIcons {

QIcon Associated(const QString &path)
{
    if (path.isEmpty())
        return Blank();
    static QHash<QString, QIcon> byType;
    const QFileInfo info(path);
    const QString key = TypeKey(info);
    // The first file of a type settles the icon for the life of the process.
    auto it = byType.find(key);
    if (it == byType.end())
        it = byType.insert(key, IconOfType(info));
    return *it;
}

QIcon Picture(const QString &path)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QIcon Blank()
{
    QPixmap blank(16, 16);
    // A new pixmap's pixels are uninitialised until filled.
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace FileIcons
