#include "platform/QtFilePicker.h"

#include "util/PathUtil.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QStringList QtPatterns(const QString &patternList)
{
    QStringList patterns;
    for (const QString &pattern : patternList.split(u';', Qt::SkipEmptyParts)) {
        if (pattern.contains(u' '))
            continue;
        patterns.append(pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
    }
    return patterns;
}

// "ソースファイル(*.c;*.h)" -> "ソースファイル": the patterns are shown in Qt's own form.
QString WithoutShownPatterns(const QString &description)
{
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QString base = description;
    base.remove(shownPatterns);
    return base.isEmpty() ? description : base;
}

// The dialog shows the deepest folder of the name that exists and the rest of
// the name as typed text: given a whole path in a folder that does not exist
// yet, QFileDialog would take it for a name relative to its current folder.
void SelectInitialFile(QFileDialog &dialog, const QString &initial)
{
    if (initial.isEmpty())
        return;
    const QFileInfo info(initial);
    if (info.isAbsolute() && info.isDir()) { // a folder: the dialog starts in it
        dialog.setDirectory(info.absoluteFilePath());
        return;
    }
    if (!info.isAbsolute()) {
        dialog.selectFile(initial);
        return;
    }
    QDir folder = info.absoluteDir();
    while (!folder.exists() && folder.cdUp()) {
    }
    dialog.setDirectory(folder);
    dialog.selectFile(folder.relativeFilePath(info.absoluteFilePath()));
}

} // namespace

QStringList ToQtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = WithoutShownPatterns(parts.at(i));
        filters.append(description + QStringLiteral(" (") + QtPatterns(parts.at(i + 1)).join(u' ')
                       + u')');
    }
    return filters;
}

QString QtFilePicker::FileGet(const QString &filter, const QString &iomode, const QString &fileName,
                              QWidget *owner)
{
    QFileDialog dialog(owner);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setFileMode(QFileDialog::AnyFile);
    const bool open = iomode.compare(QStringLiteral("OPEN"), Qt::CaseInsensitive) == 0;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setNameFilters(ToQtNameFilters(filter));
    SelectInitialFile(dialog, PathUtil::RemoveBackslash(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtFilePicker::BrowseFolder(QWidget *owner, const QString &title,
                                   const QString &initialFolder)
{
    return QFileDialog::getExistingDirectory(owner, title, initialFolder);
}
