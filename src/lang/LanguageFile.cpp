/*
 * Turns a language file into toolbar button definitions and applies a project's language and log
 * settings to the context. Each section except MAIN describes one button: ReadButton replaces bad
 * values, and ReadLanguageButtons then drops repeated keys, both adding to the same list of notes.
 * FindButtonIconFile works later from a finished definition and needs the context's folders for
 * its macros.
 */
#include "lang/LanguageFile.h"

#include "app/AppContext.h"
#include "lang/InputNotes.h"
#include "lang/LanguageFiles.h"
#include "lang/Macros.h"
#include "util/PathUtil.h"
#include "windows/LayoutRules.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace {

const QString MainSection = QStringLiteral("MAIN");

// A 16-bit MODE; nullopt when the text is no such number.
std::optional<qint16> ParseMode(const QString &text)
{
    // toShort also fails outside -32768 to 32767, so "40000" gives nullopt while " -1 " gives -1.
    bool ok = false;
    const qint16 value = text.trimmed().toShort(&ok);
    return ok ? std::optional<qint16>(value) : std::nullopt;
}

ToolButtonDef ReadButton(const ProfileStore &ini, const QString &file, const QString &section,
                         QStringList &notes)
{
    ToolButtonDef button;
    button.Section = section;
    // The section name is the default, so a missing KEY brings no note; the note below is for one
    // that comes back empty.
    button.Key = ini.GetIniString(section, QStringLiteral("KEY"), section, file);
    if (button.Key.isEmpty()) {
        button.Key = section;
        notes.append(QStringLiteral("言語ファイル %1 の [%2]: KEY が空のため、セクション名をキーにしました。")
                         .arg(file, section));
    }
    button.Description = ini.GetIniString(section, QStringLiteral("TEXT"), QString(), file);
    button.Caption = ini.GetIniString(section, QStringLiteral("CAPTION"), QString(), file);
    button.Icon = ini.GetIniString(section, QStringLiteral("ICON"), QString(), file);
    button.Cmd = ini.GetIniString(section, QStringLiteral("CMD"), QString(), file);
    const QString modeText = ini.GetIniString(section, QStringLiteral("MODE"), QStringLiteral("0"), file);
    if (const auto mode = ParseMode(modeText)) {
        button.Mode = *mode;
    } else {
        notes.append(QStringLiteral("言語ファイル %1 の [%2]: MODE「%3」が 16 ビットの整数ではないため、0 としました。")
                         .arg(file, section, NoteExcerpt(modeText)));
    }
    // An absent or blank value keeps the default Plain without a note.
    const QString plainPlace = ini.GetIniString(section, QStringLiteral("PLAIN-PLACE"), QString(), file).trimmed();
    if (plainPlace.compare(u"error", Qt::CaseInsensitive) == 0) {
        button.PlainPlace = LocationKind::Error;
    } else if (!plainPlace.isEmpty()) {
        notes.append(QStringLiteral("言語ファイル %1 の [%2]: PLAIN-PLACE「%3」は error のほかに指定できないため、無視しました。")
                         .arg(file, section, NoteExcerpt(plainPlace)));
    }
    return button;
}

} // namespace

LanguageButtons ReadLanguageButtons(const ProfileStore &ini, const QString &langFile)
{
    LanguageButtons result;
    // Leaving here gives a missing file one note, without the later one about having no buttons.
    if (!QFileInfo(langFile).isFile()) {
        result.notes.append(QStringLiteral("言語ファイル %1 が見つかりません。ツールバーのボタンは作られません。")
                                .arg(langFile));
        return result;
    }
    QSet<QString> keys;
    for (const QString &section : ini.GetIniSectionNames(langFile)) {
        if (section == MainSection)
            continue;
        ToolButtonDef button = ReadButton(ini, langFile, section, result.notes);
        // Keys are compared without regard to case: once "Build" is taken, a later "build" is
        // dropped and the earlier section stays.
        const QString folded = button.Key.toCaseFolded();
        if (keys.contains(folded)) {
            result.notes.append(
                QStringLiteral("言語ファイル %1 の [%2]: KEY「%3」が他のボタンと重複しているため、このボタンは作りませんでした。")
                    .arg(langFile, section, NoteExcerpt(button.Key)));
            continue;
        }
        keys.insert(folded);
        result.buttons.append(button);
    }
    // A repeated key needs an accepted button before it, so this means that the file has no
    // section besides MAIN.
    if (result.buttons.isEmpty())
        result.notes.append(QStringLiteral("言語ファイル %1 にボタンの定義がありません。").arg(langFile));
    return result;
}

void TakeOnProjectLanguage(AppContext &ctx)
{
    const QString &project = ctx.ProjectFile;
    ctx.ProjectDir = PathUtil::SplitPath(project).value(0);
    QDir::setCurrent(ctx.ProjectDir);
    ctx.LangFile = LanguageFilePath(
        ctx, ctx.ini.GetIniString(MainSection, QStringLiteral("LANGFILE"), QString(), project));
    // The name comes from the language file and not from the project, so LangFile must be set
    // first.
    ctx.LangName = ctx.ini.GetIniString(MainSection, QStringLiteral("LANG"), QString(), ctx.LangFile);
    // LOGFILE is appended to the project folder's path, which is why ProjectDir is set at the
    // start.
    ctx.LogFileName = PathUtil::CanonicalizePath(
        PathUtil::AddBackslash(ctx.ProjectDir)
        + ctx.ini.GetIniString(MainSection, QStringLiteral("LOGFILE"), QString(), project));
    ctx.LogEnabled = LayoutRules::BoolSetting(
        ctx.ini.GetIniString(MainSection, QStringLiteral("LOG"), QStringLiteral("False"), project), false);
}

QString FindButtonIconFile(const AppContext &ctx, const ToolButtonDef &button)
{
    QString icon = button.Icon;
    // The file macros are not expanded here: "gcc -c $c1" becomes "gcc -c $", and the part before
    // the first space, "gcc", is what gets searched for.
    if (icon.isEmpty())
        icon = ExpandPathMacros(ctx, button.Cmd).section(u' ', 0, 0);
    if (icon.isEmpty())
        return {};
    const QString found = PathUtil::SearchFile(icon, ctx.ExeDir);
    if (!found.isEmpty())
        return found;
    return PathUtil::SearchFile(PathUtil::AddBackslash(ctx.ExeDir) + icon, ctx.ExeDir);
}
