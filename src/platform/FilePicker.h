#pragma once

#include <QString>

class QWidget;

// File and folder pickers. The Qt implementation shows Qt's dialogs; tests use
// ScriptedFilePicker. An empty result means the user cancelled.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    // filter: "desc|pattern|desc|pattern" (patterns separated by ';').
    // iomode "OPEN" (any case): open dialog, anything else: save dialog.
    // No existence check on open, no overwrite question on save. A fileName that
    // names a folder opens the dialog in that folder with no name proposed.
    virtual QString FileGet(const QString &filter, const QString &iomode,
                            const QString &fileName, QWidget *owner) = 0;
    virtual QString BrowseFolder(QWidget *owner, const QString &title,
                                 const QString &initialFolder) = 0;
};
