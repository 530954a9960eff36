// The language toolbar of the main window.
#include "app/AppContext.h"
#include "lang/InputNotes.h"
#include "lang/LanguageFile.h"
#include "platform/FileIcons.h"
#include "util/PathUtil.h"
#include "windows/CoolBar.h"
#include "windows/Form1.h"

#include <QAction>
#include <QToolBar>

// Turns each button read from iniFN_T into a command in TBC and an action on the band's toolbar,
// both under the same Key. Notes gathered on the way are printed together after the loop.
void Form1::ReadToolBar(CoolBarBand *Band, uC_ToolBarCmd &TBC, const QString &iniFN_T)
{
    QToolBar *toolbar = Band->Child();
    const LanguageButtons language = ReadLanguageButtons(ctx.ini, iniFN_T);
    QStringList notes = language.notes;
    for (const ToolButtonDef &def : language.buttons) {
        // Comes before the action is made, so a key that gets no command adds no button either.
        const auto command = TBC.Add(def.Key);
        if (!command)
            continue; // the commands of a language are read once per run
        command->Cmd = def.Cmd;
        command->Mode = def.Mode;
        command->PlainPlace = def.PlainPlace;

        const QString iconFile = FindButtonIconFile(ctx, def);
        // Only a button that names an icon is noted; one without gets the blank picture silently.
        if (iconFile.isEmpty() && !def.Icon.isEmpty())
            notes.append(QStringLiteral("言語ファイル %1 の [%2]: アイコン %3 が見つからないため、ボタンは絵なしで作りました。")
                             .arg(iniFN_T, def.Section, NoteExcerpt(def.Icon)));
        QAction *button = toolbar->addAction(iconFile.isEmpty() ? FileIcons::Blank() : getIconImage(iconFile),
                                             def.Caption);
        button->setObjectName(QStringLiteral("tb_") + def.Key);
        // The click handler set up in SetUpTools reads this property and passes it to
        // Exec_Toolbar, so it must match the command's key.
        button->setProperty("Key", def.Key);
        button->setProperty("Description", def.Description);
        button->setProperty("Tag", def.Caption);
        button->setToolTip(def.Description);
    }
    PrintInputNotes(ctx, notes);
    // Measured after the loop, since the toolbar's size hint depends on its buttons.
    Band->SetMinHeight(toolbar->sizeHint().height());
    WndModeChg(ctx.WndMode);
    Form_Resize();
}

QIcon Form1::getIconImage(const QString &fn)
{
    QString path = PathUtil::SearchFile(fn, ctx.ExeDir);
    // Second try, with the name put under the program's folder.
    if (path.isEmpty())
        path = PathUtil::SearchFile(PathUtil::AddBackslash(ctx.ExeDir) + fn, ctx.ExeDir);
    if (path.isEmpty())
        return FileIcons::Blank();
    const QIcon picture = FileIcons::Picture(path);
    // A file that yields no picture of its own falls back to its associated icon.
    return picture.isNull() ? FileIcons::Associated(path) : picture;
}
