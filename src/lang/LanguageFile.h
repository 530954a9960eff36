#pragma once

#include "lang/ErrorLocations.h"

#include <QString>
#include <QStringList>
#include <QVector>

struct AppContext;
class ProfileStore;

// One button section of a language file.
struct ToolButtonDef
{
    QString Section;
    QString Key;
    QString Description; // TEXT: tooltip and the name printed by the runs
    QString Caption;     // CAPTION: text under the button
    QString Icon;        // ICON: picture or program file, may be empty
    QString Cmd;         // CMD: command line, macros not expanded
    qint16 Mode = 0;
    // PLAIN-PLACE=error: the tool prints its errors as file:line[:col]: message
    // without a kind word (Go's compiler).
    LocationKind PlainPlace = LocationKind::Plain;
};

// The buttons of a language file in file order, and a line for every section that
// was skipped or corrected (a repeated or empty KEY, a MODE that is no number, a
// PLAIN-PLACE other than error), or
// for a file that is missing or holds no buttons.
struct LanguageButtons
{
    QVector<ToolButtonDef> buttons;
    QStringList notes;
};

LanguageButtons ReadLanguageButtons(const ProfileStore &ini, const QString &langFile);

// Takes on the language and log settings of the project ctx.ProjectFile:
// ProjectDir (made the current folder), LangFile, LangName, LogFileName,
// LogEnabled.
void TakeOnProjectLanguage(AppContext &ctx);

// The file whose picture or icon the button shows: ICON, or else the first word
// of the command with its path macros expanded, found as it stands, along the
// search path or in the program folder. Empty when there is none.
QString FindButtonIconFile(const AppContext &ctx, const ToolButtonDef &button);
