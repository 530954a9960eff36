#include "project/ProjectFiles.h"

#include "app/AppContext.h"
#include "lang/InputNotes.h"
#include "util/Numbers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr int MaxFilesPerList = std::numeric_limits<qint16>::max();

QString ListedPathKey(const QString &path)
{
    return QDir::cleanPath(path);
}

// The first of key, key|2, key|3 ... that is free in files.
QString FreeKey(const uC_FileHead &files, const QString &key)
{
    if (!files.Contains(key))
        return key;
    for (int n = 2;; ++n) {
        const QString variant = key + u'|' + QString::number(n);
        if (!files.Contains(variant))
            return variant;
    }
}

// This program writes every entry as "./", "../" or "/" and a path; the Windows
// program writes .\ and ..\ in front. A backslash separates folders in an entry of
// the Windows form, and in an entry of neither form (written by hand) when no
// entry of the file is of this program's form; everywhere else it is part of
// a name, as Linux allows, and the name comes back as it was saved.
bool WrittenHere(const QString &stored)
{
    return stored.startsWith(u'/') || stored.startsWith(u"./") || stored.startsWith(u"../");
}

PathUtil::Backslash BackslashOfFile(const QList<QStringList> &storedLists)
{
    for (const QStringList &stored : storedLists)
        if (std::any_of(stored.cbegin(), stored.cend(), WrittenHere))
            return PathUtil::Backslash::InName;
    return PathUtil::Backslash::Separator;
}

PathUtil::Backslash BackslashOfEntry(const QString &stored, PathUtil::Backslash ofFile)
{
    if (WrittenHere(stored))
        return PathUtil::Backslash::InName;
    if (stored.startsWith(u".\\") || stored.startsWith(u"..\\"))
        return PathUtil::Backslash::Separator;
    return ofFile;
}

// A stored path made full: relative ones are taken from the project folder,
// absolute ones stay as they are.
QString FullListedPath(const QString &projectDir, QString stored, PathUtil::Backslash backslash)
{
    if (backslash == PathUtil::Backslash::Separator)
        stored.replace(u'\\', u'/');
    if (!stored.startsWith(u'/'))
        stored = PathUtil::AddBackslash(projectDir) + stored;
    return PathUtil::CanonicalizePath(stored, PathUtil::Backslash::InName);
}

// N is read as its leading number ("3abc" is 3).
std::optional<int> ParseCount(const QString &text)
{
    const std::optional<qint64> value = LeadingInteger(text);
    if (!value || *value < 0)
        return std::nullopt;
    return static_cast<int>(*value);
}

// One line for all the numbered entries that were missing or empty.
QString SkippedEntriesNote(const QString &section, const QList<int> &numbers)
{
    constexpr int Shown = 10;
    QStringList shown;
    for (int i = 0; i < std::min<qsizetype>(numbers.size(), Shown); ++i)
        shown.append(QString::number(numbers.at(i)));
    const QString more = numbers.size() > Shown
        ? QStringLiteral(" ほか %1 個").arg(numbers.size() - Shown)
        : QString();
    return QStringLiteral("プロジェクトファイルの [%1] の %2 番%3が空のため、読み飛ばしました。")
        .arg(section, shown.join(QStringLiteral(", ")), more);
}

} // namespace

ProjectFileAdder::ProjectFileAdder(AppContext &ctx)
    : ctx_(ctx),
      sourceExtensions_(PathUtil::SplitToCollection(
          ctx.ini.GetIniString(QStringLiteral("MAIN"), QStringLiteral("SOURCE"), QString(), ctx.LangFile)
              .toLower(),
          QStringLiteral(",")))
{
    for (const uC_FileHead *files : {&ctx.SourceFiles, &ctx.OtherFiles})
        for (const auto &slot : *files)
            listedPaths_.insert(ListedPathKey(slot.entry->FullPath));
}

QString ProjectFileAdder::Kind(const QString &fileName, const PathUtil::TextCollection &sourceExtensions)
{
    const QString ext = PathUtil::GetExtension(fileName).toLower();
    return PathUtil::CollectionLookup(sourceExtensions, ext) == ext ? QStringLiteral("c") : QStringLiteral("o");
}

