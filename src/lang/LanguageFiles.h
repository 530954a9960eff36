#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class ProfileStore;
struct AppContext;

// What section MAIN of a language file says about the language.
struct LanguageFileInfo
{
    QString FileName; // without folder
    QString Lang;
    QString Version;
    QString Developer;
};

// The *.qln files of folder that are plain, visible files, in the order in which
// the folder listing gives them (not sorted).
QStringList LanguageFileNames(const QString &folder);

QVector<LanguageFileInfo> ReadLanguageFiles(const ProfileStore &ini, const QString &folder);

// The folders that hold language files: the user's config folder first, when
// the program keeps its settings there, then the executable's folder.
QStringList LanguageFolders(const AppContext &ctx);
// The languages of all those folders; a file of the user's hides the program's
// file of the same name.
QVector<LanguageFileInfo> ReadLanguageFiles(const AppContext &ctx);
// The path of the language file name (as a project's LANGFILE gives it): the
// first folder that holds it, else the executable's folder.
QString LanguageFilePath(const AppContext &ctx, const QString &name);

// The version dialog's entry: LANG(file) VerVERSION by.DEVELOPER
QString LanguageVersionEntry(const LanguageFileInfo &info);
