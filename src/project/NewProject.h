#pragma once

#include <QString>

class ProfileStore;

// Makes projectFile a copy of the template with MAIN/PROJECT-NAME (removed when
// the title is empty) and MAIN/LANGFILE written into it. Missing folders are
// created and an existing file is replaced, but only by a complete file: on any
// failure nothing at projectFile changes. Returns an empty text on success, or
// the message to show the user.
QString CreateProjectFile(ProfileStore &ini, const QString &templatePath,
                          const QString &projectFile, const QString &title,
                          const QString &langFile);