ProjectFileAdder::Outcome ProjectFileAdder::Add(const QString &fn)
{
    // The name as it stands: quotes at its edges are part of it.
    const QString name = QFileInfo(fn).fileName();
    if (fn.contains(u'\n') || fn.contains(u'\r'))
        return {nullptr, QStringLiteral("%1\nは名前に改行を含むため、プロジェクトに追加できません。").arg(fn)};
    if (name.isEmpty())
        return {nullptr, QStringLiteral("%1\nはファイルを指していないため、プロジェクトに追加できません。").arg(fn)};
    const QString pathKey = ListedPathKey(fn);
    if (listedPaths_.contains(pathKey))
        return {nullptr, QStringLiteral("%1\nは既にプロジェクトに登録されています。").arg(fn)};

    const QString kind = Kind(name, sourceExtensions_);
    const bool source = kind == u"c";
    uC_FileHead &files = source ? ctx_.SourceFiles : ctx_.OtherFiles;
    qint16 &count = source ? ctx_.SourceCount : ctx_.OtherCount;
    if (count >= MaxFilesPerList)
        return {nullptr, QStringLiteral("%1\nを追加できません。プロジェクトに登録できるファイルは種類ごとに %2 個までです。")
                             .arg(fn).arg(MaxFilesPerList)};

    const QString key = FreeKey(files, QLatin1Char('_') + kind + name);
    auto entry = files.Add(key);
    entry->Key = key;
    entry->FileName = name;
    entry->FullPath = fn;
    ++count;
    listedPaths_.insert(pathKey);
    ctx_.OpenKind = kind;
    ctx_.OpenKey = key;
    return {entry, QString()};
}

namespace {

// The entries of one list as they are stored, N and gaps dealt with.
ListedFiles ReadStoredList(const AppContext &ctx, const QString &section)
{
    ListedFiles result;
    const QString &file = ctx.ProjectFile;
    auto entryAt = [&](int i) {
        return ctx.ini.GetIniStringUncut(section, QString::number(i), QString(), file);
    };
    const QString countText = ctx.ini.GetIniString(section, QStringLiteral("N"), QString(), file);
    const std::optional<int> count = ParseCount(countText);

    if (!count) {
        // No usable N: take the numbered entries up to the first gap, so that a
        // hand-edited file loses nothing at the next save.
        for (int i = 1; i <= MaxFilesPerList; ++i) {
            const QString stored = entryAt(i);
            if (stored.isEmpty())
                break;
            result.paths.append(stored);
        }
        if (!countText.isEmpty() || !result.paths.isEmpty())
            result.notes.append(QStringLiteral("プロジェクトファイルの [%1] の N「%2」が正しい個数ではないため、1 から順に見つかった %3 個のファイルを読み込みました。")
                                    .arg(section, NoteExcerpt(countText), QString::number(result.paths.size())));
        return result;
    }

    const int last = std::min(*count, MaxFilesPerList);
    if (*count > last)
        result.notes.append(QStringLiteral("プロジェクトファイルの [%1] の N「%2」が大きすぎるため、%3 番までを読み込みました。")
                                .arg(section, NoteExcerpt(countText), QString::number(last)));
    QList<int> skipped;
    for (int i = 1; i <= last; ++i) {
        const QString stored = entryAt(i);
        if (stored.isEmpty())
            skipped.append(i);
        else
            result.paths.append(stored);
    }
    if (!skipped.isEmpty())
        result.notes.append(SkippedEntriesNote(section, skipped));
    return result;
}

} // namespace

QList<ListedFiles> ReadListedFiles(const AppContext &ctx, const QStringList &sections)
{
    QList<ListedFiles> lists;
    QList<QStringList> stored;
    for (const QString &section : sections) {
        lists.append(ReadStoredList(ctx, section));
        stored.append(lists.last().paths);
    }
    const PathUtil::Backslash backslash = BackslashOfFile(stored);
    for (ListedFiles &listed : lists)
        for (QString &path : listed.paths)
            path = FullListedPath(ctx.ProjectDir, path, BackslashOfEntry(path, backslash));
    return lists;
}

ProfileStore::Section ListSection(const QString &name, const uC_FileHead &files, const QString &projectDir)
{
    ProfileStore::Section section{name, {}};
    section.entries.reserve(files.Count() + 1);
    section.entries.append({QStringLiteral("N"), QString::number(files.Count())});
    int position = 0;
    for (const auto &slot : files) {
        const QString relative = PathUtil::MakeRelativePath(slot.entry->FullPath, projectDir);
        // A path with no relative form is kept whole: the loader takes absolute paths as they are.
        section.entries.append({QString::number(++position), relative.isEmpty() ? slot.entry->FullPath : relative});
    }
    return section;
}
