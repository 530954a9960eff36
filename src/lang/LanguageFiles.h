#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class ProfileStore;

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

// The version dialog's entry: LANG(file) VerVERSION by.DEVELOPER
QString LanguageVersionEntry(const LanguageFileInfo &info);
