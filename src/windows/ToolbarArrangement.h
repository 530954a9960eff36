#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QToolBar;

// The arrangement of a toolbar's buttons: the keys (QAction property "Key") of
// the buttons shown, in their order. Buttons left out stay on the toolbar,
// hidden, so that the customize dialog can bring them back.
namespace ToolbarArrangement {

QString ButtonKey(const QAction *button);
// The toolbar's keyed buttons in their current order, shown or hidden.
QList<QAction *> KeyedButtons(const QToolBar *toolbar);
QStringList Current(const QToolBar *toolbar);
// Shows the buttons named by keys in that order, after them hides the others;
// unknown keys are skipped.
void Apply(QToolBar *toolbar, const QStringList &keys);

// Kept per user with QSettings(company, product) under the key name.
void SaveToolbar(const QToolBar *toolbar, const QString &company, const QString &product,
                 const QString &name);
// Nothing stored: nothing changes.
void RestoreToolbar(QToolBar *toolbar, const QString &company, const QString &product,
                    const QString &name);

} // namespace ToolbarArrangement
