#pragma once

#include <QString>

// Where the settings file lives. The program folder holds it, as it holds the
// language files; an installed copy, whose folder the user cannot write, keeps
// the settings in the user's config folder ($XDG_CONFIG_HOME/quandelory) and
// finds the user's own language files there before the program's.
namespace ConfigLocation {

// The user's config folder when exeDir cannot be written (created when missing),
// else empty: a writable program folder keeps everything.
QString UserFolder(const QString &exeDir);

// The same choice for a known answer to "can exeDir be written"; configHome is
// $XDG_CONFIG_HOME or its default.
QString UserFolderFor(bool exeDirWritable, const QString &configHome);

} // namespace ConfigLocation
