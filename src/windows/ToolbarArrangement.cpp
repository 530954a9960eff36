/*
 * Translates between a toolbar's actions and a list of key strings, and keeps that list in
 * QSettings. Saving runs from KeyedButtons through Current, which drops the hidden buttons, to
 * SaveToolbar; RestoreToolbar hands the stored list to Apply. Actions with an empty key take no
 * part in either direction.
 */
#include "windows/ToolbarArrangement.h"

#include <QAction>
#include <QSettings>
#include <QToolBar>

namespace ToolbarArrangement {

QString ButtonKey(const QAction *button)
{
    return button->property("Key").toString();
}

QList<QAction *> KeyedButtons(const QToolBar *toolbar)
{
    QList<QAction *> buttons;
    for (QAction *action : toolbar->actions())
        if (!ButtonKey(action).isEmpty())
            buttons.append(action);
    return buttons;
}

QStringList Current(const QToolBar *toolbar)
{
    QStringList keys;
    for (const QAction *button : KeyedButtons(toolbar))
        if (button->isVisible())
            keys.append(ButtonKey(button));
    return keys;
}

void Apply(QToolBar *toolbar, const QStringList &keys)
{
    QList<QAction *> remaining = KeyedButtons(toolbar);
    QList<QAction *> ordered;
    // With buttons A, B, C and keys c, X, a, ordered becomes C, A and remaining keeps B. A key
    // given twice finds nothing the second time, because its button has already left remaining.
    for (const QString &key : keys) {
        for (QAction *button : remaining) {
            if (ButtonKey(button).compare(key, Qt::CaseInsensitive) == 0) {
                ordered.append(button);
                remaining.removeOne(button);
                // The loop must end here: removeOne has invalidated the iterators it runs on.
                break;
            }
        }
    }
    for (QAction *button : ordered)
        button->setVisible(true);
    for (QAction *button : remaining)
        button->setVisible(false);
    for (QAction *button : ordered + remaining) {
        toolbar->removeAction(button);
        toolbar->addAction(button);
    }
}

void SaveToolbar(const QToolBar *toolbar, const QString &company, const QString &product,
                 const QString &name)
{
    if (name.isEmpty())
        return;
    QSettings(company, product).setValue(name, Current(toolbar));
}

void RestoreToolbar(QToolBar *toolbar, const QString &company, const QString &product,
                    const QString &name)
{
    if (name.isEmpty())
        return;
    const QSettings settings(company, product);
    // A stored empty list hides every keyed button, so it must be told apart from no entry.
    if (settings.contains(name))
        Apply(toolbar, settings.value(name).toStringList());
}

} // namespace ToolbarArrangement
