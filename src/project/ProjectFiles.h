#pragma once

#include "project/FileHead.h"
#include "store/ProfileStore.h"
#include "util/PathUtil.h"

#include <QSet>
#include <QString>
#include <QStringList>

struct AppContext;

// Adds files to the project's two lists. Built once for a series of adds: it reads
// the language's source extensions and indexes the paths already listed.
class ProjectFileAdder
{
public:
    explicit ProjectFileAdder(AppContext &ctx);

    struct Outcome
    {
        uC_FileHead::Entry entry; // null when the file was refused
        QString refusal;          // why, in words for the user
    };

    // Classifies fn by its extension, adds it to SourceFiles or OtherFiles and
    // counts it. A path that is listed already, or that names no file, is refused
    // and changes nothing. A second file of the same name (from another folder)
    // gets a distinct key. Sets OpenKind and OpenKey for an added file.
    Outcome Add(const QString &fn);

    // "c" for a source file, "o" for any other: the extension in lower case must
    // be an entry of the language's SOURCE list exactly as it stands; a name
    // without an extension is a source file.
    static QString Kind(const QString &fileName, const PathUtil::TextCollection &sourceExtensions);

private:
    AppContext &ctx_;
    PathUtil::TextCollection sourceExtensions_;
    QSet<QString> listedPaths_;
};

// The paths listed in the sections (SOURCE, OTHER) of the project file, made
// full against the project folder, and a line for everything that was skipped or
// read in an unusual way; one list per section. Whether a backslash in them
// separates folders is decided once for the file. Writes nothing.
struct ListedFiles
{
    QStringList paths;
    QStringList notes;
};
QList<ListedFiles> ReadListedFiles(const AppContext &ctx, const QStringList &sections);

// The SOURCE and OTHER sections as a save writes them: N, then 1..N with paths
// relative to the project folder.
ProfileStore::Section ListSection(const QString &name, const uC_FileHead &files, const QString &projectDir);
