#include "project/ProjectFiles.h"

#include "app/AppContext.h"
#include "lang/InputNotes.h"
#include "util/Numbers.h"

#include <QDir>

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

// A stored path made full: relative ones (also with '\' written on Windows) are
// taken from the project folder, absolute ones stay as they are.
QString FullListedPath(const QString &projectDir, QString stored)
{
    stored.replace(u'\\', u'/');
    if (!QDir::isAbsolutePath(stored))
        stored = PathUtil::AddBackslash(projectDir) + stored;
    return PathUtil::CanonicalizePath(stored);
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
    const QString name = PathUtil::SplitPath(fn).value(1);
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

ListedFiles ReadListedFiles(const AppContext &ctx, const QString &section)
{
    ListedFiles result;
    const QString &file = ctx.ProjectFile;
    auto entryAt = [&](int i) {
        return ctx.ini.GetIniString(section, QString::number(i), QString(), file);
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
            result.paths.append(FullListedPath(ctx.ProjectDir, stored));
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
            result.paths.append(FullListedPath(ctx.ProjectDir, stored));
    }
    if (!skipped.isEmpty())
        result.notes.append(SkippedEntriesNote(section, skipped));
    return result;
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
