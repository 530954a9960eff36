/*
 * Works on paths and small texts by their characters alone; only SearchFile asks the disk whether
 * a file exists. CanonicalizePath prepares both sides for MakeRelativePath, which compares them
 * segment by segment, while StripQuotes cleans what SplitPath, GetExtension and RemoveExtension
 * cut out. SplitToCollection and CollectionLookup share one convention: an empty text is neither
 * stored nor looked up, so an empty lookup result means nothing was found.
 */
#include "util/PathUtil.h"

#include "app/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cmath>
#include <limits>

namespace PathUtil {

namespace {

constexpr QChar Separator = u'/';

QString WithNativeSeparators(const QString &path)
{
    QString native = path;
    native.replace(u'\\', Separator);
    return native;
}

// The segments of a canonical path; a leading '/' makes it absolute.
struct Segments
{
    bool absolute = false;
    QStringList parts;
};

// Splitting with SkipEmptyParts loses the leading separator, so it is noted apart: "/a/b" gives
// absolute and {a, b}, "a/b" the same parts without it.
Segments SplitSegments(const QString &path)
{
    return {path.startsWith(Separator), path.split(Separator, Qt::SkipEmptyParts)};
}

} // namespace

QString AddBackslash(const QString &path)
{
    return path.endsWith(Separator) ? path : path + Separator;
}

QString RemoveBackslash(const QString &path)
{
    return path.endsWith(Separator) ? path.chopped(1) : path;
}

// Mode 0 takes one quote off each end, each end on its own. Mode 1 completes a pair instead: a
// text with a quote at one end only gains the one at the other. With other modes the text comes
// back as it is.
QString StripQuotes(const QString &text, int mode)
{
    QString result = text;
    if (mode == 0) {
        if (result.startsWith(u'"'))
            result.remove(0, 1);
        if (result.endsWith(u'"'))
            result.chop(1);
    } else if (mode == 1) {
        if (result.startsWith(u'"') && !result.endsWith(u'"'))
            result.append(u'"');
        if (result.endsWith(u'"') && !result.startsWith(u'"'))
            result.prepend(u'"');
    }
    return result;
}

QStringList SplitPath(const QString &path)
{
    const qsizetype at = path.lastIndexOf(Separator);
    if (at < 0)
        return {QString(), StripQuotes(path)};
    QString folder = StripQuotes(path.first(at));
    // A file in the root: its folder is the root itself, not the empty text.
    if (folder.isEmpty())
        folder = Separator;
    return {folder, StripQuotes(path.sliced(at + 1))};
}

QString GetExtension(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot < 0 ? QString() : StripQuotes(text.sliced(dot + 1));
}

QString RemoveExtension(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot < 0 ? text : StripQuotes(text.first(dot));
}

QString CanonicalizePath(const QString &path, Backslash backslash)
{
    const QString native = backslash == Backslash::Separator ? WithNativeSeparators(path) : path;
    const bool absolute = native.startsWith(Separator);
    // The views point into native, so it must stay unchanged until result is built.
    QList<QStringView> out;
    // Works as a stack: a name is pushed and ".." pops the name before it. "/a/../../b" gives
    // "/b", since nothing lies above the root, while "a/../../b" gives "../b".
    for (const QStringView part : QStringView(native).split(Separator, Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part != u"..")
            out.append(part);
        else if (!out.isEmpty() && out.last() != u"..")
            out.removeLast();
        else if (!absolute)
            out.append(part); // a relative path may climb above its start
    }
    QString result;
    result.reserve(native.size() + 1);
    if (absolute)
        result += Separator;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i > 0)
            result += Separator;
        result += out.at(i);
    }
    // A closing separator is kept, but the root, which has no parts, does not get a second one.
    if (!out.isEmpty() && native.back() == Separator)
        result += Separator;
    // "a/.." cancels to nothing; the given path then comes back instead of an empty text.
    return result.isEmpty() ? path : result;
}

QString MakeRelativePath(const QString &target, const QString &folder)
{
    const Segments to = SplitSegments(CanonicalizePath(target, Backslash::InName));
    const Segments from = SplitSegments(CanonicalizePath(folder, Backslash::InName));
    if (to.absolute != from.absolute)
        return {};
    qsizetype common = 0;
    while (common < to.parts.size() && common < from.parts.size()
           && to.parts.at(common) == from.parts.at(common))
        ++common;
    // Relative paths share a root only through their first segment.
    if (!to.absolute && common == 0)
        return {};
    // One ".." for each folder segment past the common start: target "/a/b/f" from "/a/c" shares
    // one segment and gives "../b/f"; from "/a/b" it gives "./f".
    const qsizetype climb = from.parts.size() - common;
    QStringList parts = climb == 0 ? QStringList{QStringLiteral(".")}
                                   : QStringList(climb, QStringLiteral(".."));
    parts.append(to.parts.sliced(common));
    return parts.join(Separator);
}

QString SearchFile(const QString &name, const QString &exeDir)
{
    if (name.isEmpty())
        return {};
    const QString native = WithNativeSeparators(name);
    const auto found = [](const QString &candidate) {
        const QFileInfo info(candidate);
        return info.isFile() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
    };
    if (native.contains(Separator))
        return found(native);

    // The order decides: the first folder that holds a file of this name wins, with exeDir ahead
    // of the current folder and PATH last.
    QStringList folders;
    if (!exeDir.isEmpty())
        folders.append(exeDir);
    folders.append(QDir::currentPath());
    // An empty entry of PATH stands for the current folder.
    for (const QString &entry : qEnvironmentVariable("PATH").split(u':'))
        folders.append(entry.isEmpty() ? QDir::currentPath() : entry);
    for (const QString &folder : folders) {
        const QString path = found(AddBackslash(folder) + native);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// Text that is no number, or is infinite or NaN, gives 0, which the caller cannot tell from a real
// zero. "2.5" gives 2, "3.5" gives 4 and "40000" gives 32767.
qint16 ToInt(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Halves go to the even neighbour; beyond the range, the nearest end of it.
    const double rounded = std::nearbyint(value);
    constexpr double low = std::numeric_limits<qint16>::min();
    constexpr double high = std::numeric_limits<qint16>::max();
    // Clamped while still a double, because converting a double outside the qint16 range is
    // undefined.
    return qint16(std::clamp(rounded, low, high));
}

QString VersionCaption()
{
    return QStringLiteral("%1 Ver %2.%3").arg(Version::ProductName).arg(Version::Major).arg(Version::Minor);
}

TextCollection SplitToCollection(const QString &text, const QString &delimiter)
{
    TextCollection collection;
    if (text.isEmpty())
        return collection;
    // QString::split with an empty delimiter would cut between the characters; here the text stays
    // one part.
    const QStringList parts = delimiter.isEmpty() ? QStringList{text} : text.split(delimiter);
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        // A repeated part (letter case aside) keeps its first occurrence.
        if (const auto entry = collection.Add(part))
            *entry = part;
    }
    return collection;
}

QString CollectionLookup(const TextCollection &collection, const QString &key)
{
    if (key.isEmpty())
        return {};
    const auto entry = collection.Item(key);
    return entry ? *entry : QString();
}

} // namespace PathUtil
