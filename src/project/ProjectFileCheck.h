#pragma once

#include <QString>

// Why the file at path is not opened as a project, in words for the user, or
// empty when it is a project file: a readable regular file of text (no NUL or
// other control bytes) with a [MAIN] section that holds PROJECT-NAME or
// LANGFILE. Reads the file and writes nothing, so that a file taken for a
// project by mistake is never rewritten by the project's saves.
QString ProjectFileRefusal(const QString &path);
