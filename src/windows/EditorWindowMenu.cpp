/*
 * Keeps the window menu in step with the captured editors by rebuilding its variable part whenever
 * the menu is about to show. Rebuild keeps the two arrangement commands, deletes the other entries
 * and adds one for each window that OpenEditors finds in the project's file lists. Nothing is
 * cached between openings, so closed windows and changed titles need no notification here.
 */
#include "windows/EditorWindowMenu.h"

#include "app/AppContext.h"
#include "windows/EditorHost.h"
#include "windows/Form1.h"

#include <QAction>
#include <QMenu>

EditorWindowMenu::EditorWindowMenu(Form1 &form1, EditorHost &host)
    : QObject(&host), form1_(form1), host_(host)
{
    connect(form1.mnuWindow, &QMenu::aboutToShow, this, &EditorWindowMenu::Rebuild);
    connect(form1.mnuWindowCascade, &QAction::triggered, &host, &EditorHost::CascadeSubWindows);
    connect(form1.mnuWindowTile, &QAction::triggered, &host, &EditorHost::TileSubWindows);
}

QList<quintptr> EditorWindowMenu::OpenEditors() const
{
    const bool inPane = form1_.ctx.WndMode == 1;
    QList<quintptr> editors;
    for (const uC_FileHead *files : {&form1_.ctx.SourceFiles, &form1_.ctx.OtherFiles})
        for (const auto &slot : *files) {
            // Several files can share one window, which is then listed once. A window counts only
            // if being a sub-window agrees with the current mode.
            const quintptr hWnd = slot.entry->hWnd;
            if (hWnd != 0 && !editors.contains(hWnd) && (host_.SubWindowOf(hWnd) != nullptr) == inPane
                && host_.IsEditorWindow(*slot.entry))
                editors.append(hWnd);
        }
    return editors;
}

void EditorWindowMenu::Rebuild()
{
    QMenu *menu = form1_.mnuWindow;
    // Deleting an action takes it out of the menu, so the loop runs over a separate list.
    const QList<QAction *> entries = menu->actions();
    for (QAction *entry : entries)
        if (entry != form1_.mnuWindowCascade && entry != form1_.mnuWindowTile)
            delete entry;

    const QList<quintptr> editors = OpenEditors();
    const bool arrangeable = form1_.ctx.WndMode == 1 && !editors.isEmpty();
    form1_.mnuWindowCascade->setEnabled(arrangeable);
    form1_.mnuWindowTile->setEnabled(arrangeable);
    if (editors.isEmpty())
        return;
    menu->addSeparator();
    const quintptr active = host_.ActiveOf(editors);
    int number = 0;
    for (const quintptr hWnd : editors) {
        ++number;
        // "&" in a caption is a character of the title, not a mnemonic.
        QString caption = host_.Caption(hWnd).replace(u'&', QStringLiteral("&&"));
        // Only one digit can be a mnemonic, so the tenth editor onwards gets its bare caption.
        // Third editor "a&b" becomes "&3 a&&b". The caption goes in last, so a "%1" in a title
        // stays as text.
        if (number < 10)
            caption = QStringLiteral("&%1 %2").arg(number).arg(caption);
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(QStringLiteral("mnuWindowEditor%1").arg(number));
        entry->setCheckable(true);
        entry->setChecked(hWnd == active);
        connect(entry, &QAction::triggered, &host_, [this, hWnd] { host_.Activate(hWnd); });
    }
}
