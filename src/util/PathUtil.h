#pragma once

#include "util/KeyedCollection.h"

#include <QString>
#include <QStringList>

// Path and text operations on native paths. Where the names speak of a
// "backslash" they mean the platform's folder separator ('/'). On Linux a
// backslash is a character of a name: only paths stored by the Windows program
// (read through CanonicalizePath or SearchFile) take it as a separator.
namespace PathUtil {

enum class Backslash { Separator, InName };

QString AddBackslash(const QString &path);
QString RemoveBackslash(const QString &path);
QString StripQuotes(const QString &text, int mode = 0);
// Element 0: the folder, element 1: the file name.
QStringList SplitPath(const QString &path);
QString GetExtension(const QString &text);
QString RemoveExtension(const QString &text);
// Resolves "." and ".." by the text alone. Backslashes separate folders too
// unless told they are part of names.
QString CanonicalizePath(const QString &path, Backslash backslash = Backslash::Separator);
// "./name" for a file inside folder, "../x/name" elsewhere; empty when there is
// no relative form.
QString MakeRelativePath(const QString &target, const QString &folder);
// The full path of an existing file: a path with a separator is checked as it
// stands (relative to the current folder); a bare name is looked for in exeDir,
// the current folder and PATH. Empty when not found.
QString SearchFile(const QString &name, const QString &exeDir);
qint16 ToInt(const QString &text);
// "quandelory Ver 0.12"
QString VersionCaption();

using TextCollection = KeyedCollection<QString>;
TextCollection SplitToCollection(const QString &text, const QString &delimiter);
QString CollectionLookup(const TextCollection &collection, const QString &key);

} // namespace PathUtil
